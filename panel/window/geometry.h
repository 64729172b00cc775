// Where everything of the panel and the Tool Box lies, and which hot spot a point hits.
// Rectangles are half-open, as window rectangles are: a point on the right or bottom edge
// lies outside. No Qt here: the window draws from these tables and the tests read them.
#pragma once

#include <array>
#include <span>
#include <vector>

namespace wlumora {

struct Point {
    int x = 0;
    int y = 0;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const Rect&) const = default;
};

// The panel's forms; the window has neither border nor caption, so these are its client
// sizes too.
constexpr int kPanelWidth = 231;
constexpr int kCollapsedHeight = 113;
constexpr int kExpandedHeight = 330;
constexpr int kToolBoxWidth = 180;
constexpr int kToolBoxHeight = 181;
constexpr int kIspListWidth = 180;
constexpr int kIspListHeight = 95;

// The panel's hot-spot codes; the code of a layer rectangle is its index.
namespace hot {
constexpr int kNone = -1;
constexpr int kIspList = 3;
constexpr int kLinkState = 4;
constexpr int kCaption = 5;
constexpr int kHelp = 6;
constexpr int kClose = 7;
constexpr int kConnect = 8;
constexpr int kDisconnect = 9;
constexpr int kToolBox = 10;
constexpr int kScrollUp = 11;
constexpr int kScrollDown = 12;
constexpr int kDetailsExpanded = 13;
constexpr int kDetailsCollapsed = 14;
constexpr int kFirstSilent = 15;  // 15..27: hot spots without action
constexpr int kLastSilent = 27;
constexpr int kCentreLabel = 29;
constexpr int kFirstStation = 30;  // 30..37: station labels 0..7
constexpr int kLastStation = 37;
}  // namespace hot

constexpr int kStationLabels = 8;
// Stations beyond eight are reached by scrolling a page of eight at a time.
constexpr int kStationsPerPage = 8;

// The panel's one table for drawing and hit-testing. Rectangles 0..27: layer number when
// drawing (0..19), hot-spot code when hit-testing (3..27); then the centre label and the
// eight station labels.
constexpr int kCentreLabelIndex = 28;
constexpr int kFirstStationLabelIndex = 29;
constexpr int kPanelRectCount = kFirstStationLabelIndex + kStationLabels;
extern const std::array<Rect, kPanelRectCount> kPanelRects;
inline const Rect& kCentreLabelRect = kPanelRects[kCentreLabelIndex];
inline const std::span<const Rect, kStationLabels> kStationLabelRects{kPanelRects.data() + kFirstStationLabelIndex,
                                                                      kStationLabels};
// The station map the animation paints; an animation tick repaints only this.
inline const Rect& animationRect() { return kPanelRects[1]; }
// The caption strip, grown by a pixel on every side: dragging there moves the panel.
Rect panelDragRect();
// Where the centre label is drawn (and its tool tip lies), for a client of this width.
Rect centreLabelDrawRect(int clientWidth);

// What the hot spots depend on.
struct HitContext {
    int stationCount = 0;
    int scrollOffset = 0;
    bool modemPresent = false;
    bool modemBusy = false;
    bool collapsed = true;
};
int panelHitTest(Point p, const HitContext& context);

// The stations shown: indexes start..end-1 go to labels 0.. in order.
struct StationRange {
    int start = 0;
    int end = 0;
};
StationRange shownStations(int stationCount, int scrollOffset);
bool scrollUpShown(int stationCount, int scrollOffset);
bool scrollDownShown(int stationCount, int scrollOffset);
// The scroll offset that still shows a station once the list has become stationCount long:
// a page start that is not past the last station, 0 while every station fits.
int clampedScrollOffset(int scrollOffset, int stationCount);

// One name in its label: where its text starts, and whether this and every later label of
// the same paint are cut with an end ellipsis (a label narrower than its name sets that).
struct LabelPlacement {
    int textLeft = 0;
    bool ellipsis = false;
};
LabelPlacement placeLabel(const Rect& label, int textWidth, bool ellipsisSoFar);

// One layer of a paint: its number (its rectangle's index) and the bitmap drawn there.
struct Layer {
    int number = 0;
    int bitmap = 0;
    bool operator==(const Layer&) const = default;
};
struct LayerContext {
    bool collapsed = true;
    bool modemPresent = false;
    bool modemBusy = false;
    int dialState = 0;
    int portStatus = 0;
    int wirelessState = 0;
    int hoverCode = hot::kNone;
    int stationCount = 0;
    int scrollOffset = 0;
    int animFrame = 0;
};
// The layers of a full paint in drawing order; an animation paint draws layer 1 only.
std::vector<Layer> panelLayers(const LayerContext& context, bool animationPaint);

// The details table of the expanded panel: label at (x, y + 2); for a row with a value, ":"
// and the text of its value slot after the middle of the panel.
struct DetailRow {
    int x;
    int y;
    int text;
    int slot;  // -1: a heading without a value
};
constexpr int kValueSlots = 12;
extern const std::array<DetailRow, 15> kDetailRows;
constexpr int kDetailColonX = kPanelWidth / 2 + 2;
constexpr int kDetailValueX = kPanelWidth / 2 + 9;

// Placement on the desktop's work area.
// A corner of the work area: the one nearest the tray's icon.
struct Corner {
    bool left = false;
    bool top = false;
    bool operator==(const Corner&) const = default;
};
// The corner whose quarter of the area holds the middle of the icon; the lower right one
// when the icon's place is not known (an empty rectangle).
Corner nearestCorner(const Rect& area, const Rect& icon);
// The panel when it is shown: near the corner, room for the Tool Box beside it on its right.
// At the right corners it lies 412 pixels from the right edge (the panel and the Tool Box);
// at the left ones against the left edge.
Rect panelShownRect(const Rect& area, bool collapsed, Corner corner = {});
// The shown panel after a change of form or work area: it keeps its place, but its bottom
// stays on the work area.
Rect panelRelaidRect(const Rect& area, const Rect& panel, bool collapsed);
Point toolBoxPosition(const Rect& area, const Rect& panel, bool ispListOpen);
Point ispListPosition(const Rect& area, const Rect& panel, bool toolBoxOpen);

// The Tool Box: rectangle index = layer number = hot-spot code.
namespace toolhot {
constexpr int kNone = -1;
constexpr int kCaption = 2;
constexpr int kHelp = 5;
constexpr int kClose = 6;
constexpr int kFirstSlot = 7;  // 7..14: slots 0..7
constexpr int kLastSlot = 14;
constexpr int kEdit = 15;
constexpr int kNew = 16;
constexpr int kDelete = 17;
}  // namespace toolhot
extern const std::array<Rect, 18> kToolBoxRects;
Rect toolBoxSlotTextRect(int slot);
int toolBoxHitTest(Point p);

}  // namespace wlumora
