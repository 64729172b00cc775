// The status poll and its refreshes: the link, the access point in use and its modem or
// PPPoE link, the station list and the own address.
#include "panel/core/panel.h"

#include <algorithm>
#include <cstring>

#include "src/dorvex/dorvex.h"
#include "src/kavrel/kavrel.h"
#include "src/pellin/pellin.h"
#include "platform/clock.h"

#include "panel/core/panel_internal.h"

namespace wlumora {
namespace {

// The search and the scan read the caller's key and address until they end, which may be
// after the panel gave up waiting or has gone: these buffers live as long as the process.
char g_searchKey[8];
char g_scanAddress[16];

}  // namespace

using namespace detail;

void Panel::timerFired(PanelTimer timer) {
    switch (timer) {
    case PanelTimer::kPoll: pollTick(); break;
    case PanelTimer::kAddress: addressTick(); break;
    case PanelTimer::kCollapse: collapseTick(); break;
    }
}

void Panel::pollTick() {
    if (destroyed_ || !created_ || tickDepth_ > 0) return;
    TickGuard guard(*this);
    pollTickBody();
}

void Panel::addressTick() {
    if (destroyed_ || tickDepth_ > 0) return;
    TickGuard guard(*this);
    if (state_.panelShown && !state_.collapsed) refreshOwnAddress();
}

void Panel::collapseTick() {
    if (destroyed_ || tickDepth_ > 0) return;
    TickGuard guard(*this);
    if (state_.panelShown && !state_.collapsed) {
        state_.collapsed = true;
        window_->layout(LayoutMode::kRelayout);
    }
}

void Panel::pollTickBody() {
    PanelState& s = state_;
    s.pollBusy = true;
    const WirelessState previousWireless = s.wirelessState;
    const bool previousModem = s.modemPresent;
    const int32_t previousPort = s.portStatus;
    // -1 stands for "taken as changed", so that the modem icon is updated at the end.
    int32_t previousDial = static_cast<int32_t>(s.dialState);
    const bool changed = GetPortStatus(&s.portStatus) == 1;
    const int32_t fastLimit = s.fastRefresh ? 50 : 290;

    // The link.
    if (inLink(s.portStatus)) {
        int32_t quality = -1;
        CommunicationQuality(&quality, &s.txRate, &s.currentChannel);
        s.wirelessState = wirelessStateFor(s.portStatus, quality);
        if (number(s.wirelessState) <= 2) {
            if (number(previousWireless) >= 3) {
                s.tickCounter = s.fastRefresh ? 55 : 295;  // a full refresh six ticks later
            } else if (s.apFound) {
                uint8_t bssid[6] = {};
                GetCurrentBSSID(bssid);
                if (stationIdOf(bssid) != s.stationId && s.tickCounter != 0 && s.tickCounter < fastLimit) {
                    s.tickCounter = fastLimit;  // another access point took over
                }
            }
        }
    } else {
        s.wirelessState = s.portStatus == -1 ? WirelessState::kNoCard : WirelessState::kOutOfRange;
        if (s.currentProfile < 0) s.networkLabel.clear();
    }
    if (number(s.wirelessState) >= 3) {
        s.apFound = false;
        s.pppoeState = -1;
    }

    // The access point and its modem.
    if (s.tickCounter == 0 || changed) {
        if ((s.portStatus == 4 && previousPort != 4) || !s.apFound) fullRefresh();
        if (s.tickCounter == 0 && s.portStatus == 4 && s.apFound) {
            uint8_t bssid[6] = {};
            GetCurrentBSSID(bssid);
            if (stationIdOf(bssid) != s.stationId) fullRefresh();
            int32_t present = 0;
            GetModemConfigure(s.apAddressText.c_str(), &present);
            s.modemPresent = present == 1;
            if (s.modemPresent && !previousModem) {
                ModemLoggingThread(s.apAddressText.c_str());
                clearModemValues();
                updateTrayIcon(TrayIconId::kModem, TrayOperation::kAdd);
                s.modemIconShown = true;
            } else if (!s.modemPresent && previousModem) {
                ModemLoggingThreadStop();
                updateTrayIcon(TrayIconId::kModem, TrayOperation::kDelete);
                s.modemIconShown = false;
            }
        }
    }

    if (s.modemPresent) modemEvents(&previousDial);

    if (s.tickCounter == 0) {
        if (!s.sendInProgress && s.sendTarget == -1) refreshStationList();
        if (!s.modemPresent && !s.wanAddressText.empty()) {
            const int32_t answer = GetPPPStat(s.apAddressText.data());
            if (answer == -1) {
                if (s.pppoeState != -1) s.pppoeState = 0;
            } else if ((answer >> 16) == 2) {
                if (s.pppoeState == -1) PPPoELoggingThread();
                const int32_t low = answer & 0xFFFF;
                // A failed login stays in sight while the link only reports "disconnected".
                if (!(s.pppoeState == 6 && (low == 1 || low == 5))) s.pppoeState = low;
            }
        }
    }
    if (s.pppoeState != -1) {
        char text[32] = {};
        const int32_t r = PPPoELoggingStatus(text);
        if (r != -1) s.pppoeState = r;
        if (r == 4) s.wanAddressText = fieldText(text);
    }

    const int32_t limit = s.fastRefresh ? 60 : 300;
    s.tickCounter = s.tickCounter < limit ? s.tickCounter + 1 : 0;

    if (s.errorCountdown > 0 && --s.errorCountdown == 0) {
        updateTrayIcon(TrayIconId::kModem, TrayOperation::kModify);
    }

    const bool becamePeer = s.portStatus == 3 && previousPort != 3;
    if (becamePeer || (number(s.wirelessState) >= 3 && s.wirelessState != previousWireless)) linkGone();

    if (s.modemPresent && (static_cast<int32_t>(s.dialState) != previousDial || s.dialState == DialState::kConnected)) {
        updateTrayIcon(TrayIconId::kModem, TrayOperation::kModify);
    }
    if (becamePeer || s.wirelessState != previousWireless) {
        updateTrayIcon(TrayIconId::kMain, TrayOperation::kModify);
    }
    if (s.panelShown) window_->pollRepaint();
    s.pollBusy = false;
}

void Panel::clearModemValues() {
    state_.dialledNumberText.clear();
    state_.connectSpeed = 0;
    state_.dialState = DialState::kIdle;
    state_.connectTime = 0;
    state_.trafficIn = 0;
    state_.trafficOut = 0;
    state_.peerAddressText.clear();
}

void Panel::applyConnectedRecord(const ModemLogStatus& record) {
    PanelState& s = state_;
    s.modemBusy = true;
    if (s.dialState != DialState::kConnected) {
        s.dialState = DialState::kConnected;
        s.connectOctetsIn = record.octetsIn;
        s.connectOctetsOut = record.octetsOut;
    }
    s.dialledNumberText = fieldText(record.dialledNumber);
    s.connectSpeed = static_cast<uint32_t>(record.connectSpeed);
    s.connectTime = record.connectTime;
    s.trafficIn = record.octetsIn - s.connectOctetsIn;
    s.trafficOut = record.octetsOut - s.connectOctetsOut;
    s.peerAddressText = fieldText(record.peerAddress);
    s.errorCountdown = 0;
    s.lastModemEvent = 0;
}

void Panel::modemEvents(int32_t* previousDial) {
    PanelState& s = state_;
    ModemLogStatus record{};
    if (ModemLoggingStatus(&record) == 0) {
        if (record.connected == 1) applyConnectedRecord(record);
        const int32_t code = record.eventCode;
        if (isModemError(code)) {
            if (s.ispListOpen && s.ispList != nullptr && s.dialState != DialState::kIdle && s.currentIsp != -1) {
                s.ispList->setEntryStored(s.currentIsp);
                s.currentIsp = -1;
                s.ispList->redisplay();
            } else {
                s.currentIsp = -1;
            }
            s.connectedIspName.clear();
            if (s.lastModemEvent != code) {
                *previousDial = -1;
                s.errorCountdown = 60;
                s.lastModemEvent = code;
            }
            s.dialState = DialState::kIdle;
            if (s.ispList != nullptr) s.ispList->setInUseIndex(-1);
            modemIconAgain();
        } else if (code == 207) {
            s.dialState = DialState::kDialling;
            s.lastModemEvent = 207;
            *previousDial = -1;
            s.dialledNumberText = fieldText(record.dialledNumber);
            s.modemBusy = true;
            s.connectSpeed = static_cast<uint32_t>(record.connectSpeed);
            s.errorCountdown = 0;
        } else if (code == 220) {
            s.dialledNumberText = fieldText(record.dialledNumber);
            s.connectSpeed = static_cast<uint32_t>(record.connectSpeed);
            s.errorCountdown = 0;
            s.lastModemEvent = 0;
        }
        if (code != 0) {
            s.connectRequested = false;
        } else if (!s.connectRequested) {
            s.dialState = DialState::kIdle;
            s.errorCountdown = 0;
            modemIconAgain();
        }
    }
    if (s.dialState == DialState::kIdle && !s.connectRequested) s.modemBusy = false;
}

void Panel::modemIconAgain() {
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kDelete);
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kAdd);
}

