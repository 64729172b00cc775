// The modem as the tray and the menus show it: the tip of every modem event, the ISP entry
// in use after each event and button, and which menu items are enabled and checked.
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "tests/panel_core/panel_fixture.h"
#include "tests/panel_core/panel_parts.h"

namespace {

using namespace paneltest;
using wlumora::MenuItem;

// The panel's table with every text replaced by its own number, so that a tip shows which
// string it is, also where two strings read alike.
ulvo::ui::StringTable numberedTable() {
    std::istringstream in(panelTableText());
    std::string line, numbered;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || line[0] == '#') continue;
        const std::string number = line.substr(0, tab);
        numbered += number + "\t" + number + "\t" + number + "\n";
    }
    std::string error;
    auto table = ulvo::ui::StringTable::parse(numbered, ulvo::ui::Language::kEnglish, &error);
    EXPECT_TRUE(table) << error;
    return table ? *table : ulvo::ui::StringTable{};
}

std::vector<bool> enabledOf(const std::vector<MenuItem>& items, size_t from, size_t count) {
    std::vector<bool> out;
    for (size_t i = from; i < from + count; ++i) out.push_back(items[i].enabled);
    return out;
}

std::vector<bool> checkedOf(const std::vector<MenuItem>& items, size_t from, size_t count) {
    std::vector<bool> out;
    for (size_t i = from; i < from + count; ++i) out.push_back(items[i].checked);
    return out;
}

const MenuItem& itemOf(const std::vector<MenuItem>& items, int command) {
    for (const MenuItem& item : items) {
        if (item.command == command) return item;
    }
    static const MenuItem none{-1, "missing"};
    return none;
}

class ModemRulesTest : public PanelLabTest {
protected:
    void SetUp() override {
        PanelLabTest::SetUp();
        strings = numberedTable();
        createPanel();
        panel->setWindowParts(&window);
        panel->setIspParts(&isp);
        ASSERT_TRUE(state().modemPresent);
        ASSERT_TRUE(ulvo::test::awaitUdpListening(lab().syslogPort()));
    }

