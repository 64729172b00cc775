// WLumora's icons on the trays of today's desktops, driven as a user and the desktop drive
// them: a StatusNotifier tray (a watcher and host on a session bus of the test's own, as KDE
// Plasma's or GNOME's tray extension), IceWM's XEmbed tray, a tray that comes after the
// program and one that goes, and the small window that stands in where there is none.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/roads/desktop.h"
#include "tests/roads/places.h"
#include "tests/roads/road.h"
#include "tests/support/tray_host.h"

namespace {

using namespace std::chrono_literals;
using ulvo::test::TrayHost;
using ulvo::test::Window;
using namespace ulvo::test::places;

class TrayRoad : public ulvo::test::RoadTest {
protected:
    void SetUp() override { startLab({.windows = "2000"}); }

    // The labels of an item's menu, separators as "-".
    static std::vector<std::string> labels(const std::vector<TrayHost::MenuEntry>& menu) {
        std::vector<std::string> out;
        for (const TrayHost::MenuEntry& entry : menu) out.push_back(entry.separator ? "-" : entry.label);
        return out;
    }
    static bool enabled(const std::vector<TrayHost::MenuEntry>& menu, const std::string& label) {
        for (const TrayHost::MenuEntry& entry : menu) {
            if (entry.label == label) return entry.enabled;
        }
        ADD_FAILURE() << "no entry " << label;
        return false;
    }
};

// Each icon is an item of its own with its own id, title and tip; either one's activation
// (a single click) opens the panel; the menus are the panel's; Exit takes both away.
TEST_F(TrayRoad, OnAStatusNotifierTrayBothIconsOpenThePanelAndTheMenuEndsTheProgram) {
    TrayHost host(lab().folder());
    host.startWatcher();
    run(WLUMORA_PROGRAM);
    const std::vector<std::string> items = host.waitItems("both icons register with the watcher", 2);

    struct Expected {
        const char* id;
        const char* title;
    };
    const Expected expected[] = {{"wlumora", "Wireless Lumora"}, {"wlumora-modem", "Wireless Lumora Modem"}};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i]);
        EXPECT_EQ(host.property(items[i], "Id"), expected[i].id);
        EXPECT_EQ(host.property(items[i], "Title"), expected[i].title);
        EXPECT_EQ(host.property(items[i], "Status"), "Active");
        EXPECT_EQ(host.toolTip(items[i]).first, expected[i].title);
        EXPECT_FALSE(host.iconSizes(items[i]).empty()) << "the item gives its picture";
    }
    EXPECT_EQ(host.toolTip(items[1]).second, "Disconnected") << "the modem icon's tip";
    // With a tray the panel waits for a click.
    desktop_.waitQuiet("with a tray nothing opens at start");

    for (const std::string& item : items) {
        SCOPED_TRACE(item);
        host.activate(item);
        const Window panel = desktop_.waitClassWindow("Activate opens the panel", kPanelClass, {});
        click(panel, wlumora::kPanelClose);
        desktop_.waitGone("the panel's close button", panel);
    }

    const std::vector<TrayHost::MenuEntry> wireless = host.menu(items[0]);
    const std::vector<std::string> wirelessLabels = labels(wireless);
    ASSERT_GE(wirelessLabels.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(wirelessLabels.end() - 4, wirelessLabels.end()),
              (std::vector<std::string>{"Vendelo Setup", "Help", "Version", "Exit"}));
    // The profiles stand above the fixed items, a separator between.
    ASSERT_GE(wirelessLabels.size(), 6u);
    EXPECT_EQ(wirelessLabels[wirelessLabels.size() - 5], "-");
    EXPECT_EQ(wirelessLabels.front().substr(0, 3), "1. ") << "the first profile comes first";
    const std::vector<TrayHost::MenuEntry> modem = host.menu(items[1]);
    const std::vector<std::string> modemLabels = labels(modem);
    // The ISP entries, a separator, then the modem's own items.
    const std::vector<std::string> modemItems{"-", "To Disconnect", "To Connect", "Vendelo Setup", "Help", "Version",
                                              "Exit"};
    ASSERT_GE(modemLabels.size(), modemItems.size());
    EXPECT_EQ(std::vector<std::string>(modemLabels.end() - 7, modemLabels.end()), modemItems);
    EXPECT_FALSE(enabled(modem, "To Disconnect")) << "nothing is dialled";
    EXPECT_TRUE(enabled(modem, "To Connect"));

    host.clickMenu("Version in the modem menu", items[1], "Version");
    const Window about = desktop_.waitWindow("Version opens the about box", "^About Wireless Lumora$");
    desktop_.key(about, "Return");
    desktop_.waitGone("Return closes the about box", about);

    host.clickMenu("Exit in the wireless menu", items[0], "Exit");
    EXPECT_EQ(desktop_.waitExit("Exit ends WLumora"), 0);
    host.waitItems("Exit takes both icons away", 0, 5s);
}

