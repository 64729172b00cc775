// The panel's actions for the tests that only look at the window: each action the window
// asks for is noted, none is done.
#pragma once

#include <string>
#include <vector>

#include "panel/window/panel_window.h"

namespace wlumora_test {

class QuietActions : public wlumora::PanelActions {
public:
    void connectModem() override { calls.push_back("connect"); }
    void disconnectModem() override { calls.push_back("disconnect"); }
    void openHelp(const std::string& topic) override { calls.push_back("help " + topic); }
    void openNetworkConnections() override { calls.push_back("network connections"); }
    int osIndex() const override { return 4; }
    void refreshOwnAddress() override {}
    void startCollapseTimer() override {}
    void stopCollapseTimer() override {}
    void stopPolling() override {}
    void refreshAndRestart() override {}
    std::vector<std::string> calls;
};

}  // namespace wlumora_test
