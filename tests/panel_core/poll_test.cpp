// The status poll and the refreshes: the link, the access point in use, the station list
// and the PPPoE link, as the panel state and the tray icons show them.
#include <algorithm>

#include "src/dorvex/dorvex.h"
#include "platform/registry.h"
#include "tests/panel_core/panel_fixture.h"

namespace {

using namespace paneltest;

// Adds nothing to the lab fixture: each test sets the lab's world first and then calls
// createPanel, because creation already searches for the access point and shows the icons.
class PollTest : public PanelLabTest {};

TEST_F(PollTest, CreationFindsTheAccessPointAndShowsBothIcons) {
    createPanel();
    EXPECT_EQ(state().portStatus, 4);
    EXPECT_TRUE(state().apFound);
    EXPECT_EQ(state().apAddressText, lab().address(1));
    EXPECT_EQ(state().stationId, "3a0b07");
    EXPECT_TRUE(state().modemPresent);
    // Only states 0 to 2 (Poor, Acceptable, Good) mean a linked card. The main icon is 133 plus
    // the state, so Good (2) gives 135.
    EXPECT_LE(static_cast<int>(state().wirelessState), 2);
    ASSERT_TRUE(desktop.iconShown(TrayIconId::kMain));
    EXPECT_EQ(desktop.icon(TrayIconId::kMain).icon, 133 + static_cast<int>(state().wirelessState));
    ASSERT_TRUE(desktop.iconShown(TrayIconId::kModem)) << "before the first tick";
    EXPECT_EQ(desktop.icon(TrayIconId::kModem).tip, "Disconnected");
    // Only the poll (1000 ms) and address (10000 ms) timers run after creation; the collapse timer
    // starts only when the panel is opened expanded.
    EXPECT_EQ(desktop.timers, (std::map<PanelTimer, int>{{PanelTimer::kPoll, 1000}, {PanelTimer::kAddress, 10000}}));
}

// Whether the next full refresh has run: it finds the access point again.
TEST_F(PollTest, ALinkThatReturnsIsSearchedSixTicksLater) {
    createPanel();
    // One tick after the access point leaves range, the card reports Out of Range, apFound is
    // cleared and the modem icon is hidden.
    lab().ctl("world set ap.1.inRange 0");
    tick();
    EXPECT_EQ(state().wirelessState, WirelessState::kOutOfRange);
    EXPECT_FALSE(state().apFound);
    EXPECT_FALSE(desktop.iconShown(TrayIconId::kModem)) << "the link is gone";
    EXPECT_EQ(desktop.icon(TrayIconId::kMain).tip, "Out of Range");

    lab().ctl("world set ap.1.inRange 1");
    // This tick sees the link return but does not search. The five ticks of tick(5) do not search
    // either, and the sixth tick after this one finds the access point.
    tick();
    EXPECT_LE(static_cast<int>(state().wirelessState), 2);
    tick(5);
    EXPECT_FALSE(state().apFound) << "not yet";
    tick();
    EXPECT_TRUE(state().apFound) << "six ticks after the link came back";
    EXPECT_TRUE(desktop.iconShown(TrayIconId::kModem));
}

TEST_F(PollTest, AnotherAccessPointTakingOverIsSearchedElevenTicksLater) {
    lab().ctl("ap add");  // access point 2, the same kind, another station ID
    lab().ctl("world set ap.2.ssid 3a0b07 ap.2.key a0b07");  // the same network: its name and key
    createPanel();
    ASSERT_EQ(state().stationId, "3a0b07");
    // The three ticks leave the counter far from its limit of 300, so the earlier refresh for the
    // takeover applies rather than the regular one.
    tick(3);
    lab().ctl("world set ap.1.inRange 0");  // the card moves to access point 2
    tick();
    ASSERT_LE(static_cast<int>(state().wirelessState), 2) << "the link never broke";
    // The tick that saw the move is followed by ten ticks that keep the old station ID; the
    // eleventh tick after it finds access point 2.
    tick(10);
    EXPECT_EQ(state().stationId, "3a0b07") << "not yet";
    tick();
    EXPECT_EQ(state().stationId, "3a0b08");
    EXPECT_EQ(state().apAddressText, lab().address(2));
}

TEST_F(PollTest, NoCardAtStartAndACardPulledWhileRunning) {
    lab().ctl("world set card.present 0");
    createPanel();
    // Port status -1 and encryption state -1 stand for no card; the main icon is 137 and the modem
    // icon stays hidden.
    EXPECT_EQ(state().portStatus, -1);
    EXPECT_EQ(state().wirelessState, WirelessState::kNoCard);
    EXPECT_EQ(state().encryptionState, -1);
    EXPECT_EQ(desktop.icon(TrayIconId::kMain).icon, 137);
    EXPECT_EQ(desktop.icon(TrayIconId::kMain).tip, "No Card");
    EXPECT_FALSE(desktop.iconShown(TrayIconId::kModem));
    tick(3);
    EXPECT_EQ(state().wirelessState, WirelessState::kNoCard) << "the poll keeps running";

    lab().ctl("world set card.present 1");
    // Gives the returning card up to ten ticks to link and be found, which also fills the channel
    // and own address that the pull below must clear.
    tickUntil([&] { return state().apFound; }, 10);
    ASSERT_TRUE(state().apFound);
    ASSERT_NE(state().currentChannel, 0);
    ASSERT_FALSE(state().ownAddressText.empty());

    // Pulling the card while it is linked clears, in one tick, everything the card or the access
    // point gave.
    lab().ctl("world set card.present 0");
    tick();
    EXPECT_EQ(state().wirelessState, WirelessState::kNoCard);
    EXPECT_EQ(state().encryptionState, -1);
    EXPECT_EQ(state().currentChannel, 0);
    EXPECT_EQ(state().txRate, 0);
    EXPECT_EQ(state().ownAddressText, "");
    EXPECT_EQ(state().apAddressText, "");
    EXPECT_EQ(state().stationCount, 0);
    EXPECT_FALSE(state().modemPresent);
    EXPECT_FALSE(desktop.iconShown(TrayIconId::kModem));
    EXPECT_EQ(desktop.icon(TrayIconId::kMain).tip, "No Card");
}

// The station table holds 64 rows and the own name takes row 0. Of 64 answers named PC1 to PC64,
// only the first 63 fit, sorted as text after the own name.
TEST_F(PollTest, SixtyFourLinkTestAnswersGiveTheOwnNameAndTheFirstSixtyThree) {
    lab().ctl("linktest fill 64 PC");
    lab().ctl("world set card.peerToPeer 1");
    createPanel();
    ASSERT_EQ(state().portStatus, 3);
    EXPECT_EQ(state().wirelessState, WirelessState::kPeerToPeer);
    EXPECT_EQ(desktop.icon(TrayIconId::kMain).icon, 215);
    EXPECT_EQ(desktop.icon(TrayIconId::kMain).tip, "Peer to Peer");
    ASSERT_EQ(state().stationCount, 64);
    EXPECT_EQ(state().stationNames[0], "ULVOPC");
    std::vector<std::string> others(state().stationNames.begin() + 1, state().stationNames.end());
    EXPECT_TRUE(std::is_sorted(others.begin(), others.end()));
    EXPECT_EQ(std::count(others.begin(), others.end(), "PC64"), 0) << "the 64th answer has no room";
    EXPECT_EQ(std::count(others.begin(), others.end(), "PC63"), 1);
}

TEST_F(PollTest, TheScannedStationsPutTheOwnNameFirstAndSortTheRest) {
    struct Case {
        std::vector<std::string> heard;
        std::vector<std::string> shown;
    };
    Case cases[] = {
        {{"zeta", "ULVOPC", "Alpha", "beta"}, {"ULVOPC", "Alpha", "beta", "zeta"}},
        // Without the own name the scan's first entry stays first.
        {{"zeta", "mu", "Alpha", "beta"}, {"zeta", "Alpha", "beta", "mu"}},
        {{}, {}},
        {{}, {}},  // 64 stations, filled in below: the table's every row
    };
    // The last case hears S163 down to S101, with the own name inserted at position 20, for 64
    // names in all. It expects the own name first and then S101 to S163 ascending; the names are
    // all the same length, so text order equals numeric order.
    Case& full = cases[std::size(cases) - 1];
    for (int i = 63; i >= 1; --i) full.heard.push_back("S" + std::to_string(100 + i));
    full.heard.insert(full.heard.begin() + 20, "ULVOPC");
    full.shown = {"ULVOPC"};
    for (int i = 1; i <= 63; ++i) full.shown.push_back("S" + std::to_string(100 + i));
    createPanel();
    for (const Case& c : cases) {
        std::vector<std::string> args{"ap", "stations", "1"};
        args.insert(args.end(), c.heard.begin(), c.heard.end());
        lab().ctl(args);
        // awaitRefresh waits for the station refresh started here to finish, so the state read
        // below holds its result.
        panel->refreshStationList();
        panel->awaitRefresh();
        // Only the first stationCount rows are compared, since the table keeps a fixed number of
        // rows.
        const std::vector<std::string> shown(state().stationNames.begin(),
                                             state().stationNames.begin() + state().stationCount);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(PollTest, ThePppoeLinkShowsThePlaceholderAddressUntilItReportsOne) {
    // Mode 5 makes access point 1 speak PPPoE with no modem, so the WAN address shows the
    // placeholder until the link reaches state 4.
    lab().ctl("world set ap.1.mode 5");
    lab().ctl("ap set 1 modem.present=0");
    createPanel();
    ASSERT_FALSE(state().modemPresent);
    ASSERT_NE(state().pppoeState, -1) << "the access point speaks PPPoE";
    EXPECT_EQ(state().wanAddressText, DORVEX_PLACEHOLDER_WAN_ADDRESS);

    lab().ctl("pppoe 1 up");
    ASSERT_TRUE(tickUntil([&] { return state().pppoeState == 4; }));
    EXPECT_EQ(state().wanAddressText, lab().address(1));

    // A refused login stays in sight while the link reports "disconnected". The library
    // keeps it only until it is read, so the panel reads after the last of the events.
    lab().ctl("pppoe 1 refuse");
    // Polls the lab's modem view up to 500 times, 10 ms apart, until it shows pppoe=1. The extra
    // 200 ms lets the last events land before the panel reads them.
    for (int i = 0; i < 500 && lab().ctl("modem show 1").find("pppoe=1\n") == std::string::npos; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(tickUntil([&] { return state().pppoeState == 6; }));
    // With the panel closed the limit is 300, so the first of these two ticks is a full refresh,
    // and the refused login (state 6) must survive it.
    state().tickCounter = 300;  // the next tick is a refresh tick
    tick(2);
    EXPECT_EQ(state().pppoeState, 6);

    lab().ctl("world set ap.1.inRange 0");
    tick();
    EXPECT_EQ(state().pppoeState, -1) << "the link is gone";
    EXPECT_EQ(state().wanAddressText, "");
}

TEST_F(PollTest, AStoredProfileNumberOutsideTheEightCountsAsNone) {
    namespace reg = ulvo::plat::reg;
    createPanel();
    // 9 and 0xFFFFFFFF lie past the eight profiles and 0 below them. Each gives currentProfile -1,
    // so the label falls back to the network name the card reports.
    for (uint32_t stored : {9u, 0xFFFFFFFFu, 0u}) {
        reg::Key key = nullptr;
        ASSERT_EQ(reg::openKey(reg::kLocalMachine, ulvo::test::cardClassKeyPath(true), reg::kAllAccess, &key), 0);
        ASSERT_EQ(reg::writeDword(key, "ConfigType", stored), 0);
        reg::closeKey(key);
        panel->fullRefresh();
        EXPECT_EQ(state().currentProfile, -1) << stored;
        EXPECT_EQ(state().networkLabel, "3a0b07") << "the network name the card reports";
    }
}

}  // namespace
