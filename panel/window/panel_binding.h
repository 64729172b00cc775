// The panel window's actions bound to the panel core and its desktop: what the program
// gives PanelWindow.
#pragma once

#include "panel/core/panel.h"
#include "panel/window/panel_window.h"

namespace wlumora {

// Forwards each PanelActions call to the Panel or PanelDesktop it holds by reference. It owns
// neither, so both must outlive the binding.
class PanelBinding : public PanelActions {
public:
    PanelBinding(Panel& panel, PanelDesktop& desktop) : panel_(panel), desktop_(desktop) {}

    void connectModem() override { panel_.connectButton(); }
    void disconnectModem() override { panel_.disconnectButton(); }
    void openHelp(const std::string& topic) override { panel_.openHelp(topic); }
    void openNetworkConnections() override { panel_.openNetworkConnections(); }
    // Static on Panel, so the answer does not depend on this panel.
    int osIndex() const override { return Panel::osIndex(); }
    void refreshOwnAddress() override { panel_.refreshOwnAddress(); }
    // The collapse timer is kept by the desktop, not the panel core, and runs at
    // kCollapsePeriodMs.
    void startCollapseTimer() override { desktop_.startTimer(PanelTimer::kCollapse, kCollapsePeriodMs); }
    void stopCollapseTimer() override { desktop_.stopTimer(PanelTimer::kCollapse); }
    void stopPolling() override { panel_.stopPolling(); }
    void refreshAndRestart() override { panel_.refreshAndRestart(); }
    void useLibraries(std::function<void()> work, std::function<void()> done) override {
        panel_.useLibraries(std::move(work), std::move(done));
    }
    void useOwnLockedLibraries(std::function<void()> work, std::function<void()> done) override {
        // Same work as useLibraries, but Panel is asked for LibraryLock::kOwnLocks. The Tool Box's
        // registry read goes through here.
        panel_.useLibraries(std::move(work), std::move(done), Panel::LibraryLock::kOwnLocks);
    }
    // The Point is split into the separate x and y that Panel takes.
    void openIspList(Point at) override { panel_.openIspList(at.x, at.y); }
    void focusIspList() override { panel_.focusIspList(); }
    void hideIspList() override { panel_.hideIspList(); }
    void showIspList() override { panel_.showIspList(); }

private:
    Panel& panel_;
    PanelDesktop& desktop_;
};

}  // namespace wlumora