    // The access point's syslog reports code; returns once the library holds it, so that the
    // next tick is the one that takes it.
    void event(int code) {
        lab().ctl({"syslog", "send", "1", "<30>1 " + std::to_string(code) + " event"});
        for (int i = 0; i < 400; ++i) {
            ModemLogStatus record{};
            if (ModemLoggingStatus(&record) == 0 && record.eventCode == code) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "event " << code << " never arrived";
    }

    std::string modemTip() { return desktop.icon(TrayIconId::kModem).tip; }
    std::string labModem(const std::string& key) {
        const std::string shown = "\n" + lab().ctl("modem show 1");
        const size_t at = shown.find("\n" + key + "=");
        if (at == std::string::npos) return {};
        const size_t from = at + key.size() + 2;
        return shown.substr(from, shown.find('\n', from) - from);
    }

    // Where the ISP list is while an entry is in use: none made, the menu's holder, the list
    // window; and what becomes of the entry.
    enum List { kNone, kHolder, kWindow };
    struct Entry {
        int ispAfter;
        std::vector<int> stored;  // the list window's entries marked stored again
        int redisplays;
        std::vector<int> inUse;   // what the list is told of the entry in use
        const char* nameAfter;
    };

    void useEntry(FakeIspList& list, List where, int entry) {
        list.window = where == kWindow;
        state().ispList = where == kNone ? nullptr : &list;
        state().ispListOpen = where == kWindow;
        state().currentIsp = entry;
        state().connectedIspName = "Isp";
    }

    void expectEntry(const FakeIspList& list, const Entry& e, const std::string& row) {
        EXPECT_EQ(state().currentIsp, e.ispAfter) << row;
        EXPECT_EQ(state().connectedIspName, e.nameAfter) << row;
        EXPECT_EQ(list.stored, e.stored) << row;
        EXPECT_EQ(list.redisplays, e.redisplays) << row;
        EXPECT_EQ(list.inUse, e.inUse) << row;
        state().ispList = nullptr;
        state().ispListOpen = false;
    }

    RecordingWindow window;
    FakeIsp isp;
};

// Each error's tip shows for 60 ticks, then "Disconnected"; a new code starts again.
TEST_F(ModemRulesTest, EveryModemEventHasItsTip) {
    const struct {
        int code;
        const char* tip;
        int icon;
        int countdown;  // ticks the error has still to show
    } cases[] = {
        {205, "61259", 130, 59}, {208, "61260", 130, 59}, {209, "61261", 130, 59}, {210, "61267", 130, 59},
        {217, "61262", 130, 59}, {218, "61263", 130, 59}, {342, "61264", 130, 59}, {352, "61265", 130, 59},
        {207, "61258", 131, 0},  {205, "61259", 130, 59},
    };
    for (const auto& c : cases) {
        event(c.code);
        tick();
        EXPECT_EQ(modemTip(), c.tip) << c.code;
        EXPECT_EQ(state().errorCountdown, c.countdown) << c.code;
        EXPECT_EQ(desktop.icon(TrayIconId::kModem).icon, c.icon) << c.code;
        ASSERT_FALSE(window.ispButtonTips.empty());
        EXPECT_EQ(window.ispButtonTips.back(), c.tip) << "the ISP button's tip, " << c.code;
    }
    tick(58);
    EXPECT_EQ(modemTip(), "61259") << "the 59th tick after the event";
    tick();
    EXPECT_EQ(modemTip(), "61267") << "shown for sixty ticks";
    EXPECT_EQ(window.ispButtonTips.back(), "61267");

    // Connected: the time since the connection, renewed every tick. The clock is the host's
    // moved on by the ticks, so a slow run may add a second of its own.
    event(301);
    tick();
    EXPECT_EQ(state().dialState, DialState::kConnected);
    EXPECT_EQ(desktop.icon(TrayIconId::kModem).icon, 132);
    const auto seconds = [&] {
        const std::string tip = modemTip();
        EXPECT_EQ(tip.substr(0, 6), "00:00:") << tip;
        return std::atoi(tip.c_str() + 6);
    };
    const int first = seconds();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 3);
    tick(2);
    EXPECT_GE(seconds() - first, 2);
    EXPECT_LE(seconds() - first, 3);
    state().connectTime = 0;
    EXPECT_EQ(panel->modemTip(), "61207") << "a connection of unknown time";
}

// What an event does to the ISP entry in use: an error releases it (and marks it stored
// in the list window when a dial was under way); dialling and connected keep it.
TEST_F(ModemRulesTest, TheIspEntryInUseAfterEachModemEvent) {
    const struct {
        int code;
        List list;
        DialState dial;
        int isp;
        Entry after;
    } cases[] = {
        {342, kWindow, DialState::kDialling, 2, {-1, {2}, 1, {-1}, ""}},
        {208, kWindow, DialState::kIdle, 2, {-1, {}, 0, {-1}, ""}},
        {342, kWindow, DialState::kConnected, -1, {-1, {}, 0, {-1}, ""}},
        {209, kHolder, DialState::kDialling, 1, {-1, {}, 0, {-1}, ""}},
        {352, kNone, DialState::kConnected, 3, {-1, {}, 0, {}, ""}},
        {207, kWindow, DialState::kDialling, 2, {2, {}, 0, {}, "Isp"}},
        {301, kWindow, DialState::kDialling, 2, {2, {}, 0, {}, "Isp"}},
        {218, kWindow, DialState::kConnected, 0, {-1, {0}, 1, {-1}, ""}},
    };
    for (const auto& c : cases) {
        FakeIspList list({"A", "B", "C", "D"}, nullptr);
        useEntry(list, c.list, c.isp);
        state().dialState = c.dial;
        state().connectRequested = true;  // the dial state stays until the event
        event(c.code);
        tick();
        expectEntry(list, c.after, "event " + std::to_string(c.code));
    }
}

