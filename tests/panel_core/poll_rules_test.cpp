// The poll's counts at their exact ticks, the address and collapse timers, and what the
// tray icon and the centre label show for each state of the link.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/registry.h"
#include "tests/panel_core/panel_fixture.h"
#include "tests/panel_core/panel_parts.h"

namespace {

using namespace paneltest;

class PollRulesTest : public PanelLabTest {
protected:
    void SetUp() override {
        PanelLabTest::SetUp();
        createPanel();
        panel->setWindowParts(&window);
        ASSERT_TRUE(state().apFound);
        ASSERT_TRUE(state().modemPresent);
        // A shared-folder send under way: the refreshes leave the station list (and its
        // seconds-long scan) alone.
        state().sendTarget = 1;
    }

    // The panel opened from the tray: the poll counts to its shorter limit.
    void openFromTray() { panel->trayMessage(TrayIconId::kMain, wlumora::TrayEvent::kDoubleClick); }

    // The access point's modem comes or goes (it is there when the link is back after a
    // loss): the tick that sees it is the next full refresh. Gives the ticks up to and
    // with that one.
    int ticksToRefresh(int most) {
        const bool present = !state().modemPresent;
        lab().ctl(std::string("ap set 1 modem.present=") + (present ? "1" : "0"));
        for (int n = 1; n <= most; ++n) {
            tick();
            if (state().modemPresent != present) continue;
            EXPECT_EQ(desktop.iconShown(TrayIconId::kModem), present) << "the modem's tray icon";
            ModemLogStatus record{};
            EXPECT_EQ(ModemLoggingStatus(&record) == 0, present) << "the modem's logger runs while it is there";
            return n;
        }
        return -1;
    }

