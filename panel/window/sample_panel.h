// A panel window's world without its core, for the README's pictures and the benchmark:
// actions that do nothing, and a sample state (a good link, an access point whose modem is
// connected, seven stations, stored profiles).
#pragma once

#include "panel/window/panel_window.h"

namespace wlumora {

class StillActions : public PanelActions {
public:
    void connectModem() override {}
    void disconnectModem() override {}
    void openHelp(const std::string&) override {}
    void openNetworkConnections() override {}
    int osIndex() const override { return 4; }  // Windows 2000: the Tool Box switches profiles
    void refreshOwnAddress() override {}
    void startCollapseTimer() override {}
    void stopCollapseTimer() override {}
    void stopPolling() override {}
    void refreshAndRestart() override {}
};

// The sample state, its connection two hours and a quarter old on the machine's clock.
void sampleState(PanelState& s, bool japanese);

}  // namespace wlumora