// The panel's disconnect button releases the entry in use, also while the modem is idle;
// the menu's To Disconnect leaves it, and both do nothing to a modem that is not there.
TEST_F(ModemRulesTest, TheIspEntryInUseAfterTheDisconnectButtonAndTheMenu) {
    const struct {
        bool button;  // else the menu's To Disconnect
        bool modem;
        List list;
        int isp;
        Entry after;
    } cases[] = {
        {true, true, kWindow, 2, {-1, {2}, 1, {-1}, ""}},
        {true, true, kWindow, -1, {-1, {}, 0, {}, "Isp"}},
        {true, true, kHolder, 1, {-1, {}, 0, {-1}, ""}},
        {true, true, kNone, 1, {-1, {}, 0, {}, ""}},
        {true, false, kWindow, 2, {2, {}, 0, {}, "Isp"}},
        {false, true, kWindow, 2, {2, {}, 0, {}, "Isp"}},
    };
    for (const auto& c : cases) {
        FakeIspList list({"A", "B", "C"}, nullptr);
        useEntry(list, c.list, c.isp);
        state().modemPresent = c.modem;
        state().modemBusy = true;
        state().connectRequested = true;
        state().tickCounter = 7;
        const size_t modifies = desktop.callsFor(TrayIconId::kModem, TrayOperation::kModify);
        if (c.button) {
            panel->disconnectButton();
        } else {
            panel->command(wlumora::kCmdDisconnect);
        }
        const std::string row = std::string(c.button ? "button" : "menu") + (c.modem ? "" : " without modem") +
                                " list " + std::to_string(c.list) + " isp " + std::to_string(c.isp);
        const bool buttonActs = c.button && c.modem;
        EXPECT_EQ(state().modemBusy, !buttonActs) << row;
        EXPECT_EQ(state().connectRequested, c.button && !c.modem) << row;
        EXPECT_EQ(state().tickCounter, buttonActs ? 50 : 7) << row;
        EXPECT_EQ(desktop.callsFor(TrayIconId::kModem, TrayOperation::kModify) - modifies, buttonActs ? 1u : 0u) << row;
        expectEntry(list, c.after, row);
        state().modemPresent = true;
    }
}

