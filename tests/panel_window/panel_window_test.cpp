// The panel window offscreen: what its paints draw where, the station list and its
// scrolling, the animation's paints, the buttons, the tool tips and its place.
#include <QApplication>

#include <algorithm>
#include <QTest>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "panel/window/bitmap_numbers.h"
#include "panel/window/images.h"
#include "panel/window/panel_binding.h"
#include "panel/window/panel_window.h"
#include "panel/window/texts.h"
#include "panel/window/tool_frame.h"
#include "tests/panel_core/panel_fixture.h"
#include "ui/dialog_support.h"
#include "tests/panel_window/paint_checks.h"
#include "tests/support/qt_input.h"
#include "tests/panel_window/window_fixture.h"

namespace wlumora_test {
namespace {

using namespace wlumora;

class RecordingActions : public PanelActions {
public:
    void connectModem() override { calls.push_back("connect"); }
    void disconnectModem() override { calls.push_back("disconnect"); }
    void openHelp(const std::string& topic) override { calls.push_back("help " + topic); }
    void openNetworkConnections() override { calls.push_back("network connections"); }
    int osIndex() const override { return os; }
    void refreshOwnAddress() override { calls.push_back("own address"); }
    void startCollapseTimer() override { calls.push_back("start collapse"); }
    void stopCollapseTimer() override { calls.push_back("stop collapse"); }
    void stopPolling() override { calls.push_back("stop polling"); }
    void refreshAndRestart() override { calls.push_back("restart"); }
    void openIspList(Point) override { calls.push_back("isp list"); }
    void focusIspList() override { calls.push_back("focus isp list"); }

    int os = 4;  // Windows 2000: profiles are switched here
    std::vector<std::string> calls;
};

class PanelWindowTest : public ::testing::Test {
protected:
    PanelWindowTest()
        : strings_(ulvo::ui::loadStringTable("wlumora", ulvo::ui::Language::kEnglish)), messages_(strings_),
          recorder_(messages_) {
        state_.portStatus = 4;
        state_.wirelessState = WirelessState::kGood;
        state_.networkLabel = "Office";
        state_.ownName = "ULVOPC";
    }

    PanelWindow& window() {
        if (!window_) window_ = std::make_unique<PanelWindow>(state_, actions_, messages_);
        return *window_;
    }
    void stations(int count) {
        state_.stationCount = count;
        for (int i = 0; i < count; ++i) state_.stationNames[i] = i == 0 ? "ULVOPC" : "PC" + std::to_string(i);
    }
    static ::testing::AssertionResult shows(const QImage& paint, int number, int b,
                                            const std::vector<Rect>& coveredBy = {}) {
        return showsBitmap(paint, kPanelRects[number], b, coveredBy) << " (layer " << number << ")";
    }
    void checkLayers(bool collapsed) {
        const QImage paint = window().render();
        EXPECT_EQ(paint.height(), collapsed ? kCollapsedHeight : kExpandedHeight);
        const LayerContext context{state_.collapsed, state_.modemPresent, state_.modemBusy,
                                   static_cast<int>(state_.dialState), state_.portStatus,
                                   static_cast<int>(state_.wirelessState), state_.hoverCode, state_.stationCount,
                                   state_.scrollOffset, window().animation().frame()};
        const std::vector<Layer> layers = panelLayers(context, false);
        for (size_t i = 0; i < layers.size(); ++i) {
            if (layers[i].number < 2) continue;  // the map and the background lie under the labels
            std::vector<Rect> later;
            for (size_t j = i + 1; j < layers.size(); ++j) later.push_back(kPanelRects[layers[j].number]);
            EXPECT_TRUE(shows(paint, layers[i].number, layers[i].bitmap, later));
        }
    }

