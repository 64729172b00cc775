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
    // Exit during a profile switch lets the switch end first (its lease renewed); the modem
    // commands come after a refresh under way, as they would after one that held the thread.
    if (id == kCmdExit && later([this] { command(kCmdExit); }, false)) return;
    if ((id == kCmdConnect || id == kCmdDisconnect) && later([this, id] { command(id); })) return;
    if (id > kCmdProfileBase && id <= kCmdProfileBase + kProfileCount) {
        // The dialog reads the profiles through the card, which a refresh may hold.
        if (later([this, id] { command(id); })) return;
        window_->openProfileFromMenu(id);
        return;
    }
    if (id >= kCmdIspBase && id < kCmdIspBase + kIspEntries) {
        openIspFromMenu(id);
        return;
    }
    switch (id) {
    case kCmdDisconnect:
        if (s.modemPresent) lib(ForcedModemConnect, s.apAddressText.c_str(), 0);
        s.connectRequested = false;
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
            lib(ForcedModemConnect, s.apAddressText.c_str(), 1);
            s.modemBusy = true;
            s.connectRequested = true;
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

void Panel::connectButton() {
    if (destroyed_ || later([this] { connectButton(); })) return;
    if (!state_.modemPresent) return;
    state_.tickCounter = 50;
    lib(ForcedModemConnect, state_.apAddressText.c_str(), 1);
    state_.modemBusy = true;
    state_.connectRequested = true;
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kModify);
    window_->repaint();
}

void Panel::disconnectButton() {
    if (destroyed_ || later([this] { disconnectButton(); })) return;
    if (!state_.modemPresent) return;
    PanelState& s = state_;
    s.tickCounter = 50;
    lib(ForcedModemConnect, s.apAddressText.c_str(), 0);
    s.modemBusy = false;
    s.connectRequested = false;
    updateTrayIcon(TrayIconId::kModem, TrayOperation::kModify);
    window_->repaint();
    if (s.ispListOpen && s.ispList != nullptr) {
        if (s.currentIsp == -1) return;
        s.ispList->setEntryStored(s.currentIsp);
        s.currentIsp = -1;
        s.connectedIspName.clear();
        s.ispList->setInUseIndex(-1);
        s.ispList->redisplay();
    } else {
        s.currentIsp = -1;
        s.connectedIspName.clear();
        if (s.ispList != nullptr) s.ispList->setInUseIndex(-1);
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
    if (later([this, change] { sessionChange(change); })) return;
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
        if (!later(afterRefresh)) afterRefresh();
    } else if (change == SessionChange::kConsoleDisconnect) {
        if (s.modemPresent && s.ispList != nullptr && s.ispList->hasWindow()) s.ispList->close();
        desktop_.stopTimer(PanelTimer::kPoll);
        desktop_.stopTimer(PanelTimer::kAddress);
        desktop_.stopTimer(PanelTimer::kCollapse);
    }
}

}  // namespace wlumora
