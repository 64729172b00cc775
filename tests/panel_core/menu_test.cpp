// The tray menus with their profile and ISP items, the tray clicks, the commands, and the
// panel's end while a dialog is up.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/machine.h"
#include "tests/panel_core/panel_fixture.h"
#include "tests/panel_core/panel_parts.h"
#include "tests/support/case_names.h"

namespace {

using namespace paneltest;
using wlumora::MenuItem;

// Flattens a menu into the rows it shows, a separator becoming "-", so a whole menu is checked
// with one comparison; texts keep the menu's doubled ampersands, as "B&B" reads "B&&B".
std::vector<std::string> texts(const std::vector<MenuItem>& items) {
    std::vector<std::string> out;
    for (const MenuItem& item : items) out.push_back(item.separator() ? "-" : item.text);
    return out;
}

// The rows that end the wireless menu in every rights case; the profile rows and their separator
// come before them only when a case expects profiles.
const std::vector<std::string> kFixedRows = {"Vendelo Setup", "Help", "Version", "Exit"};

class MenuTest : public PanelLabTest {
protected:
    // The recording window and the fake ISP parts are handed over before any test calls create, so
    // every call the panel makes from its creation on is recorded.
    void SetUp() override {
        PanelLabTest::SetUp();
        panel = std::make_unique<Panel>(strings, desktop);
        panel->setWindowParts(&window);
        panel->setIspParts(&isp);
    }
    // destroy runs before reset, and only then is the holder count checked: every ISP list holder
    // the fake counted must be released by the panel's end.
    void TearDown() override {
        if (panel) panel->destroy();
        panel.reset();
        EXPECT_EQ(isp.alive, 0) << "a list holder outlived the panel";
        PanelLabTest::TearDown();
    }