void Panel::linkGone() {
    PanelState& s = state_;
    s.wanAddressText.clear();
    s.apAddressText.clear();
    if (s.portStatus != 3) s.stationCount = 0;
    s.modemPresent = false;
    if (s.portStatus == 1 || s.portStatus == 2 || s.wirelessState == WirelessState::kNoCard) {
        if (s.wirelessState == WirelessState::kNoCard) {
            s.encryptionState = -1;
            s.ownAddressText.clear();
        }
        s.currentChannel = 0;
        s.txRate = 0;
    }
    ModemLoggingThreadStop();
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kDelete);
    s.modemIconShown = false;
}

void Panel::fullRefresh() {
    PanelState& s = state_;
    s.networkLabel.clear();
    s.stationId.clear();
    s.wanAddressText.clear();
    s.apAddressText.clear();
    s.currentProfile = -1;
    s.currentIsp = -1;
    s.connectOctetsIn = 0;
    s.connectOctetsOut = 0;
    s.pppoeState = -1;
    s.modemPresent = false;
    s.connectRequested = false;
    ModemLoggingThreadStop();
    PPPoELoggingThreadStop();

    int32_t listResult = -1;
    if (osIndex() < 5) {
        GetCurrentAP(&s.currentProfile);
        // A stored number outside the eight profiles is no profile.
        if (s.currentProfile < 1 || s.currentProfile > kProfileCount) s.currentProfile = -1;
        listResult = GetAccessPointList(s.profiles.data());
    }
    if (s.currentProfile > 0 && listResult == 0 && s.profiles[s.currentProfile - 1].desiredSsid[0] != '\0') {
        s.networkLabel = fieldText(s.profiles[s.currentProfile - 1].configName);
    } else {
        char name[40] = {};
        if (inLink(s.portStatus) && GetCurrentSSID(name) == 0) s.networkLabel = fieldText(name);
        s.currentProfile = -1;
    }

    if (s.portStatus == 4) {
        uint8_t bssid[6] = {};
        GetCurrentBSSID(bssid);
        s.stationId = stationIdOf(bssid);
        copyField(g_searchKey, sizeof g_searchKey, s.stationId);
        int32_t error = 0;
        char address[64] = {};
        int32_t result = -1;
        if (SearchAccessPointThread(g_searchKey, &error) == 1) {
            result = SearchAccessPointStatus(address, &error);
            for (int asks = 1; result > 0 && asks < kStatusAsks; ++asks) {
                waiter_.wait({}, kStatusInterval);
                result = SearchAccessPointStatus(address, &error);
            }
        }
        if (result == 0) {
            char wan[64] = {};
            if (GetWanIpAddress(wan) == 0) s.wanAddressText = fieldText(wan);
            s.apFound = true;
            s.apAddressText = fieldText(address);
            int32_t present = 0;
            GetModemConfigure(s.apAddressText.c_str(), &present);
            s.modemPresent = present == 1;
            if (s.modemPresent) {
                ModemLoggingThread(s.apAddressText.c_str());
                clearModemValues();
            } else {
                const int32_t answer = GetPPPStat(s.apAddressText.data());
                if (answer != -1 && (answer >> 16) == 2) {
                    s.pppoeState = answer & 0xFFFF;
                    if (s.wanAddressText.empty()) s.wanAddressText = DORVEX_PLACEHOLDER_WAN_ADDRESS;
                    PPPoELoggingThread();
                } else {
                    s.pppoeState = -1;
                }
            }
        } else {
            s.apFound = false;
        }
    }
    if (s.portStatus == -1) {
        s.encryptionState = -1;
    } else {
        GetEncryption(&s.encryptionState);
    }
    if (s.portStatus == -1 || s.portStatus == 1 || s.portStatus == 2) {
        s.currentChannel = 0;
    } else {
        GetCurChannel(&s.currentChannel);
    }
}