// A tray that starts after the program (as at login) takes the icons from the small window,
// and one that ends gives them back.
TEST_F(TrayRoad, ALateStatusNotifierTrayTakesTheIconsAndGivesThemBackWhenItEnds) {
    TrayHost host(lab().folder());
    run(WLUMORA_PROGRAM);
    Window standIn = desktop_.waitWindow("without a tray the small window holds the icons", kTrayStandIn, {}, 30s);
    desktop_.waitWidth("the modem icon shows", standIn, wlumora::kModemIcon.x + 20);

    host.startWatcher();
    const std::vector<std::string> items = host.waitItems("the late tray takes both icons", 2);
    desktop_.waitGone("the small window goes", standIn);
    host.activate(items[0]);
    desktop_.waitClassWindow("Activate brings the panel", kPanelClass, {});

    host.stopWatcher();
    standIn = desktop_.waitWindow("the tray ended: the small window is back", kTrayStandIn, {});
    desktop_.waitWidth("with both icons", standIn, wlumora::kModemIcon.x + 20);
}

TEST_F(TrayRoad, ALateXEmbedTrayTakesTheIcons) {
    run(WLUMORA_PROGRAM);
    const Window standIn = desktop_.waitWindow("without a tray the small window holds the icons", kTrayStandIn, {}, 30s);
    desktop_.startWindowManager(lab().folder(), true);
    desktop_.waitGone("the tray that came takes the icons", standIn);
}

// On IceWM's tray a single click opens the panel, a right click the menu, whose Exit ends it.
TEST_F(TrayRoad, OnAnXEmbedTrayAClickOpensThePanelAndTheMenuEndsTheProgram) {
    desktop_.startWindowManager(lab().folder(), true);
    run(WLUMORA_PROGRAM);
    const Window icon = desktop_.waitClassWindow("the main icon shows in the tray", kPanelClass, {}, 30s);
    const Window modemIcon = desktop_.waitClassWindow("the modem icon shows in the tray", kPanelClass, {icon}, 30s);
    desktop_.click(icon, 8, 8);
    const Window panel = desktop_.waitClassWindow("a click opens the panel", kPanelClass, {icon, modemIcon});
    desktop_.click(icon, 8, 8, 3);
    desktop_.waitClassWindow("a right click opens the menu", kPanelClass, {icon, modemIcon, panel}, 5s);
    desktop_.keyToFocus({"Up", "Return"});
    EXPECT_EQ(desktop_.waitExit("Exit, the menu's last item, ends WLumora"), 0);
}

// Closed through the window manager, the small window ends the program: nothing would be left
// on the screen to reach it by.
TEST_F(TrayRoad, ClosingTheSmallWindowEndsTheProgram) {
    desktop_.startWindowManager(lab().folder());
    run(WLUMORA_PROGRAM);
    const Window standIn = desktop_.waitWindow("the small window holds the icons", kTrayStandIn, {}, 30s);
    desktop_.closeWindow(standIn);
    EXPECT_EQ(desktop_.waitExit("the small window's close ends WLumora"), 0);
}