    ulvo::ui::StringTable strings_;
    ulvo::ui::Messages messages_;
    ulvo::ui::MessageRecorder recorder_;
    PanelState state_;
    RecordingActions actions_;
    std::unique_ptr<PanelWindow> window_;
};

TEST_F(PanelWindowTest, EachFormAndStateDrawsItsBitmapsInTheirPlaces) {
    checkLayers(true);
    EXPECT_TRUE(shows(window().render(), hot::kLinkState, bmp::kFirstLinkState + 2));
    EXPECT_TRUE(shows(window().render(), hot::kDetailsCollapsed, bmp::kExpand));

    state_.modemPresent = true;
    state_.dialState = DialState::kDialling;
    checkLayers(true);
    EXPECT_TRUE(shows(window().render(), hot::kConnect, bmp::kConnect));
    EXPECT_TRUE(shows(window().render(), hot::kIspList, bmp::kIspByDialState[1]));

    state_.modemBusy = true;
    state_.dialState = DialState::kConnected;
    state_.hoverCode = hot::kDisconnect;
    state_.collapsed = false;
    state_.portStatus = 3;
    state_.wirelessState = WirelessState::kPeerToPeer;
    stations(12);
    checkLayers(false);
    EXPECT_TRUE(shows(window().render(), hot::kDisconnect, bmp::kDisconnectHovered));
    EXPECT_TRUE(shows(window().render(), hot::kLinkState, bmp::kPeerToPeer));
    EXPECT_TRUE(shows(window().render(), 12, bmp::kScrollDown));
    EXPECT_TRUE(shows(window().render(), 18, bmp::kLine));

    state_.portStatus = -1;
    state_.wirelessState = WirelessState::kNoCard;
    state_.modemPresent = false;
    checkLayers(false);
    EXPECT_TRUE(shows(window().render(), hot::kLinkState, bmp::kFirstLinkState + 4));
}

TEST_F(PanelWindowTest, EightStationsFillTheLabelsAndANinthScrolls) {
    stations(8);
    window().render();
    for (int k = 0; k < kStationLabels; ++k) EXPECT_EQ(window().stationTips()[k], state_.stationNames[k]);
    EXPECT_EQ(window().hitTest({218, 83}), hot::kNone);
    EXPECT_EQ(window().hitTest({208, 16}), hot::kNone);

    stations(9);
    window().render();
    EXPECT_EQ(window().stationTips()[0], "ULVOPC");
    ASSERT_EQ(window().hitTest({218, 83}), hot::kScrollDown);
    window().press(hot::kScrollDown);
    EXPECT_EQ(state_.scrollOffset, 8);
    window().render();
    EXPECT_EQ(window().stationTips()[0], "PC8") << "the ninth station in the first label";
    for (int k = 1; k < kStationLabels; ++k) EXPECT_EQ(window().stationTips()[k], "") << k;
    EXPECT_EQ(window().hitTest({208, 16}), hot::kScrollUp);
    EXPECT_EQ(window().hitTest({218, 83}), hot::kNone);
    EXPECT_TRUE(shows(window().render(), hot::kScrollUp, bmp::kScrollUp));
    window().press(hot::kScrollUp);
    EXPECT_EQ(state_.scrollOffset, 0) << "a page back up";
    window().press(hot::kScrollDown);

    // The list shrinks while scrolled: the first page shows again, not an empty one.
    stations(5);
    window().render();
    EXPECT_EQ(state_.scrollOffset, 0);
    EXPECT_EQ(window().stationTips()[0], "ULVOPC");
    EXPECT_EQ(window().stationTips()[4], "PC4");
    EXPECT_EQ(window().hitTest({208, 16}), hot::kNone);
}

TEST_F(PanelWindowTest, ANameWiderThanItsLabelIsCut) {
    stations(3);
    state_.stationNames[1] = "A-VERY-LONG-STATION-NAME-THAT-CANNOT-FIT";
    window().render();
    EXPECT_TRUE(window().stationTexts()[1].endsWith(QChar(0x2026)));
    EXPECT_EQ(window().stationTips()[1], state_.stationNames[1]) << "the tip holds the whole name";
    EXPECT_EQ(window().stationTexts()[2], QStringLiteral("PC2"));
    // Labels are measured in the panel's font: 10 pixels high, 12 for the Japanese face. The
    // longest run of "m" that fits the 60-pixel label in it is drawn whole.
    EXPECT_EQ(panelFont(false).pixelSize(), 10);
    EXPECT_EQ(panelFont(true).pixelSize(), 12);
    const QFontMetrics metrics(panelFont(false));
    std::string fits = "m";
    while (metrics.horizontalAdvance(QString::fromStdString(fits + "m")) <= 60) fits += "m";
    state_.stationNames[2] = fits;
    window().render();
    EXPECT_EQ(window().stationTexts()[2], QString::fromStdString(fits));
}

// The expanded panel's details in white: each row's label at (x, y + 2) and, for a row
// with a value, ":" at (half the width + 2, y + 2) and the value at (half the width + 9,
// y + 2); the rows' places from the table of the details.
TEST_F(PanelWindowTest, TheDetailsStandInTheirColumns) {
    state_.collapsed = false;
    state_.encryptionState = 1;
    state_.wanAddressText = "192.0.2.7";
    state_.ownAddressText = "127.1.1.100";
    const QImage paint = window().render();
    const QFont font = panelFont(false);
    struct Row {
        int y, text;
        const char* value;  // nullptr: a heading without a value
    };
    const Row rows[] = {
        {117, text::kWirelessStatus, nullptr},
        {130, text::kEncryption, "ON"},
        {264, text::kWanAddress, "192.0.2.7"},
        {307, text::kIpAddress, "127.1.1.100"},
    };
    const int height = QFontMetrics(font).height();
    const auto at = [&](int x, int y) { return QRect(x, y, 231 - x, height); };  // to the window's right edge
    for (const Row& row : rows) {
        const QString label = ulvo::ui::qtext(strings_, row.text);
        EXPECT_TRUE(inkStandsAt(paint, font, label, at(26, row.y + 2), kDetailColour));
        if (row.value == nullptr) continue;
        EXPECT_TRUE(inkStandsAt(paint, font, QStringLiteral(":"), at(231 / 2 + 2, row.y + 2), kDetailColour));
        EXPECT_TRUE(inkStandsAt(paint, font, QString::fromLatin1(row.value), at(231 / 2 + 9, row.y + 2), kDetailColour));
    }
}

TEST_F(PanelWindowTest, AnAnimationTickRepaintsOnlyTheStationMap) {
    window().layout(LayoutMode::kShow);
    state_.panelShown = true;
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    QApplication::processEvents();
    const int full = window().fullPaints();
    EXPECT_GE(full, 1);
    EXPECT_TRUE(window().animation().running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().animationPaints() >= 2; }, 5000));
    EXPECT_EQ(window().fullPaints(), full);
    // Closing stops the thread; opening again starts one, never two.
    window().press(hot::kClose);
    EXPECT_FALSE(state_.panelShown);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(window().animation().running());
    window().layout(LayoutMode::kShow);
    state_.panelShown = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().animation().running(); }, 5000));
    EXPECT_LE(window().animation().threadsAlive(), 1);
    EXPECT_EQ(actions_.calls, (std::vector<std::string>{"stop collapse"}));

    // The thread comes after the first paint: a panel closed right after that paint starts none.
    window().press(hot::kClose);
    const int started = window().animation().threadsStarted();
    const QMetaObject::Connection closing =
        QObject::connect(&window(), &PanelWindow::painted, [&] { window().press(hot::kClose); });
    window().layout(LayoutMode::kShow);
    state_.panelShown = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window().isVisible(); }, 5000)) << "painted and closed";
    QObject::disconnect(closing);
    QApplication::processEvents();
    EXPECT_EQ(window().animation().threadsStarted(), started);
    EXPECT_FALSE(window().animation().running());
}

