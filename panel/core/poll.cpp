// The status poll and its refreshes: the link, the access point in use and its modem or
// PPPoE link, the station list and the own address. A tick that falls due for a refresh
// hands its later steps to the refresh worker (see panel.h).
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

// Asks a running library operation for its status until it ends (0 done, below 0 failed), at
// most kStatusAsks times a kStatusInterval apart, or until the refresh is dropped.
template <class Pass, class Ask>
int32_t askUntilDone(const Pass& pass, Ask ask) {
    ulvo::plat::ClockWaiter waiter;
    int32_t result = ask();
    for (int asks = 1; result > 0 && asks < detail::kStatusAsks && !pass.stopped(); ++asks) {
        waiter.wait({}, detail::kStatusInterval);
        result = ask();
    }
    return result;
}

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
    // Without the desktop's post, what the workers made is taken here. A tick that finds the
    // last refresh still under way starts nothing: ticks are not re-entered, as they were not
    // while a refresh held the thread.
    collectLane();
    if (destroyed_ || !collectRefresh()) return;
    // What waited for that refresh may have begun a profile switch: no tick talks to the
    // card during it.
    if (switching_) return;
    TickGuard guard(*this);
    pollTickBody();
}

void Panel::addressTick() {
    if (destroyed_ || tickDepth_ > 0) return;
    // The adapters are read through the card, which a refresh's link test holds for seconds.
    if (afterRefreshAndSwitch([this] { addressTick(); })) return;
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

bool Panel::linkGoneIn(const PollState& s, const TickStart& start) {
    return (s.portStatus == 3 && start.port != 3) || (number(s.wirelessState) >= 3 && s.wirelessState != start.wireless);
}

void Panel::pollTickBody() {
    PanelState& s = state_;
    s.pollBusy = true;
    TickStart start{s.wirelessState, s.modemPresent, s.portStatus, static_cast<int32_t>(s.dialState), false};
    start.changed = lib(GetPortStatus, &s.portStatus) == 1;
    const int32_t fastLimit = s.fastRefresh ? 50 : 290;

    // The link.
    if (inLink(s.portStatus)) {
        int32_t quality = -1;
        lib(CommunicationQuality, &quality, &s.txRate, &s.currentChannel);
        s.wirelessState = wirelessStateFor(s.portStatus, quality);
        if (number(s.wirelessState) <= 2) {
            if (number(start.wireless) >= 3) {
                s.tickCounter = s.fastRefresh ? 55 : 295;  // a full refresh six ticks later
            } else if (s.apFound) {
                uint8_t bssid[6] = {};
                lib(GetCurrentBSSID, bssid);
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

    // The rest of a tick that searches, asks the access point, lists the stations or stops
    // the modem's logger after a lost link (which waits for the logger's network call) runs
    // on the worker; any other tick ends here at once.
    const bool refreshDue = s.tickCounter == 0 ||
                            (start.changed && ((s.portStatus == 4 && start.port != 4) || !s.apFound));
    if (refreshDue || linkGoneIn(s, start)) {
        if (linkGoneIn(s, start)) {
            // The tray shows the lost link with the tick that saw it, not once the logger's
            // stop has ended on the worker.
            updateTrayIcon(TrayIconId::kMain, TrayOperation::kModify);
            updateTrayIcon(TrayIconId::kModem, TrayOperation::kDelete);
        }
        startRefresh([start](Pass& pass) { tickRest(pass, start); });
        return;
    }
    Pass pass{s, PollInputs(s), nullptr, nullptr, this};
    tickRest(pass, start);
}

void Panel::tickRest(Pass& pass, const TickStart& start) {
    PollState& s = pass.s;
    int32_t previousDial = start.dial;  // -1: taken as changed, so the modem icon is updated

    // The access point and its modem.
    if (s.tickCounter == 0 || start.changed) {
        if ((s.portStatus == 4 && start.port != 4) || !s.apFound) fullRefresh(pass);
        if (s.tickCounter == 0 && s.portStatus == 4 && s.apFound && !pass.stopped()) {
            uint8_t bssid[6] = {};
            lib(GetCurrentBSSID, bssid);
            if (stationIdOf(bssid) != s.stationId) fullRefresh(pass);
            int32_t present = 0;
            if (!pass.stopped() && lib(GetModemConfigure, s.apAddressText.c_str(), &present) != 0 && start.modem &&
                !pass.stopped()) {
                // The modem that answered at this address no longer does: the access point may
                // have moved while the link stayed up. It is searched for again, which finds it
                // wherever it answers now.
                fullRefresh(pass);
                present = s.modemPresent ? 1 : 0;
            }
            s.modemPresent = present == 1;
            if (s.modemPresent && !start.modem) {
                lib(ModemLoggingThread, s.apAddressText.c_str());
                clearModemValues(s);
                updateTrayIcon(pass, TrayIconId::kModem, TrayOperation::kAdd);
                s.modemIconShown = true;
            } else if (!s.modemPresent && start.modem) {
                lib(ModemLoggingThreadStop);
                updateTrayIcon(pass, TrayIconId::kModem, TrayOperation::kDelete);
                s.modemIconShown = false;
            }
        }
    }
    if (pass.stopped()) return;

    if (s.modemPresent) modemEvents(pass, &previousDial);

    if (s.tickCounter == 0) {
        if (!pass.in.sendInProgress && pass.in.sendTarget == -1) refreshStationList(pass);
        if (!s.modemPresent && !s.wanAddressText.empty() && !pass.stopped()) {
            const int32_t answer = lib(GetPPPStat, s.apAddressText.data());
            if (answer == -1) {
                if (s.pppoeState != -1) s.pppoeState = 0;
            } else if ((answer >> 16) == 2) {
                if (s.pppoeState == -1) lib(PPPoELoggingThread);
                const int32_t low = answer & 0xFFFF;
                // A failed login stays in sight while the link only reports "disconnected".
                if (!(s.pppoeState == 6 && (low == 1 || low == 5))) s.pppoeState = low;
            }
        }
    }
    if (pass.stopped()) return;
    if (s.pppoeState != -1) {
        char text[32] = {};
        const int32_t r = lib(PPPoELoggingStatus, text);
        if (r != -1) s.pppoeState = r;
        if (r == 4) s.wanAddressText = fieldText(text);
    }

    const int32_t limit = pass.in.fastRefresh ? 60 : 300;
    s.tickCounter = s.tickCounter < limit ? s.tickCounter + 1 : 0;

    if (s.errorCountdown > 0 && --s.errorCountdown == 0) {
        updateTrayIcon(pass, TrayIconId::kModem, TrayOperation::kModify);
    }

    const bool becamePeer = s.portStatus == 3 && start.port != 3;
    if (linkGoneIn(s, start)) linkGone(pass);

    if (s.modemPresent && (static_cast<int32_t>(s.dialState) != previousDial || s.dialState == DialState::kConnected)) {
        updateTrayIcon(pass, TrayIconId::kModem, TrayOperation::kModify);
    }
    if (becamePeer || s.wirelessState != start.wireless) {
        updateTrayIcon(pass, TrayIconId::kMain, TrayOperation::kModify);
    }
    pass.show([](Panel& panel) {
        if (panel.state_.panelShown) panel.window_->pollRepaint();
    });
    s.pollBusy = false;
}

void Panel::clearModemValues(PollState& s) {
    s.dialledNumberText.clear();
    s.connectSpeed = 0;
    s.dialState = DialState::kIdle;
    s.connectTime = 0;
    s.trafficIn = 0;
    s.trafficOut = 0;
    s.peerAddressText.clear();
}

void Panel::applyConnectedRecord(PollState& s, const ModemLogStatus& record) {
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

void Panel::modemEvents(Pass& pass, int32_t* previousDial) {
    PollState& s = pass.s;
    ModemLogStatus record{};
    if (lib(ModemLoggingStatus, &record) == 0) {
        if (record.connected == 1) applyConnectedRecord(s, record);
        const int32_t code = record.eventCode;
        if (isModemError(code)) {
            if (pass.in.ispWindowOpen && s.dialState != DialState::kIdle && s.currentIsp != -1) {
                pass.show([entry = s.currentIsp](Panel& panel) {
                    if (panel.state_.ispList == nullptr) return;
                    panel.state_.ispList->setEntryStored(entry);
                    panel.state_.ispList->redisplay();
                });
            }
            s.currentIsp = -1;
            s.connectedIspName.clear();
            if (s.lastModemEvent != code) {
                *previousDial = -1;
                s.errorCountdown = 60;
                s.lastModemEvent = code;
            }
            s.dialState = DialState::kIdle;
            pass.show([](Panel& panel) {
                if (panel.state_.ispList != nullptr) panel.state_.ispList->setInUseIndex(-1);
            });
            modemIconAgain(pass);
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
            modemIconAgain(pass);
        }
    }
    if (s.dialState == DialState::kIdle && !s.connectRequested) s.modemBusy = false;
}

void Panel::modemIconAgain(Pass& pass) {
    updateTrayIcon(pass, TrayIconId::kModem, TrayOperation::kDelete);
    updateTrayIcon(pass, TrayIconId::kModem, TrayOperation::kAdd);
}

void Panel::linkGone(Pass& pass) {
    PollState& s = pass.s;
    s.wanAddressText.clear();
    s.apAddressText.clear();
    // The access point is searched for again: a full refresh earlier in this tick may have
    // found it, and kept as found without its address the modem could not be asked for
    // until the next full refresh, minutes later.
    s.apFound = false;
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
    lib(ModemLoggingThreadStop);
    updateTrayIcon(pass, TrayIconId::kModem, TrayOperation::kDelete);
    s.modemIconShown = false;
}

void Panel::fullRefresh() {
    Pass pass{state_, PollInputs(state_), nullptr, nullptr, this};
    fullRefresh(pass);
}

void Panel::fullRefresh(Pass& pass) {
    PollState& s = pass.s;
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
    lib(ModemLoggingThreadStop);
    lib(PPPoELoggingThreadStop);

    int32_t listResult = -1;
    if (osIndex() < 5) {
        lib(GetCurrentAP, &s.currentProfile);
        // A stored number outside the eight profiles is no profile.
        if (s.currentProfile < 1 || s.currentProfile > kProfileCount) s.currentProfile = -1;
        listResult = lib(GetAccessPointList, s.profiles.data());
    }
    if (s.currentProfile > 0 && listResult == 0 && s.profiles[s.currentProfile - 1].desiredSsid[0] != '\0') {
        s.networkLabel = fieldText(s.profiles[s.currentProfile - 1].configName);
    } else {
        char name[40] = {};
        if (inLink(s.portStatus) && lib(GetCurrentSSID, name) == 0) s.networkLabel = fieldText(name);
        s.currentProfile = -1;
    }

    if (s.portStatus == 4 && !pass.stopped()) {
        uint8_t bssid[6] = {};
        lib(GetCurrentBSSID, bssid);
        s.stationId = stationIdOf(bssid);
        copyField(g_searchKey, sizeof g_searchKey, s.stationId);
        int32_t error = 0;
        char address[64] = {};
        int32_t result = -1;
        if (lib(SearchAccessPointThread, g_searchKey, &error) == 1) {
            result = askUntilDone(pass, [&] { return lib(SearchAccessPointStatus, address, &error); });
        }
        if (pass.stopped()) return;
        if (result == 0) {
            char wan[64] = {};
            if (lib(GetWanIpAddress, wan) == 0) s.wanAddressText = fieldText(wan);
            s.apFound = true;
            s.apAddressText = fieldText(address);
            int32_t present = 0;
            lib(GetModemConfigure, s.apAddressText.c_str(), &present);
            s.modemPresent = present == 1;
            if (s.modemPresent) {
                lib(ModemLoggingThread, s.apAddressText.c_str());
                clearModemValues(s);
            } else {
                const int32_t answer = lib(GetPPPStat, s.apAddressText.data());
                if (answer != -1 && (answer >> 16) == 2) {
                    s.pppoeState = answer & 0xFFFF;
                    if (s.wanAddressText.empty()) s.wanAddressText = DORVEX_PLACEHOLDER_WAN_ADDRESS;
                    lib(PPPoELoggingThread);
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
        lib(GetEncryption, &s.encryptionState);
    }
    if (s.portStatus == -1 || s.portStatus == 1 || s.portStatus == 2) {
        s.currentChannel = 0;
    } else {
        lib(GetCurChannel, &s.currentChannel);
    }
}

void Panel::refreshStationList() {
    if (destroyed_ || afterRefreshAndSwitch([this] { refreshStationList(); })) return;
    startRefresh([](Pass& pass) { refreshStationList(pass); });
}

void Panel::refreshStationList(Pass& pass) {
    PollState& s = pass.s;
    if (pass.stopped()) return;
    const std::array<std::string, kStationSlots> before = s.stationNames;
    s.stationCount = 0;
    if (s.portStatus == 3) {
        LinkTestReply replies[kStationSlots] = {};
        const int32_t n = lib(WmpLinkTest, replies, 1, 1);
        if (n < 0) return;
        const int32_t answers = std::min<int32_t>(n, kStationSlots - 1);
        s.stationNames[0] = pass.in.ownName;
        for (int32_t i = 0; i < answers; ++i) s.stationNames[i + 1] = fieldText(replies[i].stationName);
        s.stationCount = answers + 1;
    } else if (s.portStatus == 4 && s.apFound) {
        copyField(g_scanAddress, sizeof g_scanAddress, s.apAddressText);
        char table[PELLIN_STATION_SLOTS][PELLIN_STATION_NAME_ROOM] = {};
        int32_t count = 0;
        int32_t error = 0;
        lib(ScanTessalStationThread, g_scanAddress);
        const int32_t result =
            askUntilDone(pass, [&] { return lib(ScanTessalStationStatus, &table[0][0], &count, &error); });
        // An access point that does not answer at its address is searched for again at the
        // next refresh: it may have moved while the link stayed up.
        if (result < 0 && !pass.stopped()) s.apFound = false;
        if (result != 0) return;
        s.stationCount = std::clamp<int32_t>(count, 0, kStationSlots);
        for (int32_t i = 0; i < s.stationCount; ++i) s.stationNames[i] = fieldText(table[i]);
    } else {
        return;
    }

    // The own computer first, the others in byte order.
    if (s.stationCount > 0 && s.stationNames[0] != pass.in.ownName) {
        for (int32_t j = 1; j < s.stationCount; ++j) {
            if (s.stationNames[j] == pass.in.ownName) {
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

    bool listChanged = false;
    for (int32_t i = 1; i < s.stationCount; ++i) {
        if (s.stationNames[i] != before[i]) listChanged = true;
    }
    // The shared folder's part of the refresh runs on the window's thread, with its state.
    pass.show([listChanged](Panel& panel) {
        PanelState& live = panel.state_;
        if (!live.sharingEnabled) return;
        if (listChanged) live.peerListChanged = true;
        if (!panel.share_->checkDiskSpace()) {
            panel.share_->disableForLowSpace();
            panel.postMessage(kLowSpaceText, kCaption, true);
        } else if (live.peerListChanged) {
            panel.share_->discoverPeers();
            live.peerListChanged = false;
        }
    });
}

void Panel::refreshOwnAddress() {
    if (destroyed_ || afterRefreshAndSwitch([this] { refreshOwnAddress(); })) return;
    refreshOwnAddress(state_);
}

void Panel::refreshOwnAddress(PollState& s) {
    char address[16] = {};
    s.ownAddressText = lib(LocalIPAddress, address) == 0 ? fieldText(address) : std::string();
}

void Panel::refreshAndRestart() {
    if (destroyed_) return;
    // The end of a profile switch: what waited for it runs once this refresh is applied.
    switching_ = false;
    stopRefresh();
    startRefresh([](Pass& pass) { restartBody(pass); });
    runLater();
}

void Panel::restartBody(Pass& pass) {
    PollState& s = pass.s;
    s.tickCounter = 1;
    lib(GetPortStatus, &s.portStatus);
    fullRefresh(pass);
    if (pass.stopped()) return;
    if (s.modemPresent != s.modemIconShown) {
        if (s.modemPresent) {
            updateTrayIcon(pass, TrayIconId::kModem, TrayOperation::kAdd);
        } else {
            updateTrayIcon(pass, TrayIconId::kModem, TrayOperation::kDelete);
            pass.show([](Panel& panel) { panel.endIspDialogs(); });
        }
        s.modemIconShown = s.modemPresent;
    }
    refreshStationList(pass);
    pass.show([](Panel& panel) {
        panel.desktop_.startTimer(PanelTimer::kPoll, kPollPeriodMs);
        panel.desktop_.startTimer(PanelTimer::kAddress, kAddressPeriodMs);
    });
    refreshOwnAddress(s);
    pass.show([](Panel& panel) { panel.window_->profilesRefreshed(); });
    pass.show([](Panel& panel) {
        PanelState& live = panel.state_;
        if (!live.sharingEnabled) return;
        panel.share_->resetSendQueue();
        for (int32_t i = 0; i < live.stationCount; ++i) live.receivingFrom[i] = 0;
        panel.share_->discoverPeers();
    });
}

void Panel::stopPolling() {
    switching_ = true;
    desktop_.stopTimer(PanelTimer::kPoll);
    desktop_.stopTimer(PanelTimer::kAddress);
    // No poll work talks to the card once the switch begins: a refresh under way ends at
    // its next library call, and what it found is dropped (the switch's end refreshes all).
    // A window's library work under way ends as it would have, its answer given.
    stopRefresh();
}

bool Panel::takeModemRecord() {
    if (!state_.modemPresent) return false;
    ModemLogStatus record{};
    if (lib(ModemLoggingStatus, &record) != 0 || record.connected != 1) return false;
    applyConnectedRecord(state_, record);
    return true;
}

}  // namespace wlumora
