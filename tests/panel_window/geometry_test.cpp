// Where the panel's and the Tool Box's hot spots lie, what a paint draws, which stations
// show, and where the windows go on the work area.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "panel/window/bitmap_numbers.h"
#include "panel/window/geometry.h"

namespace wlumora {
namespace {

struct HitCase {
    Point p;
    HitContext context;
    int code;
};

HitContext modem(bool busy) { return {.modemPresent = true, .modemBusy = busy}; }
HitContext stations(int count, int offset) { return {.stationCount = count, .scrollOffset = offset}; }
HitContext expanded() { return {.collapsed = false}; }

TEST(PanelHitTest, EdgesAndOverlaps) {
    const HitCase cases[] = {
        // Half-open: the top left pixel is inside, the right and bottom edges are not.
        {{129, 91}, {}, hot::kIspList},
        {{150, 108}, {}, hot::kIspList},
        {{151, 95}, {}, hot::kNone},
        {{152, 108}, {}, hot::kLinkState},
        {{174, 100}, {}, hot::kNone},
        {{208, 3}, {}, hot::kClose},
        {{214, 9}, {}, hot::kClose},
        {{215, 9}, {}, hot::kNone},
        {{214, 10}, {}, hot::kNone},
        {{198, 3}, {}, hot::kHelp},
        {{7, 4}, {}, hot::kCaption},
        // The ISP button lies over the end of the connect button and wins there.
        {{130, 95}, modem(false), hot::kIspList},
        {{128, 95}, modem(false), hot::kConnect},
        {{128, 95}, modem(true), hot::kDisconnect},
        {{7, 91}, {}, hot::kNone},
        {{140, 108}, modem(false), hot::kIspList},
        // Details: one place, two codes.
        {{202, 91}, {}, hot::kDetailsCollapsed},
        {{223, 108}, expanded(), hot::kDetailsExpanded},
        {{224, 91}, expanded(), hot::kNone},
        {{179, 91}, {}, hot::kToolBox},
        {{200, 108}, {}, hot::kToolBox},
        {{201, 108}, {}, hot::kNone},
        // Scroll arrows answer only while they are drawn.
        {{208, 16}, stations(9, 0), hot::kNone},
        {{208, 16}, stations(9, 8), hot::kScrollUp},
        {{218, 83}, stations(9, 0), hot::kScrollDown},
        {{218, 83}, stations(9, 8), hot::kNone},
        {{218, 83}, stations(8, 0), hot::kNone},
        {{219, 83}, stations(9, 0), hot::kNone},
        // Labels override the hot spots below them; the centre label overrides only those.
        {{83, 44}, {}, hot::kCentreLabel},
        {{146, 55}, {}, hot::kCentreLabel},
        {{147, 44}, {}, hot::kNone},
        {{86, 15}, {}, 20},
        {{86, 20}, {}, 20},
        // The other hot spots without action, where no label lies over them (21 and 25 lie
        // wholly under station labels 7 and 0).
        {{8, 40}, {}, 22},
        {{14, 44}, {}, 22},
        {{15, 44}, {}, hot::kNone},
        {{152, 42}, {}, 23},
        {{157, 44}, {}, 23},
        {{25, 25}, {}, 24},
        {{30, 30}, {}, 24},
        {{135, 57}, {}, 26},
        {{140, 62}, {}, 26},
        {{25, 57}, {}, 27},
        {{30, 62}, {}, 27},
        {{31, 62}, {}, hot::kNone},
        {{87, 20}, {}, hot::kFirstStation + 0},
        {{91, 20}, {}, hot::kFirstStation + 0},
        {{220, 56}, {}, hot::kFirstStation + 3},
        {{221, 56}, {}, hot::kNone},
        {{36, 72}, {}, hot::kFirstStation + 7},
        {{25, 57}, {}, 27},
        {{30, 62}, {}, 27},
        {{14, 122}, expanded(), 15},
        {{219, 293}, expanded(), 19},
        {{220, 293}, expanded(), hot::kNone},
    };
    for (const HitCase& c : cases) {
        EXPECT_EQ(panelHitTest(c.p, c.context), c.code) << "at " << c.p.x << "," << c.p.y;
    }
}

TEST(ToolBoxHitTest, EdgesOfSlotsAndButtons) {
    const std::pair<Point, int> cases[] = {
        {{14, 38}, toolhot::kFirstSlot},  {{108, 52}, toolhot::kFirstSlot}, {{109, 52}, toolhot::kNone},
        {{14, 53}, toolhot::kNone},       {{14, 55}, toolhot::kFirstSlot + 1}, {{14, 157}, toolhot::kLastSlot},
        {{108, 171}, toolhot::kLastSlot}, {{123, 38}, toolhot::kEdit},      {{167, 52}, toolhot::kEdit},
        {{168, 52}, toolhot::kNone},      {{123, 140}, toolhot::kNew},      {{123, 157}, toolhot::kDelete},
        {{123, 155}, toolhot::kNone},     {{152, 6}, toolhot::kHelp},       {{162, 12}, toolhot::kClose},
        {{169, 12}, toolhot::kNone},      {{10, 10}, toolhot::kNone},  // the caption is no hot spot
    };
    for (const auto& [p, code] : cases) EXPECT_EQ(toolBoxHitTest(p), code) << "at " << p.x << "," << p.y;
    // Where each of the Tool Box's layers and hot spots lies.
    std::vector<Rect> places = {{0, 0, 180, 181}, {3, 2, 19, 18},   {3, 3, 148, 16},
                                {5, 18, 174, 19}, {6, 24, 13, 31},  {152, 6, 159, 13}, {162, 6, 169, 13}};
    for (int k = 0; k < 8; ++k) places.push_back({14, 38 + 17 * k, 109, 53 + 17 * k});
    places.insert(places.end(), {{123, 38, 168, 53}, {123, 140, 168, 155}, {123, 157, 168, 172}});
    EXPECT_EQ(std::vector<Rect>(kToolBoxRects.begin(), kToolBoxRects.end()), places);
    // The slots' nicknames are drawn in (30, 38 + 17k, 100, 53 + 17k).
    for (int k : {0, 7}) EXPECT_EQ(toolBoxSlotTextRect(k), (Rect{30, 38 + 17 * k, 100, 53 + 17 * k})) << k;
}

TEST(PanelLayers, FollowTheStateAndTheHover) {
    // Where each layer, hot spot and label lies, and where each detail row is written.
    const Rect places[] = {
        {0, 0, 231, 113},    {7, 13, 207, 88},    {207, 13, 224, 88},  {129, 91, 151, 109}, {152, 91, 174, 109},
        {7, 4, 193, 11},     {198, 3, 205, 10},   {208, 3, 215, 10},   {7, 91, 141, 109},   {7, 91, 141, 109},
        {179, 91, 201, 109}, {208, 16, 219, 25},  {208, 75, 219, 84},  {202, 91, 224, 109}, {202, 91, 224, 109},
        {14, 122, 22, 128},  {14, 178, 22, 184},  {14, 299, 22, 305},  {11, 172, 220, 173}, {11, 293, 220, 294},
        {86, 15, 92, 21},    {86, 66, 92, 72},    {8, 40, 15, 45},     {152, 40, 158, 45},  {25, 25, 31, 31},
        {135, 25, 141, 31},  {135, 57, 141, 63},  {25, 57, 31, 63},    {83, 44, 147, 56},   {87, 20, 147, 32},
        {87, 71, 147, 83},   {18, 45, 78, 57},    {161, 45, 221, 57},  {36, 30, 96, 42},    {143, 30, 203, 42},
        {143, 61, 203, 73},  {36, 61, 96, 73},
    };
    ASSERT_EQ(std::size(places), kPanelRects.size());
    for (size_t i = 0; i < kPanelRects.size(); ++i) EXPECT_EQ(kPanelRects[i], places[i]) << "rectangle " << i;
    const int rows[][4] = {
        {26, 117, 61212, -1}, {26, 130, 61213, 0}, {26, 143, 61215, 1}, {26, 156, 61216, 2},  {26, 173, 61218, -1},
        {26, 199, 61219, 3},  {26, 212, 61220, 4}, {26, 225, 61221, 5}, {26, 238, 61222, 6},  {26, 251, 61240, 7},
        {26, 264, 61275, 8},  {26, 277, 61276, 9}, {26, 294, 61225, -1}, {26, 307, 61223, 10}, {26, 186, 61274, 11},
    };
    ASSERT_EQ(std::size(rows), kDetailRows.size());
    for (size_t i = 0; i < kDetailRows.size(); ++i) {
        const DetailRow& r = kDetailRows[i];
        EXPECT_EQ((std::vector<int>{r.x, r.y, r.text, r.slot}), (std::vector<int>(rows[i], rows[i] + 4))) << "row " << i;
    }

    // Collapsed, no modem, good link: background, map, bar, link, caption, help, close,
    // Tool Box, expand.
    const std::vector<Layer> quiet = panelLayers({.wirelessState = 2}, false);
    const std::vector<Layer> expectedQuiet = {
        {0, 209}, {1, 139}, {2, 236}, {4, 153}, {5, 191}, {6, 212}, {7, 210}, {10, 161}, {14, 163}};
    EXPECT_EQ(quiet, expectedQuiet);

    const std::vector<Layer> busy = panelLayers({.collapsed = false, .modemPresent = true, .modemBusy = true,
                                                 .dialState = 2, .portStatus = 3, .hoverCode = hot::kDisconnect,
                                                 .stationCount = 9, .scrollOffset = 8, .animFrame = 5},
                                                false);
    const std::vector<Layer> expectedBusy = {
        {0, 173}, {1, 144}, {2, 236}, {3, 170}, {4, 216}, {5, 191}, {6, 212}, {7, 210}, {9, 167}, {10, 161},
        {11, 193}, {13, 159}, {15, 174}, {16, 174}, {17, 174}, {18, 175}, {19, 175}};
    EXPECT_EQ(busy, expectedBusy);

    const std::vector<Layer> hoveredIsp =
        panelLayers({.modemPresent = true, .dialState = 1, .hoverCode = hot::kIspList, .stationCount = 9}, false);
    EXPECT_EQ(hoveredIsp[3], (Layer{3, 233}));
    EXPECT_EQ(hoveredIsp[8], (Layer{8, 147}));
    EXPECT_EQ(hoveredIsp[10], (Layer{12, 195}));

    // An animation tick draws the map alone.
    EXPECT_EQ(panelLayers({.animFrame = 3}, true), (std::vector<Layer>{{1, 142}}));
}

TEST(StationList, PagesOfEight) {
    struct Case {
        int count, offset;
        StationRange range;
        bool up, down;
    };
    const Case cases[] = {
        {0, 0, {0, 0}, false, false},   {8, 0, {0, 8}, false, false},  {9, 0, {0, 8}, false, true},
        {9, 8, {8, 9}, true, false},    {16, 8, {8, 16}, true, false}, {17, 8, {8, 16}, true, true},
        {17, 16, {16, 17}, true, false},
    };
    for (const Case& c : cases) {
        const StationRange r = shownStations(c.count, c.offset);
        EXPECT_EQ(r.start, c.range.start) << c.count << "/" << c.offset;
        EXPECT_EQ(r.end, c.range.end) << c.count << "/" << c.offset;
        EXPECT_EQ(scrollUpShown(c.count, c.offset), c.up) << c.count << "/" << c.offset;
        EXPECT_EQ(scrollDownShown(c.count, c.offset), c.down) << c.count << "/" << c.offset;
    }
}

TEST(StationList, ScrollOffsetFollowsAShrinkingList) {
    const std::tuple<int, int, int> cases[] = {
        // offset, new count, offset after
        {8, 9, 8}, {8, 8, 0}, {8, 3, 0}, {16, 12, 8}, {16, 17, 16}, {0, 0, 0}, {24, 10, 8},
    };
    for (const auto& [offset, count, after] : cases) {
        EXPECT_EQ(clampedScrollOffset(offset, count), after) << offset << " with " << count;
        const StationRange r = shownStations(count, clampedScrollOffset(offset, count));
        if (count > 0) EXPECT_LT(r.start, r.end) << "a page with nothing on it";
    }
}

TEST(StationLabels, ANarrowLabelCutsItAndEveryLaterOne) {
    const Rect& label = kStationLabelRects[0];  // 60 pixels wide
    EXPECT_EQ(placeLabel(label, 40, false).textLeft, label.left + 10);
    EXPECT_FALSE(placeLabel(label, 60, false).ellipsis);
    const LabelPlacement wide = placeLabel(label, 61, false);
    EXPECT_EQ(wide.textLeft, label.left);
    EXPECT_TRUE(wide.ellipsis);
    const LabelPlacement later = placeLabel(kStationLabelRects[1], 20, wide.ellipsis);
    EXPECT_EQ(later.textLeft, kStationLabelRects[1].left + 20);
    EXPECT_TRUE(later.ellipsis);
}

// The panel opens at the corner of the work area nearest the tray's icon: the quarter that
// holds the icon's middle; the lower right one when the tray does not say.
TEST(Placement, ThePanelOpensAtTheCornerOfTheTraysIcon) {
    const Rect area{10, 30, 1034, 798};  // a work area below a top panel, off the origin
    const struct Case {
        const char* where;
        Rect icon;
        Corner corner;
        Rect collapsed, expanded;
    } cases[] = {
        {"not known", {}, {false, false}, {622, 685, 853, 798}, {622, 468, 853, 798}},
        {"bottom right", {1000, 770, 1022, 792}, {false, false}, {622, 685, 853, 798}, {622, 468, 853, 798}},
        {"top right", {1000, 32, 1022, 54}, {false, true}, {622, 30, 853, 143}, {622, 30, 853, 360}},
        {"top left", {12, 32, 34, 54}, {true, true}, {10, 30, 241, 143}, {10, 30, 241, 360}},
        {"bottom left", {12, 770, 34, 792}, {true, false}, {10, 685, 241, 798}, {10, 468, 241, 798}},
        // A StatusNotifier host names the point it was clicked at: a rectangle of one pixel.
        {"a clicked point at the top left", {12, 32, 13, 33}, {true, true}, {10, 30, 241, 143}, {10, 30, 241, 360}},
        // A rectangle without width or without height says nothing.
        {"no width", {12, 32, 12, 54}, {false, false}, {622, 685, 853, 798}, {622, 468, 853, 798}},
        {"no height", {12, 32, 34, 32}, {false, false}, {622, 685, 853, 798}, {622, 468, 853, 798}},
        // The middle of the area (522, 414) belongs to the lower right quarter; a pixel less
        // on either axis to the other side.
        {"at the middle", {521, 413, 523, 415}, {false, false}, {622, 685, 853, 798}, {622, 468, 853, 798}},
        {"left of the middle", {520, 413, 522, 415}, {true, false}, {10, 685, 241, 798}, {10, 468, 241, 798}},
        {"above the middle", {521, 412, 523, 414}, {false, true}, {622, 30, 853, 143}, {622, 30, 853, 360}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const Corner corner = nearestCorner(area, c.icon);
        EXPECT_EQ(corner, c.corner);
        EXPECT_EQ(panelShownRect(area, true, corner), c.collapsed);
        EXPECT_EQ(panelShownRect(area, false, corner), c.expanded);
    }
}

TEST(Placement, PanelAndItsNeighboursStayOnTheWorkArea) {
    const Rect area{0, 0, 1024, 738};
    EXPECT_EQ(panelShownRect(area, true), (Rect{612, 625, 843, 738}));
    EXPECT_EQ(panelShownRect(area, false), (Rect{612, 408, 843, 738}));
    // Expanding a panel that sits low moves it up so that its bottom stays on the area.
    EXPECT_EQ(panelRelaidRect(area, {612, 625, 843, 738}, false), (Rect{612, 408, 843, 738}));
    EXPECT_EQ(panelRelaidRect(area, {100, 50, 331, 163}, false), (Rect{100, 50, 331, 380}));
    EXPECT_EQ(panelRelaidRect(area, {100, 700, 331, 1030}, true), (Rect{100, 625, 331, 738}));

    struct Case {
        Rect panel;
        bool otherOpen;
        Point toolBox, ispList;
    };
    const Case cases[] = {
        // Beside a panel high on the screen; above each other when both are open.
        {{100, 50, 331, 163}, false, {332, 50}, {332, 50}},
        {{100, 400, 331, 513}, true, {332, 218}, {332, 304}},
        {{100, 20, 331, 133}, true, {332, 0}, {332, 0}},
        // Low on the screen: clear of the taskbar.
        {{612, 625, 843, 738}, false, {844, 527}, {844, 613}},
        {{612, 625, 843, 738}, true, {844, 527}, {844, 527}},
        // Against the right edge.
        {{900, 50, 1131, 163}, false, {843, 50}, {843, 50}},
    };
    for (const Case& c : cases) {
        const Point t = toolBoxPosition(area, c.panel, c.otherOpen);
        const Point i = ispListPosition(area, c.panel, c.otherOpen);
        EXPECT_EQ(t.x, c.toolBox.x) << c.panel.left << "," << c.panel.top;
        EXPECT_EQ(t.y, c.toolBox.y) << c.panel.left << "," << c.panel.top;
        EXPECT_EQ(i.x, c.ispList.x) << c.panel.left << "," << c.panel.top;
        EXPECT_EQ(i.y, c.ispList.y) << c.panel.left << "," << c.panel.top;
    }
}

}  // namespace
}  // namespace wlumora