TEST_F(PanelWindowTest, ButtonsActOnlyWhereTheyWerePressedAndShown) {
    window().layout(LayoutMode::kShow);
    state_.panelShown = true;
    QApplication::processEvents();
    auto click = [&](Point down, Point up) {
        QTest::mousePress(&window(), Qt::LeftButton, {}, QPoint(down.x, down.y));
        QTest::mouseRelease(&window(), Qt::LeftButton, {}, QPoint(up.x, up.y));
    };
    // A press on help released over the close button does nothing.
    click({200, 5}, {210, 5});
    EXPECT_TRUE(actions_.calls.empty());
    EXPECT_TRUE(state_.panelShown);
    click({200, 5}, {200, 5});
    EXPECT_EQ(actions_.calls, (std::vector<std::string>{std::string("help ") + kPanelHelpTopic}));
    actions_.calls.clear();
    // No modem: neither connect nor the ISP list answers.
    click({20, 100}, {20, 100});
    click({140, 100}, {140, 100});
    EXPECT_TRUE(actions_.calls.empty());
    state_.modemPresent = true;
    click({20, 100}, {20, 100});
    click({140, 100}, {140, 100});
    state_.modemBusy = true;
    click({20, 100}, {20, 100});
    EXPECT_EQ(actions_.calls, (std::vector<std::string>{"connect", "isp list", "disconnect"}));
    actions_.calls.clear();

    // Details: the large form with the own address read and the collapse timer started.
    click({210, 100}, {210, 100});
    EXPECT_FALSE(state_.collapsed);
    EXPECT_EQ(window().height(), kExpandedHeight);
    EXPECT_EQ(window().geometry().bottom() + 1, window().workArea().bottom) << "stays on the work area";
    click({210, 100}, {210, 100});
    EXPECT_TRUE(state_.collapsed);
    EXPECT_EQ(window().height(), kCollapsedHeight);
    EXPECT_EQ(actions_.calls, (std::vector<std::string>{"own address", "start collapse", "stop collapse"}));
}