void Panel::refreshStationList() {
    PanelState& s = state_;
    const std::array<std::string, kStationSlots> before = s.stationNames;
    s.stationCount = 0;
    if (s.portStatus == 3) {
        static LinkTestReply replies[kStationSlots];
        std::memset(replies, 0, sizeof replies);
        const int32_t n = WmpLinkTest(replies, 1, 1);
        if (n < 0) return;
        const int32_t answers = std::min<int32_t>(n, kStationSlots - 1);
        s.stationNames[0] = s.ownName;
        for (int32_t i = 0; i < answers; ++i) s.stationNames[i + 1] = fieldText(replies[i].stationName);
        s.stationCount = answers + 1;
    } else if (s.portStatus == 4 && s.apFound) {
        copyField(g_scanAddress, sizeof g_scanAddress, s.apAddressText);
        static char table[PELLIN_STATION_SLOTS][PELLIN_STATION_NAME_ROOM];
        int32_t count = 0;
        int32_t error = 0;
        ScanTessalStationThread(g_scanAddress);
        int32_t result = ScanTessalStationStatus(&table[0][0], &count, &error);
        for (int asks = 1; result > 0 && asks < kStatusAsks; ++asks) {
            waiter_.wait({}, kStatusInterval);
            result = ScanTessalStationStatus(&table[0][0], &count, &error);
        }
        if (result != 0) return;
        s.stationCount = std::clamp<int32_t>(count, 0, kStationSlots);
        for (int32_t i = 0; i < s.stationCount; ++i) s.stationNames[i] = fieldText(table[i]);
    } else {
        return;
    }

    // The own computer first, the others in byte order.
    if (s.stationCount > 0 && s.stationNames[0] != s.ownName) {
        for (int32_t j = 1; j < s.stationCount; ++j) {
            if (s.stationNames[j] == s.ownName) {
                std::swap(s.stationNames[0], s.stationNames[j]);
                break;
            }
        }
    }
    for (int32_t i = 1; i + 1 < s.stationCount; ++i) {
        for (int32_t j = i + 1; j < s.stationCount; ++j) {
            if (s.stationNames[j] < s.stationNames[i]) std::swap(s.stationNames[i], s.stationNames[j]);
        }
    }

    if (s.sharingEnabled) {
        for (int32_t i = 1; i < s.stationCount; ++i) {
            if (s.stationNames[i] != before[i]) s.peerListChanged = true;
        }
        if (!share_->checkDiskSpace()) {
            share_->disableForLowSpace();
            postMessage(kLowSpaceText, kCaption, true);
        } else if (s.peerListChanged) {
            share_->discoverPeers();
            s.peerListChanged = false;
        }
    }
}

