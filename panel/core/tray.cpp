// The two tray icons with their tips, the clicks on them and the two menus as they open.
#include "panel/core/panel.h"

#include <algorithm>

#include "src/kavrel/kavrel.h"
#include "platform/clock.h"

#include "panel/core/panel_internal.h"

namespace wlumora {

using namespace detail;

// Negative spans count as zero, and the rest is taken modulo one day, so 90061 seconds (a day, an
// hour, a minute and a second) shows as "01:01:01".
std::string elapsedWithinDay(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    seconds %= 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string trayTip(const std::string& text) { return cutCharacters(text, kTrayTipMax); }

// A peer link (port status 3) gets its own icon whatever the wireless state; otherwise the state's
// number is capped at 4, so state 6 gives kStateIconBase + 4, like state 4.
int detail::mainIconOf(const TrayLook& s) {
    return s.portStatus == 3 ? kPeerIcon : kStateIconBase + std::min(number(s.wirelessState), 4);
}

// The icon follows the dial state's numeric value, so the icons must keep the order of DialState's
// values.
int detail::modemIconOf(const TrayLook& s) { return kDialIconBase + static_cast<int>(s.dialState); }

// Uses the same cap at 4 as mainIconOf, so the tip and the icon always pick the same state.
std::string detail::mainTipOf(const TrayLook& s, const ulvo::ui::StringTable& strings) {
    if (s.portStatus == 3) return trayTip(strings.text(61228));
    return trayTip(strings.text(61241 + std::min(number(s.wirelessState), 4)));
}

// An idle modem shows the last error's text only while errorCountdown runs (modemEvents sets it to
// 60 ticks on a new error code). A connected one shows the time since connectTime, wrapped within
// a day, or a fixed text while connectTime is still zero.
std::string detail::modemTipOf(const TrayLook& s, const ulvo::ui::StringTable& strings) {
    switch (s.dialState) {
    case DialState::kIdle:
        return trayTip(strings.text(s.errorCountdown > 0 ? modemErrorTip(s.lastModemEvent) : 61267));
    case DialState::kDialling: return trayTip(strings.text(61258));
    case DialState::kConnected:
        if (s.connectTime == 0) return trayTip(strings.text(61207));
        return elapsedWithinDay(ulvo::plat::clockSeconds() - s.connectTime);
    }
    // Reached only for a dial state that none of the cases above names.
    return {};
}

// Each reads the live state_, so these are meant for the window's thread.
int Panel::mainIcon() const { return mainIconOf(TrayLook(state_)); }
int Panel::modemIcon() const { return modemIconOf(TrayLook(state_)); }
std::string Panel::mainTip() const { return mainTipOf(TrayLook(state_), strings_); }
std::string Panel::modemTip() const { return modemTipOf(TrayLook(state_), strings_); }

void Panel::updateTrayIcon(TrayIconId which, TrayOperation operation) {
    Pass pass{state_, PollInputs(state_), nullptr, nullptr, this};
    updateTrayIcon(pass, which, operation);
}

// The look is captured when the call is made, so an update queued by the worker shows the state of
// that moment, not the state at the time it is shown.
void Panel::updateTrayIcon(Pass& pass, TrayIconId which, TrayOperation operation) {
    // The icon as the state is now; its tip is made where the texts are, on the window's thread.
    pass.show([which, operation, look = TrayLook(pass.s)](Panel& panel) {
        TrayIconRecord record;
        record.id = which;
        if (which == TrayIconId::kMain) {
            record.icon = mainIconOf(look);
            record.tip = mainTipOf(look, panel.strings_);
        } else {
            record.icon = modemIconOf(look);
            record.tip = modemTipOf(look, panel.strings_);
            // Deleting the modem icon also clears the ISP button's tip, so that button keeps no
            // tip for a modem that is gone.
            panel.window_->setIspButtonTip(operation == TrayOperation::kDelete ? std::string() : record.tip);
        }
        panel.desktop_.tray(operation, record);
    });
}

void Panel::trayMessage(TrayIconId which, TrayEvent event) {
    if (destroyed_) return;
    // Before start, only a double-click is remembered, and once set the flag stays set;
    // right-clicks are dropped.
    if (!started_) {
        openWhenStarted_ = openWhenStarted_ || event == TrayEvent::kDoubleClick;
        return;
    }
    PanelState& s = state_;
    if (event == TrayEvent::kDoubleClick) {
        if (s.panelShown) {
            window_->bringToFront();
            return;
        }
        // Showing the panel switches the poll to fast refresh, which in tickRest gives a full
        // refresh every 60 ticks instead of 300.
        s.fastRefresh = true;
        window_->layout(LayoutMode::kShow);
        s.arrowCursorCount = 1;
        s.panelShown = true;
        if (!s.collapsed) desktop_.startTimer(PanelTimer::kCollapse, kCollapsePeriodMs);
    } else if (event == TrayEvent::kRightButtonUp) {
        const std::vector<MenuItem> items = which == TrayIconId::kMain ? wirelessMenu() : modemMenu();
        // With no menu runner, nothing is chosen. destroyed_ is checked again because the panel
        // may have gone while the menu was open.
        const int chosen = menuRunner_ ? menuRunner_(which, items) : 0;
        if (chosen != 0 && !destroyed_) command(chosen);
    }
}

std::vector<MenuItem> Panel::wirelessMenu() {
    PanelState& s = state_;
    std::vector<MenuItem> items;
    // While a refresh runs, its worker may hold the card for seconds (the link test): the
    // menu then shows the rights and the profiles as last read, at once. Else they are read
    // from the registry, which keeps its own lock: a window's library work that holds the
    // library lock (an access point that does not answer) does not hold the menu.
    collectRefresh();
    if (!worker_.busy()) {
        profilesOffered_ = CheckRegistryAccess() == 0 && osIndex() < 5;
        if (profilesOffered_) GetAccessPointList(s.profiles.data());
    }
    if (profilesOffered_) {
        // Profile items are greyed while a profile switch is under way or while the tool box's
        // dialog is open.
        const bool grey = s.switchingProfile || (s.toolBoxOpen && window_->toolBoxDialogOpen());
        for (int n = 1; n <= kProfileCount; ++n) {
            MenuItem item;
            item.command = kCmdProfileBase + n;
            item.text = std::to_string(n) + ". " + doubledAmpersands(fieldText(s.profiles[n - 1].configName));
            // Profiles are numbered from 1, as currentProfile is; when currentProfile is -1 (no
            // profile), no item is checked.
            item.checked = n == s.currentProfile;
            item.enabled = !grey;
            items.push_back(item);
        }
    }
    if (profileSeparator_) items.push_back(MenuItem{});
    for (const auto& [textNumber, commandId] :
         {std::pair{61270, kCmdVendeloSetup}, {61208, kCmdHelp}, {61234, kCmdVersion}, {61210, kCmdExit}}) {
        items.push_back(MenuItem{commandId, text(textNumber)});
    }
    return items;
}

std::vector<MenuItem> Panel::modemMenu() {
    PanelState& s = state_;
    std::vector<MenuItem> items;
    // With no ISP list open, a temporary holder is made just to fill this menu. It is dropped
    // again at the end unless an ISP dialog has opened.
    if (s.ispList == nullptr) {
        ispHolder_ = isp_->makeListHolder();
        if (ispHolder_) {
            s.ispList = ispHolder_.get();
            s.ispListTemporary = true;
        }
    }
    int count = 0;
    if (s.ispList != nullptr) {
        s.ispList->load();
        count = s.ispList->entryCount();
    }
    const bool windowDialog = s.ispListOpen && s.ispList != nullptr && s.ispList->dialogOpen();
    for (int i = 0; i < kIspEntries; ++i) {
        MenuItem item;
        item.command = kCmdIspBase + i;
        const std::string name = s.ispList != nullptr ? s.ispList->entryName(i) : std::string();
        item.text = std::to_string(i + 1) + ". " + doubledAmpersands(name);
        item.checked = i == s.currentIsp;
        // Only the stored entries plus one free slot can be picked: with count 3, items 0 to 3 are
        // enabled. All items are disabled while an ISP dialog is open.
        item.enabled = !(s.ispDialogOpen || i >= count + 1 || windowDialog);
        items.push_back(item);
    }
    items.push_back(MenuItem{});
    // Any dial state other than idle (dialling or connected) enables Disconnect and disables
    // Connect, so only one of the two is offered.
    const bool dialling = s.dialState != DialState::kIdle;
    items.push_back(MenuItem{kCmdDisconnect, text(61209), dialling});
    items.push_back(MenuItem{kCmdConnect, text(61272), !dialling});
    for (const auto& [textNumber, commandId] :
         {std::pair{61270, kCmdVendeloSetup}, {61208, kCmdHelp}, {61234, kCmdVersion}, {61210, kCmdExit}}) {
        items.push_back(MenuItem{commandId, text(textNumber)});
    }
    if (s.ispListTemporary && !s.ispDialogOpen) dropIspHolder();
    return items;
}

void Panel::dropIspHolder() {
    // ispList is cleared only when it points into the holder being dropped, so a list owned
    // elsewhere stays in place.
    if (state_.ispList == ispHolder_.get()) state_.ispList = nullptr;
    ispHolder_.reset();
    state_.ispListTemporary = false;
}

}  // namespace wlumora