// The panel opens at the corner of the screen where the host shows the icon it was clicked
// on, its place there as at the lower right one (the Tool Box's room beside it on its right).
TEST_F(TrayRoad, ThePanelOpensAtTheCornerOfTheClickedIcon) {
    TrayHost host(lab().folder());
    host.startWatcher();
    run(WLUMORA_PROGRAM);
    const std::vector<std::string> items = host.waitItems("both icons register", 2);
    // The screen is 1024 × 768 and all work area; the collapsed panel is 231 × 113.
    const struct Case {
        const char* corner;
        int x, y;
        std::array<int, 4> panel;
    } cases[] = {
        {"top right", 1010, 8, {612, 0, 231, 113}},
        {"top left", 8, 8, {0, 0, 231, 113}},
        {"bottom left", 8, 760, {0, 655, 231, 113}},
        {"bottom right", 1010, 760, {612, 655, 231, 113}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corner);
        host.activate(items[0], c.x, c.y);
        const Window panel = desktop_.waitClassWindow("Activate opens the panel", kPanelClass, {});
        EXPECT_EQ(desktop_.place(panel), c.panel);
        click(panel, wlumora::kPanelClose);
        desktop_.waitGone("the panel's close button", panel);
    }
}

// The panel, its Tool Box and the about box open from the tray and stay out of IceWM's task
// bar; the small window, which stays in it, carries the program's icon.
TEST_F(TrayRoad, ThePanelsWindowsStayOutOfTheTaskBar) {
    desktop_.startWindowManager(lab().folder());
    run(WLUMORA_PROGRAM);
    const Window standIn = desktop_.waitWindow("the small window holds the icons", kTrayStandIn, {}, 30s);
    EXPECT_TRUE(desktop_.hasIcon(standIn));
    EXPECT_EQ(desktop_.windowStates(standIn).find("SKIP_TASKBAR"), std::string::npos);
    const Window panel = desktop_.waitClassWindow("the panel opens", kPanelClass, {standIn}, 30s);
    click(panel, wlumora::kToolBoxButton);
    const Window toolBox = desktop_.waitClassWindow("the Tool Box opens", kPanelClass, {standIn, panel});
    desktop_.click(standIn, wlumora::kMainIcon.x, wlumora::kMainIcon.y, 3);
    desktop_.waitClassWindow("a right click opens the menu", kPanelClass, {standIn, panel, toolBox}, 5s);
    desktop_.keyToFocus({"Up", "Up", "Return"});
    const Window about = desktop_.waitWindow("Version opens the about box", "^About Wireless Lumora$");
    for (const Window window : {panel, toolBox, about}) {
        const std::string states = desktop_.windowStates(window);
        EXPECT_NE(states.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << states;
        EXPECT_NE(states.find("_NET_WM_STATE_SKIP_PAGER"), std::string::npos) << states;
    }
    desktop_.key(about, "Return");
    desktop_.waitGone("Return closes the about box", about);
}

// A second start brings the panel forward in every state: hidden with a tray, hidden
// without one.
class SecondStartRoad : public TrayRoad, public ::testing::WithParamInterface<bool> {};

TEST_P(SecondStartRoad, ShowsTheHiddenPanel) {
    const bool tray = GetParam();
    TrayHost host(lab().folder());
    std::set<Window> besides;
    if (tray) {
        host.startWatcher();
        run(WLUMORA_PROGRAM);
        host.waitItems("both icons register", 2);
        desktop_.waitQuiet("with a tray the panel waits for a click");
    } else {
        run(WLUMORA_PROGRAM);
        const Window standIn = desktop_.waitWindow("the small window", kTrayStandIn, {}, 30s);
        besides.insert(standIn);
        const Window panel = desktop_.waitClassWindow("the panel opens at start", kPanelClass, besides, 30s);
        click(panel, wlumora::kPanelClose);
        desktop_.waitGone("the panel's close button", panel);
    }
    EXPECT_EQ(desktop_.runToEnd("a second start", WLUMORA_PROGRAM), 0);
    desktop_.waitClassWindow("the second start shows the panel", kPanelClass, besides);
    EXPECT_TRUE(desktop_.running()) << "the first start runs on";
}

INSTANTIATE_TEST_SUITE_P(Trays, SecondStartRoad, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithATray") : std::string("WithoutATray");
                         });

}  // namespace
