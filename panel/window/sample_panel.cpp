/*
 * Fills a PanelState with fixed sample values for a panel without its core: a linked card, a
 * connected modem with its counters, seven named stations, and four stored profiles with profile 1
 * in use.
 */
#include "panel/window/sample_panel.h"

#include <ctime>

#include "platform/clock.h"
#include "ui/profile_fields.h"

namespace wlumora {
namespace {

// Each sample profile gets own channel 3, and its text fields are copied with copyField into the
// profile's fixed arrays.
AccessPointProfile profile(const char* nickname, const char* ssid, const char* key) {
    AccessPointProfile p{};
    ulvo::ui::copyField(p.configName, nickname);
    ulvo::ui::copyField(p.desiredSsid, ssid);
    ulvo::ui::copyField(p.keyText, key);
    p.ownChannel = 3;
    return p;
}

}  // namespace

void sampleState(PanelState& s, bool japanese) {
    s.japaneseUi = japanese;
    s.portStatus = 4;
    s.wirelessState = WirelessState::kGood;
    s.encryptionState = 1;
    s.txRate = 110;
    s.currentChannel = 11;
    s.networkLabel = "Office";
    s.apAddressText = "192.168.10.1";
    s.ownAddressText = "192.168.10.100";
    s.ownName = "ULVOPC";
    const char* names[] = {"ULVOPC", "ACCOUNTS", "DESK-02", "LAPTOP-7", "MEETING", "PRINT-SRV", "RECEPTION"};
    s.stationCount = 7;
    for (int i = 0; i < 7; ++i) s.stationNames[i] = names[i];
    s.modemPresent = true;
    s.dialState = DialState::kConnected;
    s.modemBusy = true;
    s.dialledNumberText = "0355501234";
    s.connectSpeed = 52000;
    // The connection starts 2 h 14 min 9 s before now on the machine's clock: 7200 + 840 + 9 =
    // 8049 seconds. The time shown goes on counting from there.
    s.connectTime = static_cast<time_t>(ulvo::plat::clockSeconds()) - (2 * 3600 + 14 * 60 + 9);
    s.trafficIn = 1843211;
    s.trafficOut = 306744;
    s.peerAddressText = "203.0.113.45";
    s.connectedIspName = "Kitenet";
    s.currentIsp = 0;
    s.currentProfile = 1;
    s.profiles[0] = profile("Office", "office-net", "0x3a7f09c2b4");
    s.profiles[1] = profile("Home", "home-net", "h0me5");
    // Index 2 and the indexes after 4 are not written here, so they keep what s already held.
    s.profiles[3] = profile("Cafe Rosso", "rosso-free", "");
    s.profiles[4] = profile("Warehouse East", "wh-east", "w4reh");
}

}  // namespace wlumora