TEST_F(PanelWindowTest, ShowsNearTheLowerRightOfTheWorkArea) {
    window().layout(LayoutMode::kShow);
    const Rect expected = panelShownRect(window().workArea(), true);
    EXPECT_EQ(window().x(), expected.left);
    EXPECT_EQ(window().y(), expected.top);
    EXPECT_EQ(window().width(), kPanelWidth);
    EXPECT_EQ(window().height(), kCollapsedHeight);
}

TEST_F(PanelWindowTest, ToolTipsFollowWhatWasDrawn) {
    stations(2);
    window().setIspButtonTip("Disconnected");
    window().render();
    EXPECT_EQ(window().toolTipAt({100, 50}), "Office");
    EXPECT_EQ(window().toolTipAt({100, 75}), "PC1");
    EXPECT_EQ(window().toolTipAt({30, 50}), "") << "a label without a station";
    EXPECT_EQ(window().toolTipAt({140, 100}), "Disconnected");
    EXPECT_EQ(window().toolTipAt({190, 100}), "Tool Box");
    EXPECT_EQ(window().toolTipAt({200, 5}), "Help");
    EXPECT_EQ(window().toolTipAt({210, 100}), "Details");
}

// Brought to the front (a second start, the tray's double click), the open ISP list comes
// forward with the panel, and the panel takes the focus.
TEST_F(PanelWindowTest, BroughtToTheFrontThePanelTakesTheFocus) {
    window().layout(LayoutMode::kShow);
    state_.panelShown = true;
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(ulvo::test::waitForFocus(&other));
    QTest::qWait(50);
    ASSERT_EQ(QGuiApplication::focusWindow(), other.windowHandle());
    state_.ispListOpen = true;
    window().bringToFront();
    EXPECT_TRUE(ulvo::test::waitForFocus(&window()));
    EXPECT_EQ(actions_.calls, (std::vector<std::string>{"focus isp list"}));
}

TEST_F(PanelWindowTest, TheToolBoxButtonFromWindowsXpOpensTheNetworkConnections) {
    actions_.os = 5;
    window().press(hot::kToolBox);
    EXPECT_EQ(actions_.calls, (std::vector<std::string>{"network connections"}));
    EXPECT_FALSE(state_.toolBoxOpen);
}

class PanelToolBoxTest : public WindowTest {};

