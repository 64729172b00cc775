// The window's thread while a refresh's worker holds the libraries. The lab is held still in
// the middle of the link test, so that the worker stays inside its library call with the
// card; the poll, the tray's menus and the address timer must answer at once all the same,
// and what needs the libraries comes once the refresh is applied. The shared folder's own
// station-list refresh runs on the worker too.
#include <optional>

#include "src/kavrel/kavrel.h"

#include "tests/panel_core/panel_fixture.h"
#include "tests/panel_core/panel_parts.h"

namespace {

using namespace paneltest;
using wlumora::MenuItem;
using wlumora::RefreshWorker;
using wlumora::TrayEvent;

// The rows as drawn: a greyed row says so.
std::vector<std::string> shownTexts(const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const MenuItem& item : items) out.push_back(item.separator() ? "-" : item.text + (item.enabled ? "" : " (grey)"));
    return out;
}

class WorkerTest : public PanelLabTest {
protected:
    void TearDown() override {
        release();
        PanelLabTest::TearDown();
    }

    void hold() { hold_.emplace(lab()).hold(); }
    void release() {
        if (hold_) hold_->release();
    }
    bool answeredWhileHeld() const { return !hold_ || hold_->answeredWhileHeld(); }

    std::vector<std::string> stations() {
        return {state().stationNames.begin(), state().stationNames.begin() + state().stationCount};
    }

private:
    std::optional<LabHold> hold_;
};

TEST_F(WorkerTest, ThePollTheMenusAndTheAddressTimerAnswerWhileTheLinkTestHoldsTheWorker) {
    lab().ctl("linktest fill 3 PC");
    lab().ctl("world set card.peerToPeer 1");
    createPanel();
    ASSERT_EQ(state().wirelessState, WirelessState::kPeerToPeer);
    ASSERT_EQ(state().stationCount, 4);
    std::vector<MenuItem> shown;
    panel->setMenuRunner([&](TrayIconId, const std::vector<MenuItem>& items) {
        shown = items;
        return 0;
    });
    panel->trayMessage(TrayIconId::kMain, TrayEvent::kRightButtonUp);
    const std::vector<std::string> wirelessBefore = shownTexts(shown);
    ASSERT_EQ(wirelessBefore.size(), 13u) << "eight profiles, the separator and four commands";
    const std::vector<std::string> modemBefore = shownTexts(panel->modemMenu());

    lab().ctl("linktest fill 5 PC");
    state().panelShown = true;
    state().collapsed = false;
    state().tickCounter = 0;
    ulvo::plat::moveClock(1s);
    panel->pollTick();
    ASSERT_TRUE(panel->refreshing());
    hold();

    ulvo::plat::moveClock(1s);
    panel->pollTick();
    EXPECT_TRUE(answeredWhileHeld()) << "the poll tick";
    shown.clear();
    panel->trayMessage(TrayIconId::kMain, TrayEvent::kRightButtonUp);
    EXPECT_TRUE(answeredWhileHeld()) << "the wireless menu";
    EXPECT_EQ(shownTexts(shown), wirelessBefore) << "the profiles and rights as last read";
    panel->trayMessage(TrayIconId::kModem, TrayEvent::kRightButtonUp);
    EXPECT_TRUE(answeredWhileHeld()) << "the modem menu";
    EXPECT_EQ(shownTexts(shown), modemBefore);
    state().ownAddressText = "held";
    panel->addressTick();
    EXPECT_TRUE(answeredWhileHeld()) << "the address timer";
    EXPECT_EQ(state().ownAddressText, "held") << "the adapters are read through the card the worker holds";
    EXPECT_EQ(stations().size(), 4u) << "the link test has not ended";

    release();
    panel->awaitRefresh();
    EXPECT_EQ(stations().size(), 6u);
    EXPECT_NE(state().ownAddressText, "held") << "the address timer's tick, once the refresh is applied";
}

// Each press is judged by what the user saw: sent at once, in order, while a refresh holds the
// worker, and what it set is kept over what the refresh makes.
TEST_F(WorkerTest, PressesDuringARefreshAreSentAtOnceInTheirOrder) {
    createPanel();
    ASSERT_TRUE(state().modemPresent);
    lab().ctl("mgmt log-clear");
    state().tickCounter = 0;
    ulvo::plat::moveClock(1s);
    panel->pollTick();
    ASSERT_TRUE(panel->refreshing());
    hold();
    panel->connectButton();
    EXPECT_TRUE(answeredWhileHeld()) << "the connect button";
    EXPECT_TRUE(state().connectRequested) << "the connect, at once";
    EXPECT_TRUE(state().modemBusy);
    panel->disconnectButton();
    EXPECT_TRUE(answeredWhileHeld()) << "the disconnect button";
    EXPECT_FALSE(state().connectRequested) << "the disconnect, at once";
    EXPECT_FALSE(state().modemBusy);
    release();
    panel->awaitRefresh();
    EXPECT_FALSE(state().connectRequested) << "the disconnect came last";
    EXPECT_FALSE(state().modemBusy);
    EXPECT_EQ(state().tickCounter, 50);
    EXPECT_EQ(awaitModemCommands(2), (std::vector<std::string>{"07", "06"}));
}

