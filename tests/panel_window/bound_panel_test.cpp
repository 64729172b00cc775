// The windows beside the panel as the panel window opens them: the program's objects bound as
// the program binds them (the panel core over the lab, the panel window with its Tool Box,
// the ISP list's windows), driven through the panel's buttons and the tray.
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "panel/isp/isp_windows.h"
#include "panel/window/panel_binding.h"
#include "panel/window/panel_window.h"
#include "panel/window/profile_dialog.h"
#include "panel/window/texts.h"
#include "panel/window/tool_frame.h"
#include "platform/clock.h"
#include "tests/panel_core/panel_fixture.h"
#include "tests/panel_window/window_fixture.h"
#include "tests/support/qt_input.h"
#include "ui/clock_timer.h"
#include "ui/dialog_support.h"
#include "ui/message_recorder.h"

namespace {

using namespace wlumora;
using namespace std::chrono_literals;
using wlumora_test::apValue;

Point centre(const isp::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class BoundPanel : public paneltest::PanelLabTest {
protected:
    void SetUp() override {
        PanelLabTest::SetUp();
        prepareLab();
        createPanel();
        ASSERT_TRUE(tickUntil([&] { return state().modemPresent && state().apFound; }));
        binding = std::make_unique<PanelBinding>(*panel, desktop);
        window = std::make_unique<PanelWindow>(state(), *binding, messages);
        panel->setWindowParts(window.get());
        windows = std::make_unique<isp::IspWindows>(
            state(), strings, messages, isp::IspHooks{{}, [this] { window->bringToFront(); }},
            lab().folder() / "isp");
        windows->setOwner(window.get());
        panel->setIspParts(windows.get());
    }
    void TearDown() override {
        panel->destroy();
        windows.reset();
        window.reset();
        PanelLabTest::TearDown();
    }

    // The lab as the panel finds it at its start.
    virtual void prepareLab() {}

    Rect panelRect() const { return {window->x(), window->y(), window->x() + window->width(), window->y() + window->height()}; }
    isp::IspListWindow* list() const { return windows->listWindow(); }

    ulvo::ui::Messages messages{strings};
    ulvo::ui::MessageRecorder recorder{messages};
    std::unique_ptr<PanelBinding> binding;
    std::unique_ptr<PanelWindow> window;
    std::unique_ptr<isp::IspWindows> windows;
};

class IspListBesidePanel : public BoundPanel {};

TEST_F(IspListBesidePanel, TheIspButtonOpensTheListBesideThePanelWhichFollowsThePanel) {
    panel->trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);
    ASSERT_TRUE(window->isVisible());

    window->press(hot::kIspList);
    ASSERT_TRUE(state().ispListOpen);
    ASSERT_NE(list(), nullptr);
    EXPECT_TRUE(list()->isVisible());
    EXPECT_EQ(list()->parentWidget(), window.get()) << "the panel owns it";
    EXPECT_EQ(state().ispList, &list()->list()) << "the panel's modem menu reads the window's list";
    const Point at = ispListPosition(window->workArea(), panelRect(), false);
    EXPECT_EQ(list()->pos(), QPoint(at.x, at.y));

    // A second press brings the same window forward, with the focus the panel had.
    isp::IspListWindow* first = list();
    window->activateWindow();
    ASSERT_TRUE(ulvo::test::waitForFocus(window.get()));
    window->press(hot::kIspList);
    EXPECT_EQ(list(), first);
    EXPECT_TRUE(ulvo::test::waitForFocus(list()));

    // Closing the panel hides the list, which stays open and comes back with the panel.
    window->press(hot::kClose);
    EXPECT_FALSE(list()->isVisible());
    EXPECT_TRUE(state().ispListOpen);
    panel->trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(list(), first);
    EXPECT_TRUE(list()->isVisible());

    // The list's own close button closes it; the panel forgets it and can open it again.
    const Point close = centre(isp::regions()[isp::kRegionClose]);
    QTest::mouseClick(list(), Qt::LeftButton, {}, QPoint(close.x, close.y));
    EXPECT_FALSE(state().ispListOpen);
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list(), nullptr);
    EXPECT_EQ(state().ispList, nullptr);
    window->press(hot::kIspList);
    EXPECT_TRUE(state().ispListOpen);
    EXPECT_NE(list(), nullptr);
}

TEST_F(IspListBesidePanel, WithoutAModemTheIspButtonOpensNothing) {
    panel->trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);
    state().modemPresent = false;
    window->press(hot::kIspList);
    EXPECT_FALSE(state().ispListOpen);
    EXPECT_EQ(list(), nullptr);
}

// The Tool Box's CONNECT switches the card to its profile; once the switch's refresh has
// made that profile the one in use, the open Tool Box marks it so, as the menu does.
class ToolBoxBesidePanel : public BoundPanel {
protected:
    void prepareLab() override {
        lab().ctl("ap add ssid=street-net key=st001");
        AccessPointProfile office{}, street{};
        std::strcpy(office.configName, "Office");
        std::strcpy(office.desiredSsid, apValue(lab(), 1, "ssid").c_str());
        std::strcpy(office.keyText, apValue(lab(), 1, "key").c_str());
        std::strcpy(street.configName, "Street");
        std::strcpy(street.desiredSsid, "street-net");
        std::strcpy(street.keyText, "st001");
        ASSERT_EQ(AddAccessPointList(&office, 1), 0);
        ASSERT_EQ(AddAccessPointList(&street, 2), 0);
        ASSERT_EQ(SelAccessPointList(1), 0);
    }

    // The window's events and the worker's results, the clock moved by step, until done.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds step = 0ms) {
        for (int i = 0; i < 200; ++i) {
            if (done()) return true;
            ulvo::plat::moveClock(step);
            ulvo::ui::ClockTimer::fireDue();
            QApplication::processEvents();
            panel->awaitRefresh();
            QApplication::processEvents();
        }
        return done();
    }
};

TEST_F(ToolBoxBesidePanel, AfterConnectTheToolBoxMarksTheNewProfileInUse) {
    ASSERT_EQ(state().currentProfile, 1);
    panel->trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);
    window->press(hot::kToolBox);
    ASSERT_TRUE(runUntil([&] { return window->toolBox() != nullptr && !window->toolBox()->reading(); }));
    ToolFrame* toolBox = window->toolBox();
    ASSERT_EQ(toolBox->box().slotState(0), SlotState::kInUse);
    ASSERT_EQ(toolBox->box().slotState(1), SlotState::kStored);

    const Rect slot = kToolBoxRects[toolhot::kFirstSlot + 1];
    ulvo::test::doubleClick(toolBox, QPoint((slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2));
    ASSERT_NE(toolBox->dialog(), nullptr);
    QPointer<ProfileDialog> dialog = toolBox->dialog();
    QTest::mouseClick(dialog->findChild<QPushButton*>(ulvo::ui::controlName(profilectl::kConnect)), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return dialog.isNull() || !dialog->isVisible(); }, 1s)) << "the switch ends";
    ASSERT_TRUE(runUntil([&] { return !panel->refreshing(); }));
    EXPECT_EQ(state().currentProfile, 2) << "the card took the new profile";
    EXPECT_EQ(toolBox->box().slotState(1), SlotState::kInUse);
    EXPECT_EQ(toolBox->box().slotState(0), SlotState::kStored);
    EXPECT_EQ(recorder.textNumbers(), std::vector<int>{}) << "no box: the switch linked";
}

}  // namespace
