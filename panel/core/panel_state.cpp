/*
 * Gives each stored profile its starting channel and turns raw card readings into what the panel
 * shows: a station ID from a BSSID, and a wireless state from port status and quality class.
 */
#include "panel/core/panel_state.h"

#include <cstdio>

namespace wlumora {

PollState::PollState() {
    for (AccessPointProfile& profile : profiles) profile.ownChannel = 1;
}

std::string stationIdOf(const uint8_t bssid[6]) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", bssid[3], bssid[4], bssid[5]);
    return text;
}

WirelessState wirelessStateFor(int32_t portStatus, int32_t qualityClass) {
    if (portStatus == -1) return WirelessState::kNoCard;
    if (portStatus < 3 || portStatus > 5) return WirelessState::kOutOfRange;
    if (portStatus == 3) return WirelessState::kPeerToPeer;
    if (qualityClass < 0) return WirelessState::kNoCard;
    if (qualityClass == 0) return WirelessState::kOutOfRange;
    // Only port statuses 4 and 5 reach here: class 1 gives kPoor, 2 gives kAcceptable, and 3 or
    // higher gives kGood (for example, 7 caps at 2).
    return static_cast<WirelessState>(qualityClass > 3 ? 2 : qualityClass - 1);
}

}  // namespace wlumora