// A refresh that waits on an access point fallen silent on SNMP finds no modem and clears it;
// a command chosen meanwhile is sent all the same, to the access point the user saw.
TEST_F(WorkerTest, AModemCommandChosenWhileTheRefreshWaitsOnASilentAccessPointIsSent) {
    const struct Case {
        const char* name;
        std::function<void(Panel&)> press;
        const char* sent;  // the management datagram, as hex
    } cases[] = {
        {"the disconnect button", [](Panel& p) { p.disconnectButton(); }, "06"},
        {"the menu's DISCONNECT", [](Panel& p) { p.command(wlumora::kCmdDisconnect); }, "06"},
        {"the connect button", [](Panel& p) { p.connectButton(); }, "07"},
        {"the menu's CONNECT", [](Panel& p) { p.command(wlumora::kCmdConnect); }, "07"},
    };
    for (const Case& c : cases) {
        if (panel) restartLab();
        createPanel();
        ASSERT_TRUE(state().modemPresent) << c.name;
        lab().ctl("mgmt log-clear");
        lab().ctl("snmp fault 1 silence");
        state().tickCounter = 0;
        ulvo::plat::moveClock(1s);
        panel->pollTick();
        ASSERT_TRUE(panel->refreshing()) << c.name;
        c.press(*panel);
        panel->awaitRefresh();
        EXPECT_FALSE(state().modemPresent) << c.name << ": the refresh found no modem";
        EXPECT_EQ(awaitModemCommands(1), std::vector<std::string>{c.sent}) << c.name;
    }
}

// The shared folder's queue reset asks the panel for the station list alone.
TEST_F(WorkerTest, TheStationListAloneIsScannedOnTheWorker) {
    createPanel();
    const std::vector<std::string> before = stations();
    lab().ctl("ap stations 1 ULVOPC beta");
    panel->refreshStationList();
    ASSERT_TRUE(panel->refreshing()) << "the scan runs beside the window";
    EXPECT_EQ(stations(), before);
    panel->refreshStationList();  // asked again meanwhile: once the first is applied
    panel->awaitRefresh();
    EXPECT_FALSE(panel->refreshing());
    EXPECT_EQ(stations(), (std::vector<std::string>{"ULVOPC", "beta"}));
}

// Exit while the worker is held inside a refresh: the icons go first, then the windows, at
// once; the refresh is let go, and the service library's logging workers keep running for
// the next start to stop and restart.
TEST_F(WorkerTest, ExitDuringARefreshTakesTheIconsFirstAndWaitsForNothing) {
    RecordingWindow window;
    size_t trayCallsAtClose = 0;
    window.duringClose = [&] { trayCallsAtClose = desktop.calls.size(); };
    createPanel();
    panel->setWindowParts(&window);
    ASSERT_TRUE(state().modemIconShown);
    state().tickCounter = 0;
    ulvo::plat::moveClock(1s);
    panel->pollTick();
    ASSERT_TRUE(panel->refreshing());
    hold();

    const size_t trayCallsBefore = desktop.calls.size();
    panel->destroy();
    EXPECT_TRUE(answeredWhileHeld()) << "Exit waited for the refresh's library call";
    EXPECT_FALSE(desktop.iconShown(TrayIconId::kMain));
    EXPECT_FALSE(desktop.iconShown(TrayIconId::kModem));
    EXPECT_EQ(window.closes, 1);
    EXPECT_EQ(trayCallsAtClose, trayCallsBefore + 2) << "both icons went before the windows";
    EXPECT_TRUE(desktop.timers.empty());
    ModemLogStatus record{};
    EXPECT_EQ(ModemLoggingStatus(&record), 0) << "the modem's logger still runs";

    release();
    RefreshWorker::waitForLetGoJobs();
    EXPECT_EQ(desktop.calls.size(), trayCallsBefore + 2) << "what the refresh found is not shown";
    ModemLoggingThreadStop();
}

// A profile switch begins while the worker is held inside a refresh: the poll stops at once,
// and the refresh's stations are dropped.
TEST_F(WorkerTest, AProfileSwitchStopsThePollWithoutWaitingForTheRefresh) {
    createPanel();
    const std::vector<std::string> before = stations();
    lab().ctl("ap stations 1 ULVOPC beta gamma");
    state().tickCounter = 0;
    ulvo::plat::moveClock(1s);
    panel->pollTick();
    ASSERT_TRUE(panel->refreshing());
    hold();
    panel->stopPolling();
    EXPECT_TRUE(answeredWhileHeld()) << "the switch waited for the refresh's library call";
    EXPECT_FALSE(panel->refreshing());
    EXPECT_TRUE(desktop.timers.empty());
    release();
    RefreshWorker::waitForLetGoJobs();
    EXPECT_EQ(stations(), before);
    panel->refreshAndRestart();
    panel->awaitRefresh();
    EXPECT_EQ(stations(), (std::vector<std::string>{"ULVOPC", "beta", "gamma"}));
}