// The rights check is answered once per process: the test runs in a process that has not
// asked it yet, and each answer is asked for in a child of its own.
TEST_F(PanelToolBoxTest, TheToolBoxOpensBesideThePanelWithEditingOnlyForAnAdministrator) {
    if (!ulvo::test::inOwnProcess()) {
        EXPECT_TRUE(ulvo::test::runInOwnProcess());
        return;
    }
    startMachine();
    for (const bool administrator : {true, false}) {
        EXPECT_TRUE(ulvo::test::runInChild([&] {
            setLocalMachineWritable(administrator);
            PanelState state;
            RecordingActions actions;
            PanelWindow window(state, actions, *messages_);
            window.layout(LayoutMode::kShow);
            state.panelShown = true;
            window.press(hot::kToolBox);
            ASSERT_TRUE(state.toolBoxOpen);
            ASSERT_NE(window.toolBox(), nullptr);
            EXPECT_EQ(window.toolBox()->box().editingOffered(), administrator);
            EXPECT_EQ(shown(), administrator ? std::vector<int>{} : std::vector<int>{text::kNeedAdministrator});
            const Point p = toolBoxPosition(window.workArea(), {window.x(), window.y(), window.x() + kPanelWidth,
                                                                window.y() + kCollapsedHeight},
                                            false);
            EXPECT_EQ(window.toolBox()->x(), p.x);
            EXPECT_EQ(window.toolBox()->y(), p.y);
            // A second press only brings it forward.
            ToolFrame* first = window.toolBox();
            window.press(hot::kToolBox);
            EXPECT_EQ(window.toolBox(), first);
        })) << (administrator ? "administrator" : "user");
    }
    setLocalMachineWritable(true);
}

// The Tool Box refuses to delete the slot that a dialog from the wireless menu edits, until
// that dialog ends; it ends also while the panel and the Tool Box are hidden.
TEST_F(PanelToolBoxTest, AMenuDialogEndingWhileThePanelIsHiddenFreesItsSlot) {
    startMachine();
    PanelState state;
    RecordingActions actions;
    PanelWindow window(state, actions, *messages_);
    window.layout(LayoutMode::kShow);
    state.panelShown = true;
    window.layout(LayoutMode::kOpenToolBox);
    ASSERT_NE(window.toolBox(), nullptr);
    window.hide();
    state.panelShown = false;
    int slotWhileOpen = -2;
    bool switchingWhileOpen = false;
    QTimer::singleShot(0, [&] {
        slotWhileOpen = window.toolBox()->box().menuSlot();
        switchingWhileOpen = state.switchingProfile;
        if (window.menuDialog() != nullptr) window.menuDialog()->reject();
    });
    window.openProfileFromMenu(113);
    EXPECT_EQ(slotWhileOpen, 2);
    EXPECT_TRUE(switchingWhileOpen) << "the menu greys its profiles while the dialog is up";
    EXPECT_EQ(window.toolBox()->box().menuSlot(), -1);
    EXPECT_FALSE(state.switchingProfile);

    // Over the shown panel the keys go back to the panel when the dialog ends, though the
    // Tool Box came forward with it.
    window.layout(LayoutMode::kShow);
    state.panelShown = true;
    window.toolBox()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.toolBox()));
    QTimer::singleShot(0, [&] {
        if (window.menuDialog() != nullptr) window.menuDialog()->reject();
    });
    window.openProfileFromMenu(113);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

}  // namespace
}  // namespace wlumora_test

namespace wlumora_test {
namespace {

using namespace wlumora;

// The window as the program binds it: the panel core's tray double-click shows it painted,
// its buttons reach the core and the desktop.
class PanelWindowBound : public ulvo::test::LabTest {};

TEST_F(PanelWindowBound, TheTrayDoubleClickShowsThePanelPainted) {
    startLab({.windows = "2000"});
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable("wlumora", ulvo::ui::Language::kEnglish);
    ulvo::ui::Messages messages(strings);
    ulvo::test::RecordingDesktop desktop;
    Panel panel(strings, desktop);
    PanelBinding binding(panel, desktop);
    PanelWindow window(panel.state(), binding, messages);
    panel.setWindowParts(&window);
    panel.create();
    panel.awaitRefresh();  // the main icon, which takes the double click
    desktop.timerCalls.clear();

    panel.trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);
    EXPECT_TRUE(panel.state().panelShown);
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.fullPaints() > 0; }, 5000));

    window.press(hot::kHelp);
    window.press(hot::kDetailsCollapsed);
    EXPECT_FALSE(panel.state().collapsed);
    window.press(hot::kClose);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(desktop.helpPages, (std::vector<std::string>{kPanelHelpTopic}));
    const std::string collapse = std::to_string(int(PanelTimer::kCollapse));
    EXPECT_EQ(desktop.timerCalls, (std::vector<std::string>{"start " + collapse, "stop " + collapse}));

    // Shown again in the form it was closed in.
    panel.trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.height(), kExpandedHeight);
    panel.setWindowParts(nullptr);
}