    RecordingWindow window;
    FakeIsp isp;
    // A share part whose disk check always fails, so that each station-list refresh raises the
    // low-space message.
    struct LowSpace : wlumora::ShareParts {
        bool checkDiskSpace() override { return false; }
    } lowSpace;
};

// windows is the name given to factsForWindows, administrator sets whether the local machine is
// writable, and profiles says whether the eight stored profiles are expected in the menu.
struct RightsCase {
    const char* windows;
    bool administrator;
    bool profiles;
};

// The user's rights are asked once per process, so each case runs in a process of its own.
class WirelessMenuTest : public ulvo::test::LabTest, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(WirelessMenuTest, ProfilesAreOfferedOnlyToAnAdministratorBeforeXp) {
    // The outer run only starts the child and checks its result; the machine facts are written in
    // the child alone.
    if (!ulvo::test::inOwnProcess()) {
        EXPECT_TRUE(ulvo::test::runInOwnProcess());
        return;
    }
    const RightsCase& c = GetParam();
    startLab({.windows = "2000"});
    storeProfiles();
    ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
    ASSERT_TRUE(ulvo::plat::factsForWindows(c.windows, &facts));
    facts.localMachineWritable = c.administrator;
    ulvo::plat::writeMachineFacts(facts);
    const ulvo::ui::StringTable strings = panelTable();
    RecordingDesktop desktop;
    Panel panel(strings, desktop);
    panel.create();
    panel.awaitRefresh();
    const std::vector<MenuItem> items = panel.wirelessMenu();
    std::vector<std::string> expected;
    // Rows are numbered from 1 with the names as the menu shows them; the second row is the
    // checked one and the eighth carries command 118.
    if (c.profiles) {
        expected = {"1. Home && Co", "2. Office", "3. ", "4. Caf\xc3\xa9", "5. Lab", "6. A&&&&B", "7. Seven",
                    "8. Eight", "-"};
        EXPECT_TRUE(items[1].checked);
        EXPECT_FALSE(items[0].checked);
        EXPECT_EQ(items[7].command, 118);
    }
    expected.insert(expected.end(), kFixedRows.begin(), kFixedRows.end());
    EXPECT_EQ(texts(items), expected);
    panel.destroy();
    endPanelLeftovers();
}

// Of the four cases only Windows 2000 with an administrator gets profiles; each case is named from
// both fields, as "Windows2000Administrator".
INSTANTIATE_TEST_SUITE_P(Rights, WirelessMenuTest,
                         ::testing::Values(RightsCase{"2000", true, true}, RightsCase{"2000", false, false},
                                           RightsCase{"xp", true, false}, RightsCase{"xp", false, false}),
                         ulvo::test::namedBy([](const RightsCase& c) {
                             return "Windows" + std::string(c.windows) + (c.administrator ? "Administrator" : "User");
                         }));

// The stored entries are numbered, then one empty numbered row is offered for a new entry; the
// holder made to read the names is released before modemMenu returns, so ispList stays null.
TEST_F(MenuTest, TheModemMenuOffersTheStoredEntriesAndTheFirstFreeOne) {
    panel->create();
    panel->awaitRefresh();
    isp.names = {"Alpha", "B&B", "Gamma"};
    panel->state().currentIsp = 1;
    std::vector<MenuItem> items = panel->modemMenu();
    EXPECT_EQ(texts(items), (std::vector<std::string>{"1. Alpha", "2. B&&B", "3. Gamma", "4. ", "-", "To Disconnect",
                                                     "To Connect", "Vendelo Setup", "Help", "Version", "Exit"}));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(items[i].enabled) << i;
    EXPECT_TRUE(items[1].checked);
    EXPECT_FALSE(items[5].enabled) << "nothing to hang up";
    EXPECT_TRUE(items[6].enabled);
    EXPECT_EQ(isp.alive, 0) << "the holder made for the menu is gone";
    EXPECT_EQ(panel->state().ispList, nullptr);

    // With one stored entry the second row is the first free one and the third is greyed; dialling
    // enables To Disconnect and greys To Connect.
    isp.names = {"Alpha"};
    panel->state().dialState = DialState::kDialling;
    items = panel->modemMenu();
    EXPECT_TRUE(items[1].enabled);
    EXPECT_FALSE(items[2].enabled) << "only the first free entry";
    EXPECT_TRUE(items[5].enabled);
    EXPECT_FALSE(items[6].enabled);
}

TEST_F(MenuTest, AnIspEntryFromTheMenuRunsItsDialogAndLeavesNothingOpen) {
    panel->create();
    panel->awaitRefresh();
    isp.names = {"Alpha"};
    // 1 means the dialog ran; afterwards the dialog mark is cleared and the holder is gone.
    EXPECT_EQ(panel->openIspFromMenu(212), 1);
    ASSERT_NE(isp.last, nullptr);
    EXPECT_EQ(isp.alive, 0);
    EXPECT_FALSE(panel->state().ispDialogOpen);

    // A dialog that cannot run does not keep the menu's entries greyed.
    isp.duringDialog = [] { return -1; };
    EXPECT_EQ(panel->openIspFromMenu(211), 0);
    EXPECT_FALSE(panel->state().ispDialogOpen);
    EXPECT_EQ(isp.alive, 0);
    EXPECT_TRUE(panel->modemMenu()[0].enabled);
}

// The panel window reaches the ISP list window through the core: one window at a time,
// and it is focused, hidden and shown only while it is open.
TEST_F(MenuTest, TheIspListWindowOpensOnceAndIsReachedOnlyWhileOpen) {
    panel->create();
    panel->awaitRefresh();
    wlumora::PanelState& s = panel->state();
    panel->focusIspList();
    panel->hideIspList();
    panel->showIspList();
    EXPECT_TRUE(isp.windowCalls.empty()) << "no window to reach";

    // A failed open is still passed to the ISP parts, which is why "open 412,560" is recorded
    // twice; once the window is open, the open at 0,0 is not passed on.
    isp.windowOpens = false;
    panel->openIspList(412, 560);
    EXPECT_FALSE(s.ispListOpen) << "a window that could not be made is not open";
    isp.windowOpens = true;
    panel->openIspList(412, 560);
    EXPECT_TRUE(s.ispListOpen);
    panel->openIspList(0, 0);
    panel->focusIspList();
    panel->hideIspList();
    panel->showIspList();
    EXPECT_EQ(isp.windowCalls, (std::vector<std::string>{"open 412,560", "open 412,560", "focus", "hide", "show"}));

    // After destroy, neither openIspList nor focusIspList reaches the ISP parts, so the count
    // stays at five.
    panel->destroy();
    panel->openIspList(1, 1);
    panel->focusIspList();
    EXPECT_EQ(isp.windowCalls.size(), 5u) << "nothing after the panel's end";
}

TEST_F(MenuTest, ExitWhileADialogIsUpEndsItAndTouchesNothingAfterwards) {
    panel->create();
    panel->awaitRefresh();
    // The quit callback destroys the panel, so Exit issued inside the About dialog must close the
    // dialog first and leave nothing that later calls can touch.
    desktop.onQuit = [&] { panel->destroy(); };
    window.duringAbout = [&] { panel->command(wlumora::kCmdExit); };
    panel->command(wlumora::kCmdVersion);
    EXPECT_EQ(window.aboutAddresses, (std::vector<std::string>{lab().address(1)}));
    EXPECT_EQ(window.closes, 1) << "the dialogs were ended first";
    EXPECT_TRUE(panel->destroyed());
    EXPECT_FALSE(desktop.iconShown(TrayIconId::kMain));
    EXPECT_FALSE(desktop.iconShown(TrayIconId::kModem));
    const size_t calls = desktop.calls.size();
    // A tick, a command and a tray click after the end must add no desktop call and no layout.
    panel->pollTick();
    panel->command(wlumora::kCmdConnect);
    panel->trayMessage(TrayIconId::kMain, wlumora::TrayEvent::kDoubleClick);
    EXPECT_EQ(desktop.calls.size(), calls);
    EXPECT_TRUE(window.layouts.empty());
}

TEST_F(MenuTest, ExitWhileTheMenusIspDialogIsUpEndsTheDialog) {
    panel->create();
    panel->awaitRefresh();
    desktop.onQuit = [&] { panel->destroy(); };
    // The Exit arrives while the ISP dialog is still running; its end is recorded as 0.
    isp.duringDialog = [&] {
        panel->command(wlumora::kCmdExit);
        return 0;  // ended from outside
    };
    EXPECT_EQ(panel->openIspFromMenu(211), 0);
    ASSERT_NE(isp.last, nullptr);
    EXPECT_EQ(isp.last->endedWith, (std::vector<int>{0}));
    // The holder is released only by the panel's destruction in TearDown, whose check expects 0.
    EXPECT_EQ(isp.alive, 1) << "the holder whose dialog was running stays until the panel goes";
}

TEST_F(MenuTest, TrayClicksOpenThePanelAndRunTheChosenCommand) {
    panel->create();
    panel->awaitRefresh();
    // A double click on the modem icon shows the panel collapsed and fast-refreshing; a later
    // double click on the main icon only brings the window to the front.
    panel->trayMessage(TrayIconId::kModem, wlumora::TrayEvent::kDoubleClick);
    EXPECT_TRUE(panel->state().panelShown);
    EXPECT_TRUE(panel->state().fastRefresh);
    EXPECT_EQ(window.layouts, (std::vector<int>{0}));
    EXPECT_EQ(desktop.timers.count(PanelTimer::kCollapse), 0u) << "the panel opens collapsed";
    panel->trayMessage(TrayIconId::kMain, wlumora::TrayEvent::kDoubleClick);
    EXPECT_EQ(window.fronts, 1);

    std::vector<std::string> shown;
    // The runner returns the chosen command; Help from the main icon opens its help page, and 0
    // for any other icon runs nothing.
    panel->setMenuRunner([&](TrayIconId id, const std::vector<MenuItem>& items) {
        shown = texts(items);
        return id == TrayIconId::kMain ? static_cast<int>(wlumora::kCmdHelp) : 0;
    });
    panel->trayMessage(TrayIconId::kMain, wlumora::TrayEvent::kRightButtonUp);
    EXPECT_EQ(shown.back(), "Exit");
    EXPECT_EQ(desktop.helpPages, (std::vector<std::string>{"T020LMRA.html"}));
}

TEST_F(MenuTest, TheNetworkConnectionsCommandSaysSoWhenNoneIsSetUp) {
    panel->create();
    panel->awaitRefresh();
    panel->openNetworkConnections();
    // Without a configured network command a message is shown; both calls count as starts, but
    // only the first shows it.
    EXPECT_EQ(desktop.messages, (std::vector<std::pair<int, int>>{{62001, 61204}}));
    desktop.networkCommandConfigured = true;
    panel->openNetworkConnections();
    EXPECT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.networkStarts, 2);
}

