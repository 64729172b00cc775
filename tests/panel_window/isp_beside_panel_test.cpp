// The ISP list window as the panel window opens it: the program's objects bound as the
// program binds them (the panel core over the lab, the panel window, the ISP list's windows),
// driven through the panel's buttons and the tray.
#include <QApplication>
#include <QTest>

#include <filesystem>
#include <memory>

#include "panel/isp/isp_windows.h"
#include "panel/window/panel_binding.h"
#include "panel/window/panel_window.h"
#include "tests/panel_core/panel_fixture.h"
#include "tests/support/qt_input.h"
#include "ui/message_recorder.h"

namespace {

using namespace wlumora;

Point centre(const isp::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class IspListBesidePanel : public paneltest::PanelLabTest {
protected:
    void SetUp() override {
        PanelLabTest::SetUp();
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

    Rect panelRect() const { return {window->x(), window->y(), window->x() + window->width(), window->y() + window->height()}; }
    isp::IspListWindow* list() const { return windows->listWindow(); }

    ulvo::ui::Messages messages{strings};
    ulvo::ui::MessageRecorder recorder{messages};
    std::unique_ptr<PanelBinding> binding;
    std::unique_ptr<PanelWindow> window;
    std::unique_ptr<isp::IspWindows> windows;
};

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

}  // namespace