// The windows' own library asks while a refresh holds the card: peer to peer, the lab held
// still inside the refresh's link test. The Tool Box button, a profile stored, a profile
// deleted, the network-name scan and the about box each answer at once, and what they
// asked for comes once the refresh is applied.
// The panel window bound to the panel core on a desktop that posts the workers' results, with
// profile 3 stored, the core created with its first refresh applied, and the panel shown.
struct BoundWindow {
    explicit BoundWindow(const ulvo::ui::StringTable& strings)
        : core(strings, posting), binding(core, posting), messages(strings), recorder(messages),
          window(core.state(), binding, messages) {
        posting.onPost = [](std::function<void()> work) {
            QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        };
        AccessPointProfile cafe = wlumora_test::makeProfile("Cafe", "cafe-net");
        EXPECT_EQ(AddAccessPointList(&cafe, 3), 0);
        core.setWindowParts(&window);
        core.create();
        core.awaitRefresh();
        window.layout(LayoutMode::kShow);
        core.state().panelShown = true;
    }
    ulvo::test::RecordingDesktop posting;
    Panel core;
    PanelBinding binding;
    ulvo::ui::Messages messages;
    ulvo::ui::MessageRecorder recorder;
    PanelWindow window;
};

class WindowBesideRefreshTest : public paneltest::PanelLabTest {};

TEST_F(WindowBesideRefreshTest, TheWindowsAskTheLibrariesWithoutWaitingForTheLinkTest) {
    lab().ctl("linktest fill 3 PC");
    lab().ctl("world set card.peerToPeer 1");
    lab().ctl("card scan add", "alpha");
    BoundWindow bound(strings);
    Panel& core = bound.core;
    PanelBinding& binding = bound.binding;
    ulvo::ui::MessageRecorder& recorder = bound.recorder;
    PanelWindow& window = bound.window;
    ASSERT_EQ(core.state().wirelessState, wlumora::WirelessState::kPeerToPeer);
    // The Tool Box opens once its profiles are read, also without a refresh under way.
    window.press(hot::kToolBox);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.toolBox() != nullptr && !window.toolBox()->reading(); }, 10000));
    ToolBox& box = window.toolBox()->box();  // until the button opens it afresh below
    ASSERT_TRUE(box.editingOffered());
    window.toolBox()->hide();
    core.state().toolBoxOpen = false;  // pressed again below: it opens afresh

    ProfileRequest request;
    request.slot = 4;
    ProfileDialog dialog(window, bound.messages, request, &window);
    dialog.show();
    QTest::keyClicks(dialog.findChild<QLineEdit*>(ulvo::ui::controlName(profilectl::kNickname)), "Shop");
    QTest::keyClicks(dialog.findChild<QLineEdit*>(ulvo::ui::controlName(profilectl::kNetworkNameEdit)), "shop-net");

    core.state().tickCounter = 0;
    ulvo::plat::moveClock(std::chrono::seconds(1));
    core.pollTick();
    ASSERT_TRUE(core.refreshing());
    paneltest::LabHold lab(this->lab());
    lab.hold();
    auto centre = [](int code) {
        const Rect& r = kToolBoxRects[code];
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };

    box.mouseDown(centre(toolhot::kFirstSlot + 2));
    box.mouseUp(centre(toolhot::kFirstSlot + 2));
    recorder.answerNext(ulvo::ui::Answer::kYes);
    box.mouseDown(centre(toolhot::kDelete));
    box.mouseUp(centre(toolhot::kDelete));
    EXPECT_TRUE(lab.answeredWhileHeld()) << "the Tool Box's delete";
    EXPECT_EQ(box.slotState(2), SlotState::kStored) << "not before the refresh";
    std::vector<std::string> names{"none yet"};
    dialog.editor().droppingDown([&](const std::vector<std::string>& scanned) { names = scanned; });
    EXPECT_TRUE(lab.answeredWhileHeld()) << "the network-name scan";
    dialog.findChild<QPushButton*>(ulvo::ui::controlName(profilectl::kSave))->click();
    EXPECT_TRUE(lab.answeredWhileHeld()) << "the profile's save";
    EXPECT_TRUE(dialog.isVisible());
    window.press(hot::kToolBox);
    EXPECT_TRUE(lab.answeredWhileHeld()) << "the Tool Box button";
    const std::string apAddress = this->lab().address(1);
    AboutBox about(strings, apAddress, nullptr, [&](std::function<void()> work, std::function<void()> done) {
        binding.useLibraries(std::move(work), std::move(done));
    });
    EXPECT_TRUE(lab.answeredWhileHeld()) << "the about box";
    EXPECT_TRUE(about.reading());
    EXPECT_EQ(about.lines().driver, " ");

    lab.release();
    core.awaitRefresh();
    ASSERT_NE(window.toolBox(), nullptr);
    EXPECT_EQ(window.toolBox()->box().slotState(2), SlotState::kEmpty);
    AccessPointProfile stored[8] = {};
    ASSERT_EQ(GetAccessPointList(stored), 0);
    EXPECT_STREQ(stored[2].configName, "");
    EXPECT_EQ(names, std::vector<std::string>{"alpha"});
    EXPECT_STREQ(stored[4].configName, "Shop");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(core.state().toolBoxOpen);
    EXPECT_FALSE(about.reading());
    EXPECT_NE(about.lines().accessPoint, " ");
    core.destroy();
}