    RecordingWindow window;
};

// The counter counts to 300 (60 with the panel opened) and the tick after the one that
// reaches the limit refreshes: a full refresh every 301 (61) ticks.
TEST_F(PollRulesTest, TheRegularRefreshComesEvery301Ticks) {
    EXPECT_EQ(ticksToRefresh(400), 301) << "from the creation";
    const struct {
        int counter;
        int ticks;
    } cases[] = {{299, 3}, {300, 2}, {0, 1}, {150, 152}};
    for (const auto& c : cases) {
        state().tickCounter = c.counter;
        EXPECT_EQ(ticksToRefresh(400), c.ticks) << "from " << c.counter;
    }
}

TEST_F(PollRulesTest, WithThePanelOpenTheRefreshComesEvery61Ticks) {
    openFromTray();
    // The panel's modem buttons bring the refresh eleven ticks nearer than the limit; they
    // act only while the modem is there, so the rows keep it there before each of them.
    const struct {
        const char* what;
        std::function<void()> act;
        int ticks;
    } cases[] = {
        {"connect", [&] { panel->connectButton(); }, 12},
        {"0", [&] { state().tickCounter = 0; }, 1},
        {"disconnect", [&] { panel->disconnectButton(); }, 12},
        {"59", [&] { state().tickCounter = 59; }, 3},
        {"60", [&] { state().tickCounter = 60; }, 2},
        {"from the last refresh", [] {}, 61},
        {"200, opened past the shorter limit", [&] { state().tickCounter = 200; }, 2},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(ticksToRefresh(100), c.ticks) << c.what;
    }
}

// A link back from out of range is refreshed six ticks after the tick that saw it return.
TEST_F(PollRulesTest, AReturningLinkIsRefreshedSixTicksLaterAlsoWithThePanelOpen) {
    for (bool open : {true, false}) {
        if (open) openFromTray();
        state().fastRefresh = open;
        state().tickCounter = 10;
        lab().ctl("world set ap.1.inRange 0");
        tick();
        ASSERT_FALSE(state().apFound);
        EXPECT_EQ(window.ispButtonTips.back(), "") << "the modem's icon went with the link";
        lab().ctl("world set ap.1.inRange 1");
        EXPECT_EQ(ticksToRefresh(400), 7) << (open ? "open" : "closed");
    }
}

// Another access point of the same network takes over: the refresh is pulled to 50 (290)
// ticks when it lies further away, so it comes eleven ticks later; one nearer stays.
TEST_F(PollRulesTest, AnotherAccessPointTakingOverIsRefreshedAtTheNearerOfElevenTicksAndTheRegularOne) {
    lab().ctl("ap add");
    lab().ctl("world set ap.2.ssid 3a0b07 ap.2.key a0b07");  // the same network: its name and key
    const struct {
        bool open;
        int counter;  // at the tick that sees the other access point
        int ticks;    // up to the refresh that finds it, that tick included
    } cases[] = {
        {false, 100, 12}, {false, 289, 12}, {false, 291, 11}, {false, 0, 1},
        {true, 10, 12},   {true, 49, 12},   {true, 51, 11},   {true, 0, 1},
    };
    int serving = 1;
    for (const auto& c : cases) {
        if (c.open && !state().fastRefresh) openFromTray();
        const int other = 3 - serving;
        lab().ctl("world set ap." + std::to_string(serving) + ".inRange 0 ap." + std::to_string(other) +
                  ".inRange 1");
        const std::string before = state().stationId;
        state().tickCounter = c.counter;
        int n = 0;
        while (n < 20 && state().stationId == before) {
            tick();
            ++n;
            ASSERT_LE(static_cast<int>(state().wirelessState), 2) << "the link never broke";
        }
        EXPECT_EQ(n, c.ticks) << (c.open ? "open, " : "closed, ") << c.counter;
        EXPECT_EQ(state().apAddressText, lab().address(other));
        serving = other;
    }
}

// A modem event on a tick whose search found nothing searches again at once.
TEST_F(PollRulesTest, AModemEventSearchesAgainForAnAccessPointNotFound) {
    ASSERT_TRUE(ulvo::test::awaitUdpListening(lab().syslogPort()));
    // The library has news until a status call reads it; the modem's first poll, right
    // after the logger starts, is news too. Ticks come once the news is there.
    const auto awaitNews = [] {
        int32_t port = 0;
        for (int i = 0; i < 600 && GetPortStatus(&port) != 1; ++i) std::this_thread::sleep_for(5ms);
    };
    awaitNews();
    tick();
    state().apFound = false;
    state().tickCounter = 10;
    tick(3);
    EXPECT_FALSE(state().apFound) << "no news, no search before the refresh";
    lab().ctl({"syslog", "send", "1", "<30>1 209 busy"});
    awaitNews();
    tick();
    EXPECT_TRUE(state().apFound);
}

TEST_F(PollRulesTest, TheAddressAndCollapseTimersActOnlyOnTheExpandedPanel) {
    const std::string own = state().ownAddressText;
    ASSERT_FALSE(own.empty());
    const struct {
        bool shown, collapsed;
        bool acts;
    } cases[] = {{false, false, false}, {false, true, false}, {true, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        state().panelShown = c.shown;
        state().collapsed = c.collapsed;
        state().ownAddressText = "stale";
        window.layouts.clear();
        panel->timerFired(PanelTimer::kAddress);
        EXPECT_EQ(state().ownAddressText, c.acts ? own : "stale") << c.shown << c.collapsed;
        panel->timerFired(PanelTimer::kCollapse);
        EXPECT_EQ(state().collapsed, c.collapsed || c.acts) << c.shown << c.collapsed;
        EXPECT_EQ(window.layouts, c.acts ? std::vector<int>{2} : std::vector<int>{}) << c.shown << c.collapsed;
    }
    desktop.startTimer(PanelTimer::kCollapse, 300000);
    panel->destroy();
    EXPECT_TRUE(desktop.timers.empty()) << "the timers end with the panel";
}

TEST_F(PollRulesTest, OpeningTheExpandedPanelFromTheTrayStartsItsCollapse) {
    state().collapsed = false;
    panel->trayMessage(TrayIconId::kModem, wlumora::TrayEvent::kDoubleClick);
    EXPECT_EQ(window.layouts, std::vector<int>{0});
    EXPECT_EQ(desktop.timers.at(PanelTimer::kCollapse), 300000);
    EXPECT_EQ(state().arrowCursorCount, 1);
}

// The tray icon and its tip for each link state the card reports.
TEST_F(PollRulesTest, TheTrayIconAndTipFollowThePortAndTheQuality) {
    const struct {
        const char* world;
        WirelessState state;
        int icon;
        const char* tip;
    } cases[] = {
        {"card.port 4 card.quality 25", WirelessState::kGood, 135, "Good"},
        {"card.port 4 card.quality 15", WirelessState::kAcceptable, 134, "Acceptable"},
        {"card.port 4 card.quality 2", WirelessState::kPoor, 133, "Poor"},
        {"card.port 4 card.quality 1", WirelessState::kOutOfRange, 136, "Out of Range"},
        {"card.port 3 card.quality 25", WirelessState::kPeerToPeer, 215, "Peer to Peer"},
        {"card.port 4 card.quality 24", WirelessState::kAcceptable, 134, "Acceptable"},
        {"card.port 1 card.quality 25", WirelessState::kOutOfRange, 136, "Out of Range"},
        {"card.port 4 card.quality 14", WirelessState::kPoor, 133, "Poor"},
        // A card that searches reports no quality.
        {"card.port 5 card.quality 25", WirelessState::kOutOfRange, 136, "Out of Range"},
        {"card.port 2 card.quality 25", WirelessState::kOutOfRange, 136, "Out of Range"},
        {"card.port 4 card.quality 25", WirelessState::kGood, 135, "Good"},
        {"card.port 6 card.quality 25", WirelessState::kOutOfRange, 136, "Out of Range"},  // named by no state
        {"card.port 4 card.quality 25", WirelessState::kGood, 135, "Good"},
        {"card.port 0 card.quality 25", WirelessState::kOutOfRange, 136, "Out of Range"},
        {"card.port 3 card.quality 1", WirelessState::kPeerToPeer, 215, "Peer to Peer"},
        {"card.present 0", WirelessState::kNoCard, 137, "No Card"},
    };
    for (const auto& c : cases) {
        lab().ctl(std::string("world set card.present 1 ") + c.world);
        tick();
        EXPECT_EQ(state().wirelessState, c.state) << c.world;
        EXPECT_EQ(desktop.icon(TrayIconId::kMain).icon, c.icon) << c.world;
        EXPECT_EQ(desktop.icon(TrayIconId::kMain).tip, c.tip) << c.world;
    }
}

// The centre label: the selected profile's nickname while it names a network, else the
// network the card is on; nothing while the card has no link and no profile is selected.
TEST_F(PollRulesTest, TheCentreLabelNamesTheProfileOrTheNetwork) {
    storeProfiles();
    // The number the card's class key holds, without pushing that profile to the card.
    const auto selectStored = [](uint32_t n) {
        namespace reg = ulvo::plat::reg;
        reg::Key key = nullptr;
        ASSERT_EQ(reg::openKey(reg::kLocalMachine, ulvo::test::cardClassKeyPath(true), reg::kAllAccess, &key), 0);
        ASSERT_EQ(reg::writeDword(key, "ConfigType", n), 0);
        reg::closeKey(key);
    };
    const struct {
        const char* windows;
        int selected;     // 0: none
        const char* world;
        const char* label;
        int current;
    } cases[] = {
        {"2000", 2, "card.port 4", "Office", 2},
        {"2000", 3, "card.port 4", "3a0b07", -1},  // profile 3 names no network
        {"2000", 0, "card.port 4", "3a0b07", -1},
        {"xp", 2, "card.port 4", "3a0b07", -1},    // profiles are the system's
        {"2000", 0, "card.port 1", "", -1},
        {"2000", 2, "card.port 1", "Office", 2},
    };
    for (const auto& c : cases) {
        ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
        ASSERT_TRUE(ulvo::plat::factsForWindows(c.windows, &facts));
        ulvo::plat::writeMachineFacts(facts);
        selectStored(c.selected);
        lab().ctl(std::string("world set ") + c.world);
        tick();
        panel->fullRefresh();
        tick();
        EXPECT_EQ(state().networkLabel, c.label) << c.windows << " " << c.selected << " " << c.world;
        EXPECT_EQ(state().currentProfile, c.current) << c.windows << " " << c.selected << " " << c.world;
    }
}

// What the details lose with the link: the access point's values always, the station list
// unless the card went peer to peer, the rate and channel when the card is not linked, the
// encryption and the own address only with the card. The access point is searched for
// again, also when the tick that lost the link was a full refresh's and found it first.
TEST_F(PollRulesTest, ALostLinkClearsWhatNoLongerHolds) {
    const struct {
        const char* world;
        bool stations, rate, encryption;
        bool onARefreshTick = false;
    } cases[] = {
        {"card.port 4 card.quality 1", false, true, true},  // no quality: out of range, still linked
        {"card.port 4 card.quality 1", false, true, true, true},
        {"card.port 1", false, false, true},
        {"card.port 2", false, false, true},
        {"card.port 3", true, true, true},
        {"card.present 0", false, false, false},
    };
    for (const auto& c : cases) {
        lab().ctl("world set card.present 1 card.port auto card.quality auto");
        tick();                   // the link is back
        state().tickCounter = 0;  // and found again at once
        tick();
        ASSERT_TRUE(state().apFound) << c.world;
        ASSERT_TRUE(state().modemPresent) << c.world;
        state().stationCount = 3;
        const int32_t rate = state().txRate, channel = state().currentChannel, encryption = state().encryptionState;
        const std::string own = state().ownAddressText;
        ASSERT_NE(rate, 0);
        ASSERT_NE(channel, 0);
        ASSERT_NE(encryption, -1);
        ASSERT_FALSE(own.empty());
        lab().ctl(std::string("world set ") + c.world);
        if (c.onARefreshTick) state().tickCounter = 0;
        tick();
        EXPECT_FALSE(state().apFound) << c.world;
        EXPECT_EQ(state().apAddressText, "") << c.world;
        EXPECT_EQ(state().wanAddressText, "") << c.world;
        EXPECT_FALSE(state().modemPresent) << c.world;
        EXPECT_FALSE(desktop.iconShown(TrayIconId::kModem)) << c.world;
        EXPECT_EQ(state().stationCount, c.stations ? 3 : 0) << c.world;
        EXPECT_EQ(state().txRate != 0, c.rate) << c.world;
        EXPECT_EQ(state().currentChannel != 0, c.rate) << c.world;
        EXPECT_EQ(state().encryptionState, c.encryption ? encryption : -1) << c.world;
        EXPECT_EQ(state().ownAddressText, c.encryption ? own : "") << c.world;
    }
}

// The PPPoE link as each refresh's PPP status question finds it.
// A full refresh forgets what the last one found before it asks again. With the card peer
// to peer there is no access point to ask, so nothing of the last one's stays; with the
// modem found again, its logger starts afresh and the last connection's values go.
TEST_F(PollRulesTest, AFullRefreshStartsFromNothing) {
    wlumora::PanelState& s = state();
    s.dialledNumberText = "5550199";
    s.connectSpeed = 28800;
    s.dialState = DialState::kConnected;
    s.connectTime = 1234567;
    s.trafficIn = 111;
    s.trafficOut = 222;
    s.peerAddressText = "203.0.113.5";
    s.connectRequested = true;
    panel->fullRefresh();
    EXPECT_TRUE(s.modemPresent);
    EXPECT_EQ(s.dialledNumberText, "");
    EXPECT_EQ(s.connectSpeed, 0u);
    EXPECT_EQ(s.dialState, DialState::kIdle);
    EXPECT_EQ(s.connectTime, 0);
    EXPECT_EQ(s.trafficIn, 0u);
    EXPECT_EQ(s.trafficOut, 0u);
    EXPECT_EQ(s.peerAddressText, "");
    EXPECT_FALSE(s.connectRequested);

    lab().ctl("world set card.peerToPeer 1");
    tick();
    s.stationId = "0badc0";
    s.wanAddressText = "198.51.100.7";
    s.apAddressText = "198.51.100.9";
    s.currentIsp = 2;
    s.connectedIspName = "kept";
    s.connectOctetsIn = 1234;
    s.connectOctetsOut = 5678;
    s.pppoeState = 3;
    s.modemPresent = true;
    s.connectRequested = true;
    panel->fullRefresh();
    EXPECT_EQ(s.stationId, "");
    EXPECT_EQ(s.wanAddressText, "");
    EXPECT_EQ(s.apAddressText, "");
    EXPECT_EQ(s.currentIsp, -1);
    EXPECT_EQ(s.connectedIspName, "kept") << "the name goes with the modem's events";
    EXPECT_EQ(s.connectOctetsIn, 0u);
    EXPECT_EQ(s.connectOctetsOut, 0u);
    EXPECT_EQ(s.pppoeState, -1);
    EXPECT_FALSE(s.modemPresent);
    EXPECT_FALSE(s.connectRequested);
}

class PppoeRulesTest : public PanelLabTest {
protected:
    void SetUp() override {
        PanelLabTest::SetUp();
        lab().ctl("world set ap.1.mode 5");
        lab().ctl("ap set 1 modem.present=0");
        createPanel();
        ASSERT_FALSE(state().modemPresent);
        ASSERT_NE(state().pppoeState, -1);
        state().sendTarget = 1;  // a send under way: no station scan at the refreshes
    }

    // The access point's PPP status answer: a PPPoE link in the given state; 0: no answer.
    void answer(int pppState) {
        lab().ctl("mgmt fault-clear 1");
        if (pppState == 0) {
            lab().ctl("mgmt fault 1 silence");
        } else {
            char hex[64];
            std::snprintf(hex, sizeof hex, "0802" "00030311%02x" "0003031402", pppState);
            lab().ctl({"mgmt", "fault", "1", "ppp", hex});
        }
    }
};

// The full refresh's search takes the PPP state the access point answers as it stands.
TEST_F(PppoeRulesTest, TheFullRefreshTakesThePppStateAsAnswered) {
    for (int answered : {1, 2, 3, 5, 6}) {
        answer(answered);
        panel->fullRefresh();
        EXPECT_EQ(state().pppoeState, answered);
    }
}

TEST_F(PppoeRulesTest, AFailedLoginStaysWhileTheLinkIsDownAndAFailedQuestionGivesUnknown) {
    const struct {
        int before, answered, after;
    } cases[] = {
        {6, 1, 6}, {6, 5, 6}, {6, 2, 2}, {6, 6, 6}, {6, 3, 3}, {6, 4, 4}, {4, 1, 1}, {3, 5, 5}, {2, 0, 0}, {1, 0, 0},
    };
    for (const auto& c : cases) {
        answer(c.answered);
        state().pppoeState = c.before;
        state().tickCounter = 0;
        tick();
        EXPECT_EQ(state().pppoeState, c.after) << c.before << " answered " << c.answered;
    }
    // A refresh that finds a PPPoE link where none was follows it from then on.
    answer(2);
    PPPoELoggingThreadStop();
    state().pppoeState = -1;
    state().tickCounter = 0;
    tick();
    EXPECT_EQ(state().pppoeState, 2);
    lab().ctl("mgmt fault-clear 1");
    lab().ctl("pppoe 1 up");
    EXPECT_TRUE(tickUntil([&] { return state().pppoeState == 4; }));
}

}  // namespace