TEST_F(MenuTest, ATickNeverReentersAndItsMessageWaitsUntilItEnds) {
    panel->setShareParts(&lowSpace);
    panel->create();
    panel->awaitRefresh();
    // Low space already raises one message during the creation's own station list, which is
    // cleared before the tick.
    ASSERT_EQ(desktop.messages.size(), 1u) << "the creation's own station list";
    desktop.messages.clear();
    panel->state().panelShown = true;
    int nested = 0;
    // The first repaint re-enters pollTick once; the panel must drop that nested tick, leaving the
    // counter at 1 and one repaint.
    window.duringRepaint = [&] {
        if (nested++ == 0) panel->pollTick();  // as an event loop inside the tick would
    };
    bool busyWhenShown = true;
    // Records whether the tick was still marked busy when the message box was shown.
    desktop.onMessage = [&](int) { busyWhenShown = panel->state().pollBusy; };
    panel->state().tickCounter = 0;  // a refresh tick: the station list and its space check
    tick();
    EXPECT_EQ(panel->state().tickCounter, 1) << "one tick ran, the nested one was dropped";
    EXPECT_EQ(window.repaints, 1);
    EXPECT_EQ(desktop.messages, (std::vector<std::pair<int, int>>{{61283, 61204}}));
    EXPECT_FALSE(busyWhenShown) << "the box came after the tick";
}