// The access point has fallen silent on SNMP and a refresh waits for its answer, holding the
// library lock: the Tool Box asked for meanwhile shows at once, waiting with a busy cursor,
// and its profiles and rights come while the refresh still waits.
class WindowBesideSilentRefreshTest : public paneltest::PanelLabTest {
protected:
    ulvo::test::LabOptions labOptions() override {
        return {.windows = "2000", .snmpTimeout = 5, .snmpRetries = 0};
    }
};

TEST_F(WindowBesideSilentRefreshTest, TheToolBoxShowsAtOnceAndReadsBesideTheRefresh) {
    BoundWindow bound(strings);
    Panel& core = bound.core;
    PanelWindow& window = bound.window;
    AccessPointProfile shop = wlumora_test::makeProfile("Shop", "shop-net");
    ASSERT_EQ(AddAccessPointList(&shop, 5), 0);  // stored since the panel last read

    lab().ctl("snmp fault 1 silence");
    core.state().tickCounter = 0;
    ulvo::plat::moveClock(std::chrono::seconds(1));
    core.pollTick();
    ASSERT_TRUE(core.refreshing());
    // Into the refresh's question to the silent access point.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    window.press(hot::kToolBox);
    ASSERT_NE(window.toolBox(), nullptr) << "shown at once";
    EXPECT_TRUE(window.toolBox()->isVisible());
    EXPECT_TRUE(window.toolBox()->reading());
    EXPECT_EQ(window.toolBox()->cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(window.toolBox()->box().slotState(4), SlotState::kEmpty) << "the profiles as last read";

    // A read that waits for the refresh's question comes after the access point's time-out,
    // seconds later; one beside it comes at once. The watchdog tells them apart.
    std::mutex watch;
    std::condition_variable readSignal;
    bool read = false;
    bool late = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> hold(watch);
        late = !readSignal.wait_for(hold, std::chrono::seconds(3), [&] { return read; });
    });
    core.awaitLibraries();
    {
        std::lock_guard<std::mutex> hold(watch);
        read = true;
    }
    readSignal.notify_all();
    watchdog.join();
    EXPECT_FALSE(late) << "the Tool Box's read waited for the refresh's question to the access point";
    QApplication::processEvents();
    EXPECT_FALSE(window.toolBox()->reading());
    EXPECT_NE(window.toolBox()->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(window.toolBox()->box().editingOffered());
    EXPECT_NE(window.toolBox()->box().slotState(2), SlotState::kEmpty);
    EXPECT_EQ(window.toolBox()->box().slotState(4), SlotState::kStored);
    EXPECT_EQ(bound.recorder.textNumbers(), std::vector<int>{});
    core.destroy();
}

}  // namespace
}  // namespace wlumora_test