// A window's library work (a profile stored, the about box's versions, the switch's own
// steps) runs through a profile switch: one under way when the switch begins gives its answer,
// and one asked during the switch runs at once, in order.
TEST_F(WorkerTest, AWindowsLibraryWorkRunsThroughAProfileSwitch) {
    createPanel();
    std::vector<std::string> done;
    panel->useLibraries([] {}, [&] { done.push_back("before"); });
    panel->stopPolling();
    ASSERT_TRUE(panel->refreshing()) << "the switch lets a window's work go on";
    panel->useLibraries([] {}, [&] { done.push_back("during"); });
    panel->awaitRefresh();
    EXPECT_EQ(done, (std::vector<std::string>{"before", "during"}));
    EXPECT_TRUE(desktop.timers.empty()) << "the poll stays stopped";
    panel->refreshAndRestart();
    panel->awaitRefresh();
    EXPECT_EQ(desktop.timers.size(), 2u);
}

// The refresh that ends a switch tells the windows once it is applied, with the profile the
// card now uses.
TEST_F(WorkerTest, TheWindowsHearOfTheSwitchsRefreshOnceItIsApplied) {
    storeProfiles();
    createPanel();
    ASSERT_EQ(state().currentProfile, 2);
    RecordingWindow window;
    std::vector<int32_t> heard;
    window.duringProfilesRefreshed = [&] { heard.push_back(state().currentProfile); };
    panel->setWindowParts(&window);
    panel->stopPolling();
    ASSERT_EQ(SelAccessPointList(5), 0);
    panel->refreshAndRestart();
    EXPECT_TRUE(heard.empty()) << "not before the refresh is applied";
    panel->awaitRefresh();
    EXPECT_EQ(heard, std::vector<int32_t>{5});
    panel->setWindowParts(nullptr);
}

// What waited for a refresh may begin a profile switch (a profile stored, then CONNECT): the
// tick that applied the refresh talks to the card no more.
TEST_F(WorkerTest, ATickThatFindsThePollStoppedByWhatWaitedDoesNothingMore) {
    createPanel();
    state().tickCounter = 0;
    bool switchBegun = false;
    panel->useLibraries([] {}, [&] {
        panel->stopPolling();
        switchBegun = true;
    });
    for (int i = 0; i < 500 && !switchBegun; ++i) {
        std::this_thread::sleep_for(5ms);
        panel->pollTick();
    }
    ASSERT_TRUE(switchBegun);
    EXPECT_FALSE(panel->refreshing()) << "the tick started a refresh during the switch";
    EXPECT_EQ(state().tickCounter, 0);
    EXPECT_FALSE(state().pollBusy);
    EXPECT_TRUE(desktop.timers.empty());
    panel->refreshAndRestart();
    panel->awaitRefresh();
    EXPECT_EQ(desktop.timers.size(), 2u);
}

// The access point has stopped answering SNMP and the modem's logger waits for its poll's
// answer: the lost link's logger stop, which waits for that answer, runs on the worker.
class SilentAccessPointTest : public WorkerTest {
protected:
    ulvo::test::LabOptions labOptions() override {
        return {.windows = "2000", .snmpTimeout = 5, .snmpRetries = 0};
    }
    size_t snmpRequests() { return ulvo::test::splitWords(lab().ctl("snmp log 1")).size(); }
};

TEST_F(SilentAccessPointTest, ALostLinkStopsTheModemLoggerOffTheWindowsThread) {
    createPanel();
    ASSERT_TRUE(state().modemPresent);
    ModemLogStatus record{};
    ASSERT_EQ(ModemLoggingStatus(&record), 0) << "the logger runs";
    lab().ctl("snmp fault 1 silence");
    const size_t before = snmpRequests();
    ulvo::plat::moveClock(61s);  // the logger's next poll of the modem's counters
    bool polled = false;
    for (int i = 0; i < 1500 && !(polled = snmpRequests() > before); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(polled) << "the logger asked the silent access point";

    lab().ctl("world set card.port 1");
    ulvo::plat::moveClock(1s);
    panel->pollTick();
    EXPECT_TRUE(panel->refreshing()) << "the tick's rest went to the worker";
    EXPECT_EQ(ModemLoggingStatus(&record), 0) << "the tick returned before the logger was stopped";
    // The tray follows the tick that saw the loss.
    EXPECT_FALSE(desktop.iconShown(TrayIconId::kModem));
    ASSERT_TRUE(desktop.iconShown(TrayIconId::kMain));
    EXPECT_EQ(desktop.icon(TrayIconId::kMain).icon, 133 + 3) << "Out of Range";
    EXPECT_EQ(desktop.icon(TrayIconId::kMain).tip, panel->mainTip());

    panel->awaitRefresh();
    EXPECT_NE(ModemLoggingStatus(&record), 0) << "stopped on the worker";
    EXPECT_FALSE(desktop.iconShown(TrayIconId::kModem));
    EXPECT_EQ(state().wirelessState, WirelessState::kOutOfRange);
    EXPECT_FALSE(state().modemPresent);
}

}  // namespace
