// The access point's modem as the poll follows it: its syslog events, the dial and the
// hang-up, the modem tray icon and its tip.
#include "tests/panel_core/panel_fixture.h"

namespace {

using namespace paneltest;

// Creates the panel with its first refresh done, then requires that the panel found a modem and
// that the lab's syslog port is listening, so the datagrams each test sends are not lost.
class ModemTest : public PanelLabTest {
protected:
    void SetUp() override {
        PanelLabTest::SetUp();
        createPanel();
        ASSERT_TRUE(state().modemPresent);
        ASSERT_TRUE(ulvo::test::awaitUdpListening(lab().syslogPort()));
    }

    // Sends one raw syslog line through the lab's control command; the panel only sees it on a
    // later tick.
    void syslog(const std::string& line) { lab().ctl({"syslog", "send", "1", line}); }
    std::string modemTip() { return desktop.icon(TrayIconId::kModem).tip; }
};

TEST_F(ModemTest, ARepeatedErrorIsShownOnceAndANewOneStartsAgain) {
    const size_t addsBefore = desktop.callsFor(TrayIconId::kModem, TrayOperation::kAdd);
    syslog("<30>1f 342 authentication failed");
    ASSERT_TRUE(tickUntil([&] { return state().lastModemEvent == 342; }));
    // The countdown starts at 59 on the tick that first applies the event.
    EXPECT_EQ(state().errorCountdown, 59);
    EXPECT_EQ(state().dialState, DialState::kIdle);
    EXPECT_EQ(modemTip(), "Authentication Failed");
    EXPECT_GT(desktop.callsFor(TrayIconId::kModem, TrayOperation::kAdd), addsBefore) << "the icon came back";

    syslog("<30>1f 342 authentication failed");
    // Five ticks bring 59 down to 54, which shows the repeated code did not restart the countdown.
    tick(5);
    EXPECT_EQ(state().errorCountdown, 54) << "the same code again is not news";

    // A different code, 208, restarts the countdown at 59 and replaces the tip.
    syslog("<30>1f 208 no dial tone");
    ASSERT_TRUE(tickUntil([&] { return state().lastModemEvent == 208; }));
    EXPECT_EQ(state().errorCountdown, 59);
    EXPECT_EQ(modemTip(), "No Dial Tone");

    // 59 one-second ticks take the countdown from 59 to 0, after which the tip falls back to the
    // connection state.
    tick(59);
    EXPECT_EQ(state().errorCountdown, 0);
    EXPECT_EQ(modemTip(), "Disconnected") << "the error has been shown long enough";
}

TEST_F(ModemTest, DiallingThenConnectedTakesTheNumberSpeedAddressAndCounters) {
    lab().ctl("modem set 1 step 800 speed 33600");
    panel->command(wlumora::kCmdConnect);
    EXPECT_TRUE(state().modemBusy);
    EXPECT_TRUE(state().connectRequested);

    // The wait covers both the state and a non-empty number, since the number may arrive on a
    // later tick than the state.
    ASSERT_TRUE(tickUntil([&] { return state().dialState == DialState::kDialling && !state().dialledNumberText.empty(); }));
    EXPECT_EQ(state().dialledNumberText, "5551234");
    EXPECT_EQ(modemTip(), "Dialing");
    EXPECT_EQ(desktop.icon(TrayIconId::kModem).icon, 131);
    EXPECT_FALSE(state().connectRequested) << "the first event came";

    ASSERT_TRUE(tickUntil([&] { return state().dialState == DialState::kConnected; }));
    EXPECT_EQ(state().connectSpeed, 33600u);
    EXPECT_EQ(state().peerAddressText, lab().address(1));
    // Each tick moves the clock by one second, so a tolerance of 3 absorbs the ticks between
    // connecting and this check.
    EXPECT_NEAR(static_cast<double>(state().connectTime), static_cast<double>(ulvo::plat::clockSeconds()), 3);
    EXPECT_EQ(desktop.icon(TrayIconId::kModem).icon, 132);
    // Eight characters is the length of the "HH:MM:SS" elapsed form tested below.
    EXPECT_EQ(modemTip().size(), 8u) << modemTip();

    // The modem poll reads the counters once a minute.
    lab().ctl("modem traffic 1 1000 2000");
    // Moving the clock 61 seconds makes the once-a-minute counter poll due.
    ulvo::plat::moveClock(61s);
    ASSERT_TRUE(tickUntil([&] { return state().trafficIn != 0; }));
    EXPECT_EQ(state().trafficIn, 1000u);
    EXPECT_EQ(state().trafficOut, 2000u);

    panel->command(wlumora::kCmdDisconnect);
    ASSERT_TRUE(tickUntil([&] { return state().dialState == DialState::kIdle; }));
    EXPECT_FALSE(state().modemBusy);
    EXPECT_EQ(desktop.icon(TrayIconId::kModem).icon, 130);

    // The next connection counts from the counters it found.
    panel->command(wlumora::kCmdConnect);
    ASSERT_TRUE(tickUntil([&] { return state().dialState == DialState::kConnected; }));
    // This reads 0 even though the lab's counters still hold 1000 and 2000.
    EXPECT_EQ(state().trafficIn, 0u);
    lab().ctl("modem traffic 1 300 400");
    ulvo::plat::moveClock(61s);
    ASSERT_TRUE(tickUntil([&] { return state().trafficIn != 0; }));
    EXPECT_EQ(state().trafficIn, 300u);
    EXPECT_EQ(state().trafficOut, 400u);
}

TEST(ModemTipTest, TheTipShowsTheHoursWithinTheDay) {
    const struct {
        int64_t seconds;
        const char* shown;
    } cases[] = {{0, "00:00:00"}, {3725, "01:02:05"}, {86400 + 61, "00:01:01"}, {-5, "00:00:00"}, {3599, "00:59:59"},
                   {86399, "23:59:59"}};
    // For example, 3725 is 1 h 2 min 5 s, giving "01:02:05"; 86461 drops the whole day, leaving
    // "00:01:01"; and -5 shows as zero.
    for (const auto& c : cases) EXPECT_EQ(wlumora::elapsedWithinDay(c.seconds), c.shown) << c.seconds;
}

}  // namespace
