// The poll's refreshes off the window's thread: the tray icon at once at start, a refresh
// tick that returns before the scan has ended and applies what it found on the window's
// thread, no second refresh while one runs, what the user asks meanwhile kept over it, an
// access point that moved found again, and a profile switch that Exit and the console's
// changes wait for.
#include <thread>

#include "tests/panel_core/panel_fixture.h"

namespace {

using namespace paneltest;

// The desktop with each call's thread: everything it is asked must come on the window's
// thread, the test's own.
class ThreadDesktop : public RecordingDesktop {
public:
    void tray(TrayOperation operation, const TrayIconRecord& record) override {
        offThread += std::this_thread::get_id() != windowThread;
        if (onTray) onTray(operation, record);
        RecordingDesktop::tray(operation, record);
    }
    void startTimer(PanelTimer timer, int periodMs) override {
        offThread += std::this_thread::get_id() != windowThread;
        RecordingDesktop::startTimer(timer, periodMs);
    }
    std::thread::id windowThread = std::this_thread::get_id();
    int offThread = 0;
    std::function<void(TrayOperation, const TrayIconRecord&)> onTray;
};

class RefreshTest : public PanelLabTest {
protected:
    void TearDown() override {
        EXPECT_EQ(threaded.offThread, 0) << "the desktop was reached from the worker";
        if (panel) panel->destroy();
        panel.reset();
        PanelLabTest::TearDown();
    }
    Panel& createOn(ThreadDesktop& on) {
        panel = std::make_unique<Panel>(strings, on);
        panel->create();
        panel->awaitLibraries();  // the first reads, on the window's library lane
        return *panel;
    }
    std::vector<std::string> stations() {
        return {state().stationNames.begin(), state().stationNames.begin() + state().stationCount};
    }
    ThreadDesktop threaded;
};

TEST_F(RefreshTest, TheMainIconShowsBeforeTheFirstRefreshHasSearched) {
    struct AtAdd {
        bool apFound = true;
        std::string stationId = "?";
    } atMainAdd;
    threaded.onTray = [&](TrayOperation operation, const TrayIconRecord& record) {
        if (record.id == TrayIconId::kMain && operation == TrayOperation::kAdd) {
            atMainAdd = {panel->state().apFound, panel->state().stationId};
        }
    };
    panel = std::make_unique<Panel>(strings, threaded);
    panel->create();
    EXPECT_FALSE(threaded.iconShown(TrayIconId::kMain)) << "the creation waited for the card's reads";
    EXPECT_TRUE(threaded.timers.empty()) << "a tick before the first reads";
    // The panel asked for meanwhile (no tray, a second start) opens once they are read; no
    // menu opens over a state not read.
    int menus = 0;
    panel->setMenuRunner([&](TrayIconId, const std::vector<wlumora::MenuItem>&) { return ++menus, 0; });
    panel->trayMessage(TrayIconId::kMain, wlumora::TrayEvent::kRightButtonUp);
    panel->trayMessage(TrayIconId::kMain, wlumora::TrayEvent::kDoubleClick);
    EXPECT_FALSE(state().panelShown);
    panel->awaitLibraries();
    EXPECT_TRUE(state().panelShown) << "opened once the first reads came";
    EXPECT_EQ(menus, 0);
    EXPECT_FALSE(atMainAdd.apFound);
    EXPECT_EQ(atMainAdd.stationId, "") << "the icon came before the search";
    EXPECT_TRUE(threaded.iconShown(TrayIconId::kMain));
    EXPECT_EQ(threaded.icon(TrayIconId::kMain).icon, 133 + static_cast<int>(state().wirelessState));
    EXPECT_EQ(threaded.timers.size(), 2u) << "the poll runs from the start";

    panel->awaitRefresh();
    EXPECT_TRUE(state().apFound);
    EXPECT_TRUE(state().modemIconShown);
    EXPECT_TRUE(threaded.iconShown(TrayIconId::kModem)) << "the modem the refresh found";
}

TEST_F(RefreshTest, ARefreshTickReturnsAtOnceAndItsStationsComeWhenApplied) {
    createOn(threaded);
    panel->awaitRefresh();
    const std::vector<std::string> before = stations();
    lab().ctl("ap stations 1 zeta ULVOPC Alpha");
    state().fastRefresh = true;
    state().panelShown = true;
    state().tickCounter = 0;
    ulvo::plat::moveClock(1s);
    panel->pollTick();
    ASSERT_TRUE(panel->refreshing());
    EXPECT_TRUE(state().pollBusy);
    EXPECT_EQ(stations(), before) << "the scan has not ended yet";

    // Ticks while it runs start nothing and count nothing.
    for (int i = 0; i < 3; ++i) {
        ulvo::plat::moveClock(1s);
        panel->pollTick();
    }
    EXPECT_EQ(state().tickCounter, 0);

    panel->awaitRefresh();
    EXPECT_FALSE(panel->refreshing());
    EXPECT_FALSE(state().pollBusy);
    EXPECT_EQ(stations(), (std::vector<std::string>{"ULVOPC", "Alpha", "zeta"}));
    EXPECT_EQ(state().tickCounter, 1);
    tick(59);
    EXPECT_EQ(state().tickCounter, 60) << "no refresh slipped in between";
}

TEST_F(RefreshTest, WhatTheUserAsksDuringARefreshIsKeptOverIt) {
    createOn(threaded);
    panel->awaitRefresh();
    ASSERT_TRUE(state().modemPresent);
    lab().ctl("modem set 1 step 800 speed 33600");
    state().tickCounter = 0;
    panel->pollTick();
    ASSERT_TRUE(panel->refreshing());
    panel->connectButton();
    EXPECT_TRUE(state().connectRequested) << "at once";
    panel->awaitRefresh();
    EXPECT_TRUE(state().connectRequested);
    EXPECT_TRUE(state().modemBusy);
    EXPECT_EQ(state().tickCounter, 50) << "the button's nudge over the tick's count";
    // Sent at once, the dial may be through by the time the refresh is applied.
    ASSERT_TRUE(tickUntil([&] { return state().dialState != DialState::kIdle; }));
}

// The access point's address changes while the link stays up: a refresh finds no answer at
// the old one and searches again. With a modem, the modem's silence starts the search in that
// refresh, and its commands go to the new address; without one, the station scan's failure
// makes the next refresh search.
TEST_F(RefreshTest, AnAccessPointThatMovedIsFoundAgain) {
    const struct Case {
        const char* name;
        bool modem;
        int refreshes;  // refresh ticks until it is found again
    } cases[] = {{"with a modem", true, 1}, {"without a modem", false, 2}};
    for (const Case& c : cases) {
        if (panel) restartLab();
        if (!c.modem) lab().ctl("ap set 1 modem.present=0");
        createOn(threaded);
        panel->awaitRefresh();
        ASSERT_EQ(state().modemPresent, c.modem) << c.name;
        const std::string before = state().apAddressText;
        ASSERT_FALSE(before.empty()) << c.name;
        const std::string moved = lab().address(77);
        lab().ctl("world set ap.1.address " + moved);
        tick(3);
        EXPECT_EQ(state().apAddressText, before) << c.name << ": an ordinary tick asks nothing of the access point";
        for (int i = 0; i < c.refreshes; ++i) {
            EXPECT_NE(state().apAddressText, moved) << c.name << ": refresh " << i;
            state().tickCounter = 0;
            tick();
        }
        EXPECT_EQ(state().apAddressText, moved) << c.name;
        EXPECT_TRUE(state().apFound) << c.name;
        EXPECT_EQ(state().modemPresent, c.modem) << c.name;
        EXPECT_EQ(threaded.iconShown(TrayIconId::kModem), c.modem) << c.name;
        if (!c.modem) continue;
        lab().ctl("mgmt log-clear");
        panel->connectButton();
        EXPECT_EQ(awaitModemCommands(1, moved), std::vector<std::string>{"07"}) << lab().ctl("mgmt log");
    }
}

TEST_F(RefreshTest, StoppingThePollDropsTheRefreshUnderWayAndTheRestartRefreshes) {
    createOn(threaded);
    panel->awaitRefresh();
    const std::vector<std::string> before = stations();
    lab().ctl("ap stations 1 ULVOPC beta");
    state().tickCounter = 0;
    panel->pollTick();
    ASSERT_TRUE(panel->refreshing());
    panel->stopPolling();
    EXPECT_FALSE(panel->refreshing());
    EXPECT_FALSE(state().pollBusy);
    EXPECT_EQ(stations(), before) << "what it found is dropped";
    EXPECT_TRUE(threaded.timers.empty());

    panel->refreshAndRestart();
    EXPECT_TRUE(threaded.timers.empty()) << "the poll starts again once the refresh is applied";
    panel->awaitRefresh();
    EXPECT_EQ(stations(), (std::vector<std::string>{"ULVOPC", "beta"}));
    EXPECT_EQ(threaded.timers, (std::map<PanelTimer, int>{{PanelTimer::kPoll, 1000}, {PanelTimer::kAddress, 10000}}));
}

// A profile switch runs from stopPolling to refreshAndRestart; Exit and the console's
// changes that come meanwhile are taken at its end, in order.
TEST_F(RefreshTest, ExitAndTheConsoleWaitForAProfileSwitchToEnd) {
    createOn(threaded);
    panel->awaitRefresh();
    threaded.onQuit = [&] { panel->destroy(); };

    panel->stopPolling();
    panel->command(wlumora::kCmdExit);
    EXPECT_EQ(threaded.quits, 0) << "not while the switch runs";
    panel->refreshAndRestart();
    EXPECT_EQ(threaded.quits, 1);
    EXPECT_TRUE(panel->destroyed());
}

TEST_F(RefreshTest, TheConsoleLeavingDuringASwitchStopsThePollAfterIt) {
    createOn(threaded);
    panel->awaitRefresh();
    threaded.startTimer(PanelTimer::kCollapse, 300000);

    panel->stopPolling();
    panel->sessionChange(wlumora::SessionChange::kConsoleDisconnect);
    EXPECT_EQ(threaded.timers.count(PanelTimer::kCollapse), 1u) << "not while the switch runs";
    panel->refreshAndRestart();
    panel->awaitRefresh();
    EXPECT_TRUE(threaded.timers.empty()) << "the console is away: the restarted poll stands still";

    panel->sessionChange(wlumora::SessionChange::kConsoleConnect);
    EXPECT_TRUE(panel->refreshing());
    EXPECT_TRUE(threaded.timers.empty()) << "the timers run again once the refresh is applied";
    panel->awaitRefresh();
    EXPECT_EQ(threaded.timers.size(), 3u);
}

}  // namespace
