// The owner-drawn panel and Tool Box on a screen at scale 2 (QT_SCALE_FACTOR=2, set before
// the application starts): their texts are drawn at the screen's pixels, their bitmaps are
// the ones drawn at 2. A window drawn at scale 1 and doubled shows every 2 × 2 block of
// pixels in one colour; a text drawn at 2 has blocks with an edge inside.
#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>

#include "panel/window/bitmap_numbers.h"
#include "panel/window/geometry.h"
#include "panel/window/panel_window.h"
#include "panel/window/tool_frame.h"
#include "panel/window/qt_geometry.h"
#include "tests/panel_window/quiet_actions.h"
#include "ui/message_recorder.h"
#include "ui/program_images.h"
#include "ui/qt_text.h"

namespace {

using namespace wlumora;

// The 2 × 2 blocks of the picture's area (in the window's own coordinates) that hold more
// than one colour.
int blocksWithAnEdge(const QImage& picture, const QRect& area) {
    int edges = 0;
    for (int y = area.top(); y < area.bottom(); ++y) {
        for (int x = area.left(); x < area.right(); ++x) {
            const QRgb c = picture.pixel(2 * x, 2 * y);
            if (picture.pixel(2 * x + 1, 2 * y) != c || picture.pixel(2 * x, 2 * y + 1) != c ||
                picture.pixel(2 * x + 1, 2 * y + 1) != c) {
                ++edges;
            }
        }
    }
    return edges;
}

TEST(ScaleTwo, ThePanelAndTheToolBoxDrawTheirTextsAtTheScreensPixels) {
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    for (const ulvo::ui::Language language : {ulvo::ui::Language::kEnglish, ulvo::ui::Language::kJapanese}) {
        SCOPED_TRACE(language == ulvo::ui::Language::kJapanese ? "Japanese" : "English");
        const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable("wlumora", language);
        ulvo::ui::Messages messages(strings);
        ulvo::ui::MessageRecorder recorder(messages);
        PanelState state;
        state.japaneseUi = language == ulvo::ui::Language::kJapanese;
        state.portStatus = 4;
        state.wirelessState = WirelessState::kGood;
        state.networkLabel = "OfficeNet";
        std::snprintf(state.profiles[0].configName, sizeof state.profiles[0].configName, "Office");
        std::snprintf(state.profiles[0].desiredSsid, sizeof state.profiles[0].desiredSsid, "OfficeNet");
        wlumora_test::QuietActions actions;
        PanelWindow panel(state, actions, messages);
        panel.show();
        const QImage shot = panel.grab().toImage();
        ASSERT_EQ(shot.size(), QSize(2 * kPanelWidth, 2 * kCollapsedHeight));
        EXPECT_GT(blocksWithAnEdge(shot, qrect(centreLabelDrawRect(kPanelWidth))), 0) << "the network's name";

        ToolFrame toolBox(panel, messages, true, {}, nullptr);
        toolBox.box().reloadSlots();
        toolBox.show();
        const QImage tools = toolBox.grab().toImage();
        ASSERT_EQ(tools.size(), QSize(2 * kToolBoxWidth, 2 * kToolBoxHeight));
        EXPECT_GT(blocksWithAnEdge(tools, qrect(toolBoxSlotTextRect(0))), 0) << "the first slot's nickname";
    }
}

// Where the shot of a window at 2 shows the bitmap drawn at 2 from its top left corner in
// r (in the window's units), as far as either reaches.
::testing::AssertionResult showsBitmapAtTwo(const QImage& shot, const Rect& r, int number) {
    const QImage picture = ulvo::ui::programImage(QStringLiteral("wlumora-panel"), number, 2);
    if (picture.devicePixelRatio() != 2) return ::testing::AssertionFailure() << "no bitmap " << number << " at 2";
    for (int y = 0; y < std::min(2 * r.height(), picture.height()); ++y) {
        for (int x = 0; x < std::min(2 * r.width(), picture.width()); ++x) {
            if (shot.pixel(2 * r.left + x, 2 * r.top + y) != picture.pixel(x, y)) {
                return ::testing::AssertionFailure() << "bitmap " << number << " differs at " << x << "," << y;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(ScaleTwo, ThePanelAndTheToolBoxDrawTheBitmapsDrawnAtTwo) {
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable("wlumora", ulvo::ui::Language::kEnglish);
    ulvo::ui::Messages messages(strings);
    ulvo::ui::MessageRecorder recorder(messages);
    PanelState state;
    state.portStatus = 4;
    state.wirelessState = WirelessState::kGood;
    state.modemPresent = true;  // the CONNECT button, its caption in the pixel font
    wlumora_test::QuietActions actions;
    PanelWindow panel(state, actions, messages);
    panel.show();
    const QImage shot = panel.grab().toImage();
    ToolFrame toolBox(panel, messages, true, {}, nullptr);
    toolBox.show();
    const QImage tools = toolBox.grab().toImage();
    struct Case {
        const QImage* shot;
        Rect rect;
        int bitmap;
        const char* what;
    };
    const Case cases[] = {
        {&shot, kPanelRects[hot::kConnect], bmp::kConnect, "CONNECT"},
        {&shot, kPanelRects[hot::kHelp], bmp::kHelp, "the panel's help mark"},
        {&shot, kPanelRects[hot::kToolBox], bmp::kToolBox, "the Tool Box button"},
        {&shot, kPanelRects[hot::kLinkState], bmp::kFirstLinkState + 2, "the good link's bars"},
        {&tools, kToolBoxRects[toolhot::kEdit], bmp::kEdit, "EDIT"},
        {&tools, kToolBoxRects[toolhot::kDelete], bmp::kDelete, "DELETE"},
        {&tools, kToolBoxRects[toolhot::kClose], bmp::kClose, "the Tool Box's close mark"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(showsBitmapAtTwo(*c.shot, c.rect, c.bitmap)) << c.what;
        EXPECT_GT(blocksWithAnEdge(*c.shot, qrect(c.rect)), 0) << c.what << " is not the bitmap at 1 doubled";
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_SCALE_FACTOR", "2", 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
