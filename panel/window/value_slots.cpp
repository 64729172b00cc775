/*
 * Turns a PanelState into the twelve texts of the expanded panel's details. valueSlots picks each
 * slot from the modem's dial state, the card's readings and the stored addresses, and takes its
 * labels from the StringTable by text id. It uses rateText, elapsedText and speedStatusText for
 * the slots that need formatting, and cuts every result to kSlotTextMax characters at the end.
 */
#include "panel/window/value_slots.h"

#include <cstdio>

#include "panel/window/texts.h"

namespace wlumora {
namespace {

constexpr int kSecondsPerDay = 24 * 60 * 60;

std::string number(uint32_t value) { return std::to_string(value); }

// At most kSlotTextMax characters; the texts are UTF-8, so a character is never split.
std::string cut(std::string text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes (top bits 10) are not counted. The cut falls on the lead byte
        // of the 32nd character, so with 31 ASCII characters followed by a two-byte "é", the text
        // is resized to 31 bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
        if (++characters > kSlotTextMax) {
            text.resize(i);
            break;
        }
    }
    return text;
}

// The modem's last error event, shown while its countdown runs.
int errorText(int32_t event) {
    switch (event) {
    case 205:
    case 218: return text::kRetryAfterMinute;
    case 207: return text::kDialing;
    case 208: return text::kNoDialtone;
    case 209: return text::kBusy;
    case 217: return text::kRebootAccessPoint;
    case 342: return text::kAuthenticationFailed;
    case 352: return text::kAuthenticationFailedPpp;
    // Zero means there is no text for this event, and speedStatusText then shows an empty string.
    default: return 0;
    }
}

int pppoeText(int32_t state) {
    switch (state) {
    case 1:
    case 5: return text::kPppDisconnected;
    case 2: return text::kPppConnecting;
    case 3: return text::kPppNegotiating;
    case 4: return text::kPppConnected;
    case 6: return text::kPppAuthenticationFailed;
    // Any state outside 1 to 6 shows as unknown. The -1 for no PPPoE never reaches here, because
    // speedStatusText checks it first.
    default: return text::kPppUnknown;
    }
}

}  // namespace

std::string rateText(int32_t txRate) {
    char text[32];
    // txRate is in tenths of a megabit: 55 gives "5.5 Mbps" and 110 gives "11 Mbps".
    if (txRate % 10 != 0) {
        std::snprintf(text, sizeof text, "%d.%d Mbps", txRate / 10, txRate % 10);
    } else {
        std::snprintf(text, sizeof text, "%d Mbps", txRate / 10);
    }
    return text;
}

std::string elapsedText(time_t start, time_t now) {
    // A clock set back before the start shows a day's wrap rather than a negative time.
    const long long seconds = ((static_cast<long long>(now) - start) % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
    char text[16];
    // A difference of 90061 seconds wraps to 3661 and shows "01:01:01".
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string speedStatusText(const PanelState& s, const ulvo::ui::StringTable& strings) {
    const std::string blank = strings.text(text::kBlank);
    if (s.modemPresent) {
        // While dialling or connected, the reported speed wins; until a nonzero speed arrives, the
        // dial state's word is shown instead.
        if (s.dialState == DialState::kConnected || s.dialState == DialState::kDialling) {
            if (s.connectSpeed != 0) return number(s.connectSpeed) + " bps";
            return strings.text(s.dialState == DialState::kConnected ? text::kConnected : text::kDialing);
        }
        if (s.errorCountdown > 0) {
            const int t = errorText(s.lastModemEvent);
            return t == 0 ? std::string() : strings.text(t);
        }
        return blank;
    }
    // Without a modem, the PPPoE state fills the row unless it is -1.
    if (s.pppoeState != -1) return strings.text(pppoeText(s.pppoeState));
    return blank;
}

std::array<std::string, 12> valueSlots(const PanelState& s, const ulvo::ui::StringTable& strings, time_t now) {
    const std::string blank = strings.text(text::kBlank);
    // connected covers only an established link. active also covers dialling and any other state
    // that is not idle.
    const bool connected = s.modemPresent && s.dialState == DialState::kConnected;
    const bool active = s.modemPresent && s.dialState != DialState::kIdle;
    std::array<std::string, 12> slots;
    slots[0] = s.encryptionState == 1 ? strings.text(text::kOn) : s.encryptionState == 0 ? strings.text(text::kOff) : blank;
    slots[1] = s.txRate > 0 ? rateText(s.txRate) : blank;
    slots[2] = s.currentChannel > 0 ? std::to_string(s.currentChannel) + "ch" : blank;
    slots[3] = active ? s.dialledNumberText : blank;
    slots[4] = speedStatusText(s, strings);
    // A connectTime of 0 means the start is unknown, so no elapsed time can be counted from it.
    slots[5] = !connected ? blank : s.connectTime == 0 ? strings.text(text::kUnknownTime) : elapsedText(s.connectTime, now);
    slots[6] = connected ? number(s.trafficIn) : blank;
    slots[7] = connected ? number(s.trafficOut) : blank;
    // When connected, this shows the peer's address. With a modem that is not connected it is
    // blank, and without a modem it shows the WAN address.
    slots[8] = connected ? s.peerAddressText : s.modemPresent ? blank : s.wanAddressText;
    slots[9] = s.apAddressText;
    slots[10] = s.ownAddressText;
    // Unlike the other slots, an inactive link leaves this empty rather than the blank text.
    slots[11] = active ? s.connectedIspName : std::string();
    for (std::string& slot : slots) slot = cut(std::move(slot));
    return slots;
}

}  // namespace wlumora
