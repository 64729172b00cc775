// WLumora started while one peer answers nothing, as a user meets it: the small window holds
// the icons soon, the window's thread keeps its event loop going (the roads' watchdog), and
// closing the small window ends the program.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/roads/road.h"
#include "tests/support/child_process.h"
#include "tests/support/env_var.h"
#include "tests/support/private_bus.h"

namespace {

using namespace std::chrono_literals;
using ulvo::test::Window;
using namespace ulvo::test::places;

struct Fault {
    const char* name;
    const char* windows;
    std::vector<std::string> labCommands;  // what falls silent in the lab
    bool loginManagerSilent;               // a hung logind on a system bus of the road's own
};

const Fault kFaults[] = {
    {"component", "2000", {"p2p silent on"}, false},
    {"snmp_agent", "2000", {"snmp fault 1 silence"}, false},
    {"management_port", "2000", {"mgmt fault 1 silence"}, false},
    {"login_manager", "xp", {}, true},
};

class FaultRoad : public ulvo::test::RoadTest, public ::testing::WithParamInterface<Fault> {
protected:
    void TearDown() override {
        RoadTest::TearDown();
        if (login_ > 0) {
            ::kill(login_, SIGTERM);
            ulvo::test::waitChild(login_);
        }
    }

    // The stand-in on the road's bus, once it serves there.
    void startSilentLoginManager() {
        bus_.emplace();
        address_.emplace("DBUS_SYSTEM_BUS_ADDRESS", bus_->address().c_str());
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        login_ = ulvo::test::spawnChild({SILENT_LOGIN1_PROGRAM}, {.output = ends[1]});
        ::close(ends[1]);
        char ready[6] = {};
        EXPECT_EQ(::read(ends[0], ready, 5), 5) << "the login manager's stand-in serves on the bus";
        ::close(ends[0]);
    }

    std::optional<ulvo::test::PrivateBus> bus_;
    std::optional<ulvo::test::EnvVar> address_;
    pid_t login_ = -1;
};

TEST_P(FaultRoad, TheIconsShowAndClosingTheSmallWindowEndsTheProgram) {
    const Fault& fault = GetParam();
    startLab({.windows = fault.windows});
    for (const std::string& command : fault.labCommands) lab().ctl(command);
    if (fault.loginManagerSilent) startSilentLoginManager();
    desktop_.startWindowManager(lab().folder());
    run(WLUMORA_PROGRAM);
    // Every wait on the silent peer is its library's or the component's own (15 s and more):
    // a program that waited for it at start would not show its icons within this.
    const Window standIn = desktop_.waitWindow("the small window holds the icons", kTrayStandIn, {}, 5s);
    desktop_.closeWindow(standIn);
    EXPECT_EQ(desktop_.waitExit("the small window's close ends WLumora", 5s), 0);
}

INSTANTIATE_TEST_SUITE_P(Silent, FaultRoad, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