TEST_F(MenuTest, TheConsoleLeavingStopsThePollAndItsReturnRefreshes) {
    panel->create();
    panel->awaitRefresh();
    // Losing the console stops every timer; its return starts a refresh whose repaint waits until
    // the refresh is done, after which three timers run again.
    panel->sessionChange(wlumora::SessionChange::kConsoleDisconnect);
    EXPECT_TRUE(desktop.timers.empty());
    panel->state().apFound = false;
    const int repaintsBefore = window.plainRepaints;
    panel->sessionChange(wlumora::SessionChange::kConsoleConnect);
    EXPECT_EQ(window.plainRepaints, repaintsBefore) << "the repaint comes after the refresh";
    panel->awaitRefresh();
    EXPECT_TRUE(panel->state().apFound);
    EXPECT_EQ(desktop.timers.size(), 3u);
    EXPECT_EQ(window.plainRepaints, repaintsBefore + 1);
}

// The cut counts characters, not bytes: 70 three-byte characters end as 63, that is 189 bytes, and
// tips of 4 or exactly 63 characters stay whole.
TEST(TrayTipTest, ALongTipIsCutToSixtyThreeCharacters) {
    const std::string ascii(80, 'x');
    std::string japanese;
    for (int i = 0; i < 70; ++i) japanese += "\xe5\x9c\x8f";  // one three-byte character
    const struct {
        std::string text;
        size_t bytes;
    } cases[] = {{ascii, 63}, {japanese, 63 * 3}, {"Good", 4}, {std::string(63, 'y'), 63}};
    for (const auto& c : cases) EXPECT_EQ(wlumora::trayTip(c.text).size(), c.bytes);
}

TEST_F(MenuTest, TheTrayIconGetsTheCutTip) {
    // A table holding only string 61245, seventy characters long; with no card present the main
    // icon's tip comes from it and is cut to 63.
    auto table = ulvo::ui::StringTable::parse("61245\t" + std::string(70, 'n') + "\tx\n", ulvo::ui::Language::kEnglish);
    ASSERT_TRUE(table);
    lab().ctl("world set card.present 0");
    RecordingDesktop own;
    Panel cut(*table, own);
    cut.create();
    cut.awaitRefresh();
    EXPECT_EQ(own.icon(TrayIconId::kMain).tip, std::string(63, 'n'));
    cut.destroy();
}

}  // namespace