// To Connect and the connect button dial only an access point with a modem; the request
// keeps the modem busy until its first event, and each button repaints the panel.
TEST_F(ModemRulesTest, ConnectDialsOnlyAModemThatIsThereAndWaitsForItsFirstEvent) {
    ASSERT_EQ(labModem("state"), "idle");
    for (bool button : {true, false}) {
        state().modemPresent = false;
        state().tickCounter = 7;
        if (button) {
            panel->connectButton();
        } else {
            panel->command(wlumora::kCmdConnect);
        }
        EXPECT_FALSE(state().modemBusy) << button;
        EXPECT_FALSE(state().connectRequested) << button;
        EXPECT_EQ(state().tickCounter, 7) << button;
    }
    EXPECT_EQ(window.plainRepaints, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(labModem("state"), "idle") << "nothing was dialled";

    // With the logger held still, no event answers the request.
    state().modemPresent = true;
    ModemLoggingThreadStop();
    for (bool button : {true, false}) {
        state().modemBusy = false;
        state().connectRequested = false;
        const int repaints = window.plainRepaints;
        if (button) {
            panel->connectButton();
        } else {
            panel->command(wlumora::kCmdConnect);
        }
        EXPECT_EQ(window.plainRepaints - repaints, button ? 1 : 0) << button;
        tick();
        EXPECT_TRUE(state().modemBusy) << button;
        EXPECT_TRUE(state().connectRequested) << button;
        EXPECT_EQ(state().dialState, DialState::kIdle) << button;
    }
    EXPECT_TRUE(tickUntil([&] { return labModem("state") != "idle"; }, 50)) << "dialled";
    const int repaints = window.plainRepaints;
    panel->disconnectButton();
    EXPECT_EQ(window.plainRepaints - repaints, 1);
    tick();
    EXPECT_FALSE(state().modemBusy) << "no request waits";
}

TEST_F(ModemRulesTest, TheModemMenuEnablesAndChecksByTheStateOfTheDialAndTheList) {
    enum List { kHolder, kWindow, kWindowWithDialog };
    const struct {
        int entries;
        List list;
        bool menuDialog;  // the ISP dialog from the menu is up
        DialState dial;
        int isp;
        std::vector<bool> enabled, checked;
        bool disconnect, connect;
    } cases[] = {
        {0, kHolder, false, DialState::kIdle, -1, {1, 0, 0, 0}, {0, 0, 0, 0}, false, true},
        {2, kHolder, false, DialState::kDialling, 0, {1, 1, 1, 0}, {1, 0, 0, 0}, true, false},
        {3, kHolder, false, DialState::kConnected, 3, {1, 1, 1, 1}, {0, 0, 0, 1}, true, false},
        {4, kHolder, false, DialState::kIdle, 2, {1, 1, 1, 1}, {0, 0, 1, 0}, false, true},
        {4, kWindow, false, DialState::kIdle, 1, {1, 1, 1, 1}, {0, 1, 0, 0}, false, true},
        {4, kWindowWithDialog, false, DialState::kIdle, -1, {0, 0, 0, 0}, {0, 0, 0, 0}, false, true},
        {4, kWindow, true, DialState::kDialling, -1, {0, 0, 0, 0}, {0, 0, 0, 0}, true, false},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> names = {"A", "B", "C", "D"};
        isp.names.assign(names.begin(), names.begin() + c.entries);
        FakeIspList window(isp.names, nullptr);
        window.window = true;
        window.ownDialog = c.list == kWindowWithDialog;
        if (c.list != kHolder) {
            state().ispList = &window;
            state().ispListOpen = true;
        }
        state().ispDialogOpen = c.menuDialog;
        state().dialState = c.dial;
        state().currentIsp = c.isp;
        const std::vector<MenuItem> items = panel->modemMenu();
        const std::string row = std::to_string(c.entries) + " entries, list " + std::to_string(c.list) +
                                (c.menuDialog ? ", menu dialog" : "") + ", dial " + std::to_string(int(c.dial));
        ASSERT_GE(items.size(), 4u) << row;
        std::vector<bool> enabled(c.enabled.begin(), c.enabled.end());
        EXPECT_EQ(enabledOf(items, 0, 4), enabled) << row;
        std::vector<bool> checked(c.checked.begin(), c.checked.end());
        EXPECT_EQ(checkedOf(items, 0, 4), checked) << row;
        EXPECT_EQ(itemOf(items, wlumora::kCmdDisconnect).enabled, c.disconnect) << row;
        EXPECT_EQ(itemOf(items, wlumora::kCmdConnect).enabled, c.connect) << row;
        for (int fixed : {107, 102, 103, 104}) EXPECT_TRUE(itemOf(items, fixed).enabled) << row << " " << fixed;
        EXPECT_EQ(state().ispList, c.list == kHolder ? nullptr : &window) << row;
        state().ispList = nullptr;
        state().ispListOpen = false;
        state().ispDialogOpen = false;
    }
    EXPECT_EQ(isp.alive, 0) << "every holder made for the menu is gone";
}

TEST_F(ModemRulesTest, TheWirelessMenuGreysTheProfilesWhileOneIsBeingSwitchedOrEdited) {
    storeProfiles();
    const struct {
        bool switching, toolBoxOpen, toolBoxDialog;
        int current;
        bool enabled;
    } cases[] = {
        {false, false, false, 2, true}, {true, false, false, 5, false}, {false, true, true, 8, false},
        {false, true, false, 1, true},  {false, false, true, -1, true},
    };
    for (const auto& c : cases) {
        state().switchingProfile = c.switching;
        state().toolBoxOpen = c.toolBoxOpen;
        window.toolBoxDialog = c.toolBoxDialog;
        state().currentProfile = c.current;
        const std::vector<MenuItem> items = panel->wirelessMenu();
        ASSERT_GE(items.size(), 8u);
        std::vector<bool> checked(8, false);
        if (c.current > 0) checked[c.current - 1] = true;
        EXPECT_EQ(checkedOf(items, 0, 8), checked) << c.current;
        EXPECT_EQ(enabledOf(items, 0, 8), std::vector<bool>(8, c.enabled))
            << c.switching << c.toolBoxOpen << c.toolBoxDialog;
        for (int fixed : {107, 102, 103, 104}) EXPECT_TRUE(itemOf(items, fixed).enabled) << fixed;
    }
}

// An ISP entry chosen from the modem menu: its dialog runs over the list window or a holder
// made for it, and what it left open is closed after it, also when it never ran.
// A right click shows the clicked icon's own menu and runs what was chosen from it.
TEST_F(ModemRulesTest, ARightClickShowsTheIconsMenuAndRunsTheChosenCommand) {
    const struct {
        TrayIconId icon;
        int chosen;
        bool modemMenu;
        size_t helpPages;
    } cases[] = {
        {TrayIconId::kMain, 0, false, 0},
        {TrayIconId::kModem, 0, true, 0},
        {TrayIconId::kModem, wlumora::kCmdHelp, true, 1},
        {TrayIconId::kMain, wlumora::kCmdHelp, false, 2},
    };
    for (const auto& c : cases) {
        std::vector<TrayIconId> asked;
        bool offersConnect = false;
        panel->setMenuRunner([&](TrayIconId id, const std::vector<MenuItem>& items) {
            asked.push_back(id);
            offersConnect = itemOf(items, wlumora::kCmdConnect).command == wlumora::kCmdConnect;
            return c.chosen;
        });
        panel->trayMessage(c.icon, wlumora::TrayEvent::kRightButtonUp);
        EXPECT_EQ(asked, std::vector<TrayIconId>{c.icon});
        EXPECT_EQ(offersConnect, c.modemMenu);
        EXPECT_EQ(desktop.helpPages.size(), c.helpPages);
    }
    panel->trayMessage(TrayIconId::kMain, wlumora::TrayEvent::kOther);
    EXPECT_EQ(window.layouts, std::vector<int>{}) << "other clicks do nothing";
    EXPECT_FALSE(state().panelShown);
}

TEST_F(ModemRulesTest, AnIspEntryFromTheMenuOpensItsDialogAndClosesAfterIt) {
    const struct {
        bool window;
        int command;
        int result;  // of the dialog
        int returns;
        bool isNew;
    } cases[] = {
        {false, 211, 1, 1, false}, {false, 212, 2, 1, true}, {false, 213, 3, 0, true},
        {true, 214, 0, 1, false},  {true, 213, -1, 0, false}, {true, 212, 3, 0, false},
    };
    for (const auto& c : cases) {
        const std::string row = std::string(c.window ? "window " : "holder ") + std::to_string(c.command) + " result " +
                                std::to_string(c.result);
        isp.names = c.window ? std::vector<std::string>{"A", "B", "C", "D"} : std::vector<std::string>{"A"};
        FakeIspList listWindow(isp.names, nullptr);
        listWindow.window = true;
        listWindow.ownDialog = true;
        if (c.window) {
            state().ispList = &listWindow;
            state().ispListOpen = true;
        }
        // What the dialog's list holds while the dialog runs.
        struct {
            bool dialogOpen = false;
            int hover = 0, editing = -2, region = 0, loads = 0;
            std::vector<bool> menuEnabled;  // the ISP items of the modem menu opened meanwhile
            int holders = 0, loadsAfterMenu = 0, repaints = 0;
        } during;
        const auto runs = [&] {
            const FakeIspList& list = c.window ? listWindow : *isp.last;
            during = {state().ispDialogOpen, state().hoverCode, list.menuEditIndex, list.selectedRegion, list.loads};
            during.menuEnabled = enabledOf(panel->modemMenu(), 0, 4);
            during.holders = isp.alive;
            during.loadsAfterMenu = list.loads;
            during.repaints = window.plainRepaints;
            return c.result;
        };
        isp.duringDialog = runs;
        listWindow.duringDialog = runs;
        state().hoverCode = 12;
        const int fronts = window.fronts, repaints = window.plainRepaints;
        EXPECT_EQ(panel->openIspFromMenu(c.command), c.returns) << row;
        const int index = c.command - wlumora::kCmdIspBase;
        EXPECT_TRUE(during.dialogOpen) << row;
        EXPECT_EQ(during.hover, -1) << row;
        EXPECT_EQ(during.editing, index) << row;
        EXPECT_EQ(during.region, index + 7) << row;
        EXPECT_EQ(during.loads, 1) << row;
        EXPECT_EQ(during.menuEnabled, std::vector<bool>(4, false)) << row;
        EXPECT_EQ(during.holders, c.window ? 0 : 1) << row << ": the dialog's holder outlives the menu";
        EXPECT_FALSE(state().ispDialogOpen) << row;
        EXPECT_EQ(isp.alive, 0) << row << ": the holder is gone";
        if (c.window) {
            EXPECT_EQ(listWindow.dialogs, (std::vector<std::pair<bool, int>>{{c.isNew, index}})) << row;
            EXPECT_EQ(listWindow.menuEditIndex, -1) << row;
            EXPECT_EQ(listWindow.ownDialog, c.returns == 0) << row << ": the window's dialog mark is cleared after a run";
            EXPECT_EQ(listWindow.loads - during.loadsAfterMenu, c.returns) << row << ": read again after the dialog";
            EXPECT_EQ(state().ispList, &listWindow) << row;
        } else {
            EXPECT_EQ(state().ispList, nullptr) << row;
            EXPECT_FALSE(state().ispListTemporary) << row;
        }
        EXPECT_EQ(window.fronts - fronts, c.returns) << row << ": the panel takes the focus after a run";
        EXPECT_EQ(during.repaints - repaints, 1) << row << ": the panel is repainted as the dialog opens";
        EXPECT_EQ(window.plainRepaints - during.repaints, c.returns) << row << ": and after it has run";
        state().ispList = nullptr;
        state().ispListOpen = false;
    }
}

// The start-up takes the machine's language for the panel's font.
class PanelStartTest : public PanelLabTest {};

TEST_F(PanelStartTest, TheJapaneseFaceFollowsTheMachinesDefaultLocale) {
    for (uint32_t locale : {1041u, 1033u, 1042u}) {
        ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
        facts.defaultLocale = locale;
        ulvo::plat::writeMachineFacts(facts);
        Panel started(strings, desktop);
        EXPECT_EQ(started.state().japaneseUi, locale == 1041) << locale;
    }
}

// The operating-system class from the version the system reports.
TEST_F(PanelStartTest, TheOsIndexOfEachVersion) {
    const struct {
        uint32_t platform, major, minor;
        int index;
    } cases[] = {
        {1, 4, 0, 0},  {1, 4, 10, 1}, {1, 4, 90, 2}, {1, 4, 3, -1}, {1, 5, 0, -1}, {1, 3, 0, -1},
        {2, 3, 51, 3}, {2, 4, 0, 3},  {2, 5, 0, 4},  {2, 5, 1, 5},  {2, 5, 2, 6},  {2, 6, 0, 6},
        {2, 10, 0, 6}, {0, 4, 0, -1}, {3, 5, 1, -1},
    };
    for (const auto& c : cases) {
        ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
        facts.platformId = c.platform;
        facts.major = c.major;
        facts.minor = c.minor;
        ulvo::plat::writeMachineFacts(facts);
        EXPECT_EQ(Panel::osIndex(), c.index) << c.platform << " " << c.major << "." << c.minor;
    }
}

// The link's state, its rate and the tray icon are there at the creation, before any tick.
TEST_F(PanelStartTest, TheFirstLinkStateComesBeforeTheFirstTick) {
    const struct {
        const char* world;
        WirelessState state;
        bool rate;
        int icon;
    } cases[] = {
        {"card.port auto", WirelessState::kGood, true, 135},
        {"card.peerToPeer 1", WirelessState::kPeerToPeer, true, 215},
        {"card.port 1", WirelessState::kOutOfRange, false, 136},
        {"card.present 0", WirelessState::kNoCard, false, 137},
        // A status no state names: the quality decides, as for a link.
        {"card.port 6 card.quality 2", WirelessState::kPoor, true, 133},
        {"card.port 6 card.quality 25", WirelessState::kGood, true, 135},
        {"card.port 0", WirelessState::kOutOfRange, false, 136},
    };
    for (const auto& c : cases) {
        lab().ctl(std::string("world set card.present 1 card.peerToPeer 0 card.port auto card.quality auto ") +
                  c.world);
        RecordingDesktop own;
        Panel started(strings, own);
        started.create();
        EXPECT_FALSE(own.iconShown(TrayIconId::kMain)) << "the creation waited for the card: " << c.world;
        started.awaitLibraries();
        EXPECT_EQ(started.state().wirelessState, c.state) << c.world;
        EXPECT_EQ(started.state().txRate != 0, c.rate) << c.world;
        EXPECT_EQ(own.icon(TrayIconId::kMain).icon, c.icon) << c.world;
        started.destroy();
    }
}

// The link's state from the port status and the quality class: for a port status of 3, 4 or
// 5 the class decides (3 is peer to peer whatever it is), -1 is no card, any other status is
// out of range.
TEST(PanelStateTest, TheLinkStateFollowsThePortStatusAndTheQualityClass) {
    const struct {
        int32_t port;
        int32_t quality;
        WirelessState state;
    } cases[] = {
        {-1, 2, WirelessState::kNoCard},     {0, 2, WirelessState::kOutOfRange},
        {1, 3, WirelessState::kOutOfRange},  {2, 1, WirelessState::kOutOfRange},
        {3, -1, WirelessState::kPeerToPeer}, {3, 0, WirelessState::kPeerToPeer},
        {4, -1, WirelessState::kNoCard},     {4, 0, WirelessState::kOutOfRange},
        {4, 1, WirelessState::kPoor},        {5, 2, WirelessState::kAcceptable},
        {4, 3, WirelessState::kGood},        {6, 2, WirelessState::kOutOfRange},
        {7, 3, WirelessState::kOutOfRange},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wlumora::wirelessStateFor(c.port, c.quality), c.state) << c.port << " " << c.quality;
    }
}

// The panel state as the main window's construction leaves it.
TEST(PanelStateTest, StartsWithTheInitialValues) {
    const wlumora::PanelState s;
    for (const AccessPointProfile& profile : s.profiles) {
        EXPECT_EQ(profile.configName[0], '\0');
        EXPECT_EQ(profile.desiredSsid[0], '\0');
        EXPECT_EQ(profile.createIbss, 0);
        EXPECT_EQ(profile.ownChannel, 1);
    }
    EXPECT_EQ(s.currentProfile, -1);
    EXPECT_EQ(s.encryptionState, -1);
    EXPECT_EQ(s.currentIsp, -1);
    EXPECT_EQ(s.pppoeState, -1);
    EXPECT_EQ(s.tickCounter, 1);
    EXPECT_TRUE(s.collapsed);
    EXPECT_EQ(s.hoverCode, -1);
    EXPECT_EQ(s.pressedCode, -1);
    EXPECT_EQ(s.dialState, DialState::kIdle);
    EXPECT_EQ(s.wirelessState, WirelessState::kPoor);
}

}  // namespace