void Panel::refreshOwnAddress() {
    char address[16] = {};
    state_.ownAddressText = LocalIPAddress(address) == 0 ? fieldText(address) : std::string();
}

void Panel::refreshAndRestart() {
    if (destroyed_) return;
    PanelState& s = state_;
    s.tickCounter = 1;
    GetPortStatus(&s.portStatus);
    fullRefresh();
    if (s.modemPresent != s.modemIconShown) {
        if (s.modemPresent) {
            updateTrayIcon(TrayIconId::kModem, TrayOperation::kAdd);
        } else {
            updateTrayIcon(TrayIconId::kModem, TrayOperation::kDelete);
            endIspDialogs();
        }
        s.modemIconShown = s.modemPresent;
    }
    refreshStationList();
    desktop_.startTimer(PanelTimer::kPoll, kPollPeriodMs);
    desktop_.startTimer(PanelTimer::kAddress, kAddressPeriodMs);
    refreshOwnAddress();
    if (s.sharingEnabled) {
        share_->resetSendQueue();
        for (int32_t i = 0; i < s.stationCount; ++i) s.receivingFrom[i] = 0;
        share_->discoverPeers();
    }
}

void Panel::stopPolling() {
    // The poll runs on this same thread, so a tick is never under way while a caller of
    // this one runs outside it, and one that is under way (a caller inside it) cannot end
    // while we wait: stopping the timers is all there is to do.
    desktop_.stopTimer(PanelTimer::kPoll);
    desktop_.stopTimer(PanelTimer::kAddress);
}

bool Panel::takeModemRecord() {
    if (!state_.modemPresent) return false;
    ModemLogStatus record{};
    if (ModemLoggingStatus(&record) != 0 || record.connected != 1) return false;
    applyConnectedRecord(record);
    return true;
}

}  // namespace wlumora
