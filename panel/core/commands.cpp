// What the menus' commands, the panel window's modem buttons and the console session's
// changes do.
#include "panel/core/panel.h"

#include "src/kavrel/kavrel.h"

#include "panel/core/panel_internal.h"

namespace wlumora {

using namespace detail;

void Panel::command(int id) {
    if (destroyed_) return;
    PanelState& s = state_;
    // Exit during a profile switch lets the switch end first (its lease renewed). Every other
    // command runs at once, on what the user saw: a refresh under way changes nothing of it.
    if (id == kCmdExit && afterSwitch([this] { command(kCmdExit); })) return;
    if (id > kCmdProfileBase && id <= kCmdProfileBase + kProfileCount) {
        // The dialog reads the profiles from the registry, which keeps its own lock.
        window_->openProfileFromMenu(id);
        return;
    }
    if (id >= kCmdIspBase && id < kCmdIspBase + kIspEntries) {
        openIspFromMenu(id);
        return;
    }
    switch (id) {
    case kCmdDisconnect:
        if (s.modemPresent) sendModemCommand(false);
        change([](PollState& p) { p.connectRequested = false; });
        break;
    case kCmdHelp: desktop_.openHelp(kPanelHelpTopic); break;
    case kCmdVersion:
        aboutOpen_ = true;
        window_->runAboutBox(s.apAddressText);
        // Exit chosen while the box was up: the panel is gone, touch nothing more.
        if (!aboutOpen_ || destroyed_) return;
        aboutOpen_ = false;
        break;
    case kCmdExit:
        aboutOpen_ = false;
        desktop_.quit();
        break;
    case kCmdVendeloSetup: share_->vendeloSetup(); break;
    case kCmdConnect:
        if (s.modemPresent) {
            sendModemCommand(true);
            change([](PollState& p) {
                p.modemBusy = true;
                p.connectRequested = true;
            });
        }
        break;
    default: break;
    }
}

int Panel::openIspFromMenu(int id) {
    if (destroyed_) return 0;
    PanelState& s = state_;
    if (!s.ispListOpen && !s.ispListTemporary) {
        ispHolder_ = isp_->makeListHolder();
        if (!ispHolder_) return 0;
        s.ispList = ispHolder_.get();
        s.ispListTemporary = true;
    }
    if (s.ispList == nullptr) return 0;
    IspListLink& list = *s.ispList;
    list.load();
    const int index = id - kCmdIspBase;
    list.setSelectedRegion(index + 7);
    const bool isNew = list.entryName(index).empty();
    s.ispDialogOpen = true;
    list.setMenuEditIndex(index);
    s.hoverCode = -1;
    window_->repaint();
    const int result = list.runDialog(isNew, index);
    if (destroyed_) return 0;
    if (result == -1 || result == 3) {
        // A dialog that never ran leaves nothing open: the menu offers the entries again.
        s.ispDialogOpen = false;
        list.setMenuEditIndex(-1);
        if (s.ispListTemporary) dropIspHolder();
        return 0;
    }
    if (s.ispListOpen && s.ispList != nullptr) {
        s.ispList->setMenuEditIndex(-1);
        s.ispList->clearDialogOpen();
        s.ispList->load();
    }
    window_->bringToFront();
    s.ispDialogOpen = false;
    if (s.ispListTemporary) dropIspHolder();
    window_->repaint();
    return 1;
}

void Panel::sendModemCommand(bool connect) {
    // The address as the user saw it, taken now: a refresh under way may clear it meanwhile.
    // One datagram each, in the order chosen, on a thread that sends what is queued and then
    // ends, also after the panel has gone: no library work and no refresh holds it back.
    bool start = false;
    {
        std::lock_guard<std::mutex> hold(sends_->lock);
        sends_->queue.emplace_back(state_.apAddressText, connect);
        start = !sends_->running;
        sends_->running = true;
    }
    if (!start) return;
    sender_.start([sends = sends_](const RefreshWorker::StopFlag&) {
        for (;;) {
            std::pair<std::string, bool> next;
            {
                std::lock_guard<std::mutex> hold(sends->lock);
                if (sends->queue.empty()) {
                    sends->running = false;
                    return;
                }
                next = std::move(sends->queue.front());
                sends->queue.erase(sends->queue.begin());
            }
            ForcedModemConnect(next.first.c_str(), next.second ? 1 : 0);
        }
    }, {});
}

void Panel::connectButton() {
    if (destroyed_ || !state_.modemPresent) return;
    sendModemCommand(true);
    change([](PollState& s) {
        s.tickCounter = 50;
        s.modemBusy = true;
        s.connectRequested = true;
    });
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kModify);
    window_->repaint();
}

void Panel::disconnectButton() {
    if (destroyed_ || !state_.modemPresent) return;
    PanelState& s = state_;
    sendModemCommand(false);
    const int32_t isp = s.currentIsp;
    // With the ISP list window open and no entry in use, the entry's name stays.
    const bool keepIsp = s.ispListOpen && s.ispList != nullptr && isp == -1;
    change([keepIsp](PollState& p) {
        p.tickCounter = 50;
        p.modemBusy = false;
        p.connectRequested = false;
        if (keepIsp) return;
        p.currentIsp = -1;
        p.connectedIspName.clear();
    });
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kModify);
    window_->repaint();
    if (s.ispListOpen && s.ispList != nullptr) {
        if (isp == -1) return;
        s.ispList->setEntryStored(isp);
        s.ispList->setInUseIndex(-1);
        s.ispList->redisplay();
    } else if (s.ispList != nullptr) {
        s.ispList->setInUseIndex(-1);
    }
}

void Panel::openIspList(int x, int y) {
    if (destroyed_ || state_.ispListOpen) return;
    state_.ispListOpen = isp_->openWindow(x, y);
}

void Panel::focusIspList() {
    if (!destroyed_ && state_.ispListOpen) isp_->focusWindow();
}

void Panel::hideIspList() {
    if (!destroyed_ && state_.ispListOpen) isp_->hideWindow();
}

void Panel::showIspList() {
    if (!destroyed_ && state_.ispListOpen) isp_->showWindow();
}

void Panel::openNetworkConnections() {
    if (destroyed_) return;
    if (!desktop_.openNetworkConnections()) postMessage(kNoNetworkCommandText, kCaption, true);
}

void Panel::openHelp(const std::string& topic) { desktop_.openHelp(topic); }

void Panel::sessionChange(SessionChange change) {
    if (destroyed_) return;
    // A change during a profile switch or a refresh is taken once it has ended, in order.
    if (afterRefreshAndSwitch([this, change] { sessionChange(change); })) return;
    PanelState& s = state_;
    if (change == SessionChange::kConsoleConnect) {
        share_->loadVendeloSettings();
        if (s.modemPresent) takeModemRecord();
        refreshAndRestart();
        // After the refresh, as it came after one that held the thread.
        const auto afterRefresh = [this] {
            desktop_.startTimer(PanelTimer::kCollapse, kCollapsePeriodMs);
            window_->repaint();
        };
        if (!afterRefreshAndSwitch(afterRefresh)) afterRefresh();
    } else if (change == SessionChange::kConsoleDisconnect) {
        if (s.modemPresent && s.ispList != nullptr && s.ispList->hasWindow()) s.ispList->close();
        desktop_.stopTimer(PanelTimer::kPoll);
        desktop_.stopTimer(PanelTimer::kAddress);
        desktop_.stopTimer(PanelTimer::kCollapse);
    }
}

}  // namespace wlumora
