/*
 * Holds the panel's and Tool Box's layout tables and the rules built on them: which hot spot a
 * point hits given the panel's state, which stations and scroll arrows are shown, which bitmaps
 * make up a paint, and where the panel, Tool Box and ISP list go on the work area. panelHitTest
 * and panelLayers read the same kPanelRects and apply the same conditions (modem present or busy,
 * scroll position, collapsed form), so a change to one rule must be mirrored in the other. All
 * coordinates are plain integers with half-open rectangles.
 */
#include "panel/window/geometry.h"

#include <algorithm>

#include "panel/window/bitmap_numbers.h"
#include "panel/window/texts.h"

namespace wlumora {

// Index is both layer number and hot-spot code; 8/9 and 13/14 are deliberate duplicates resolved
// by state in panelHitTest.
const std::array<Rect, kPanelRectCount> kPanelRects = {{
    {0, 0, 231, 113},     // 0 background of the collapsed panel
    {7, 13, 207, 88},     // 1 station map
    {207, 13, 224, 88},   // 2 scroll bar
    {129, 91, 151, 109},  // 3 ISP list button
    {152, 91, 174, 109},  // 4 link state
    {7, 4, 193, 11},      // 5 caption strip
    {198, 3, 205, 10},    // 6 help
    {208, 3, 215, 10},    // 7 close
    {7, 91, 141, 109},    // 8 connect
    {7, 91, 141, 109},    // 9 disconnect
    {179, 91, 201, 109},  // 10 Tool Box
    {208, 16, 219, 25},   // 11 scroll up
    {208, 75, 219, 84},   // 12 scroll down
    {202, 91, 224, 109},  // 13 details, expanded
    {202, 91, 224, 109},  // 14 details, collapsed
    {14, 122, 22, 128},   // 15..17 bullets of the detail headings
    {14, 178, 22, 184},
    {14, 299, 22, 305},
    {11, 172, 220, 173},  // 18, 19 separator lines
    {11, 293, 220, 294},
    {86, 15, 92, 21},     // 20..27 hot spots without action
    {86, 66, 92, 72},
    {8, 40, 15, 45},
    {152, 40, 158, 45},
    {25, 25, 31, 31},
    {135, 25, 141, 31},
    {135, 57, 141, 63},
    {25, 57, 31, 63},
    {83, 44, 147, 56},    // 28 centre label
    {87, 20, 147, 32},    // 29..36 station labels 0..7
    {87, 71, 147, 83},
    {18, 45, 78, 57},
    {161, 45, 221, 57},
    {36, 30, 96, 42},
    {143, 30, 203, 42},
    {143, 61, 203, 73},
    {36, 61, 96, 73},
}};

// Slots 0..11 index the value texts (kValueSlots); the ISP name row sits last although its y falls
// between the access point rows.
const std::array<DetailRow, 15> kDetailRows = {{
    {26, 117, text::kWirelessStatus, -1},
    {26, 130, text::kEncryption, 0},
    {26, 143, text::kRate, 1},
    {26, 156, text::kChannel, 2},
    {26, 173, text::kAccessPoint, -1},
    {26, 199, text::kPhoneNumber, 3},
    {26, 212, text::kSpeedStatus, 4},
    {26, 225, text::kTime, 5},
    {26, 238, text::kTrafficIn, 6},
    {26, 251, text::kTrafficOut, 7},
    {26, 264, text::kWanAddress, 8},
    {26, 277, text::kLanAddress, 9},
    {26, 294, text::kMyComputer, -1},
    {26, 307, text::kIpAddress, 10},
    {26, 186, text::kIspName, 11},
}};

Rect panelDragRect() {
    const Rect& caption = kPanelRects[hot::kCaption];
    // The caption 7,4,193,11 becomes 6,3,194,12.
    return {caption.left - 1, caption.top - 1, caption.right + 1, caption.bottom + 1};
}

Rect centreLabelDrawRect(int clientWidth) {
    const int centre = clientWidth / 2;
    // The label is 64 wide around the middle; a width of 231 gives x 83..147, the same span as
    // kCentreLabelRect.
    return {centre - 32, 44, centre + 32, 60};
}

bool scrollUpShown(int stationCount, int scrollOffset) {
    // Shown only while the list exceeds a page and the view is past its first page.
    return stationCount > kStationsPerPage && scrollOffset > 0;
}

bool scrollDownShown(int stationCount, int scrollOffset) {
    // Needs at least one station past the page: 12 stations at offset 0 shows it (12 >= 9), at
    // offset 8 does not (12 < 17).
    return stationCount > kStationsPerPage && stationCount >= scrollOffset + kStationsPerPage + 1;
}

int panelHitTest(Point p, const HitContext& context) {
    int code = hot::kNone;
    // Rectangles 0..2 are never hit; the first match from 3 wins, so connect (8) shadows
    // disconnect (9) until remapped below.
    for (int i = hot::kIspList; i <= hot::kLastSilent; ++i) {
        if (kPanelRects[i].contains(p)) {
            code = i;
            break;
        }
    }
    // The centre label overrides a silent hot spot it overlaps, and a station label overrides
    // everything and returns at once.
    if (kCentreLabelRect.contains(p)) code = hot::kCentreLabel;
    for (int k = 0; k < kStationLabels; ++k) {
        if (kStationLabelRects[k].contains(p)) return hot::kFirstStation + k;
    }
    if (code == hot::kScrollUp && !scrollUpShown(context.stationCount, context.scrollOffset)) code = hot::kNone;
    if (code == hot::kScrollDown && !scrollDownShown(context.stationCount, context.scrollOffset)) code = hot::kNone;
    // The connect and disconnect buttons share one place; only the one drawn answers.
    if (code == hot::kConnect && !context.modemPresent) code = hot::kNone;
    if (code == hot::kConnect && context.modemBusy) code = hot::kDisconnect;
    if (code == hot::kDetailsExpanded && context.collapsed) code = hot::kDetailsCollapsed;
    return code;
}

StationRange shownStations(int stationCount, int scrollOffset) {
    const bool scrolling = stationCount > kStationsPerPage;
    StationRange range{scrolling ? scrollOffset : 0, stationCount};
    // 12 stations at offset 8 give 8..12; at offset 0, 0..8.
    if (scrolling && stationCount >= scrollOffset + kStationsPerPage) range.end = scrollOffset + kStationsPerPage;
    return range;
}

int clampedScrollOffset(int scrollOffset, int stationCount) {
    if (stationCount <= kStationsPerPage) return 0;
    // Rounds down to a page start, never past the last page: offset 13 with 10 stations gives 8,
    // and with 8 or fewer stations always 0.
    const int lastPage = (stationCount - 1) / kStationsPerPage * kStationsPerPage;
    return std::clamp(scrollOffset / kStationsPerPage * kStationsPerPage, 0, lastPage);
}

LabelPlacement placeLabel(const Rect& label, int textWidth, bool ellipsisSoFar) {
    // A name wider than its label starts at the label's left and turns the ellipsis on for the
    // rest of the paint; otherwise it is centred, 40 pixels in a 60-wide label starting 10 in.
    if (label.width() < textWidth) return {label.left, true};
    return {label.left + (label.width() - textWidth) / 2, ellipsisSoFar};
}

std::vector<Layer> panelLayers(const LayerContext& c, bool animationPaint) {
    const int frame = std::clamp(c.animFrame, 0, bmp::kAnimationFrames - 1);
    // An animation tick repaints only the station map, so only its frame layer is returned.
    if (animationPaint) return {{1, bmp::kFirstAnimationFrame + frame}};
    // The lit bitmap is chosen when the hovered hot-spot code equals the layer number, which holds
    // because codes are rectangle indexes.
    auto hovered = [&](int layer, int plain, int lit) { return Layer{layer, c.hoverCode == layer ? lit : plain}; };
    std::vector<Layer> layers;
    layers.push_back({0, c.collapsed ? bmp::kCollapsedBackground : bmp::kExpandedBackground});
    layers.push_back({1, bmp::kFirstAnimationFrame + frame});
    layers.push_back({2, bmp::kScrollBar});
    if (c.modemPresent) {
        const int dial = std::clamp(c.dialState, 0, 2);
        layers.push_back(hovered(hot::kIspList, bmp::kIspByDialState[dial], bmp::kIspByDialStateHovered[dial]));
    }
    // Port status 3 shows the peer-to-peer bitmap regardless of the wireless state.
    layers.push_back({hot::kLinkState, c.portStatus == 3 ? bmp::kPeerToPeer
                                                          : bmp::kFirstLinkState + std::clamp(c.wirelessState, 0, 4)});
    layers.push_back({hot::kCaption, bmp::kCaption});
    layers.push_back(hovered(hot::kHelp, bmp::kHelp, bmp::kHelpHovered));
    layers.push_back(hovered(hot::kClose, bmp::kClose, bmp::kCloseHovered));
    if (c.modemPresent && !c.modemBusy) layers.push_back(hovered(hot::kConnect, bmp::kConnect, bmp::kConnectHovered));
    if (c.modemPresent && c.modemBusy) {
        layers.push_back(hovered(hot::kDisconnect, bmp::kDisconnect, bmp::kDisconnectHovered));
    }
    layers.push_back(hovered(hot::kToolBox, bmp::kToolBox, bmp::kToolBoxHovered));
    if (scrollUpShown(c.stationCount, c.scrollOffset)) {
        layers.push_back(hovered(hot::kScrollUp, bmp::kScrollUp, bmp::kScrollUpHovered));
    }
    if (scrollDownShown(c.stationCount, c.scrollOffset)) {
        layers.push_back(hovered(hot::kScrollDown, bmp::kScrollDown, bmp::kScrollDownHovered));
    }
    if (!c.collapsed) {
        layers.push_back(hovered(hot::kDetailsExpanded, bmp::kCollapse, bmp::kCollapseHovered));
    } else {
        layers.push_back(hovered(hot::kDetailsCollapsed, bmp::kExpand, bmp::kExpandHovered));
    }
    if (!c.collapsed) {
        for (int layer = 15; layer <= 17; ++layer) layers.push_back({layer, bmp::kBullet});
        for (int layer = 18; layer <= 19; ++layer) layers.push_back({layer, bmp::kLine});
    }
    return layers;
}

Corner nearestCorner(const Rect& area, const Rect& icon) {
    if (icon.width() <= 0 || icon.height() <= 0) return {};
    // Doubled, so that the middles are whole numbers.
    const int x = icon.left + icon.right;
    const int y = icon.top + icon.bottom;
    return {x < area.left + area.right, y < area.top + area.bottom};
}

Rect panelShownRect(const Rect& area, bool collapsed, Corner corner) {
    const int h = collapsed ? kCollapsedHeight : kExpandedHeight;
    // At a right corner the panel leaves room for the Tool Box and a one-pixel gap: 231 + 180 + 1
    // = 412.
    const int left = corner.left ? area.left : area.right - kPanelWidth - kToolBoxWidth - 1;
    const int top = corner.top ? area.top : area.bottom - h;
    return {left, top, left + kPanelWidth, top + h};
}

Rect panelRelaidRect(const Rect& area, const Rect& panel, bool collapsed) {
    const int h = collapsed ? kCollapsedHeight : kExpandedHeight;
    int top = panel.top;
    // Only moves the panel up, when its new height would pass the work area's bottom; the left
    // edge is kept.
    if (top + h > area.bottom) top = area.bottom - h;
    return {panel.left, top, panel.left + kPanelWidth, top + h};
}

namespace {

// Beside the panel on its right, or against the right edge of the work area.
int besidePanel(const Rect& area, const Rect& panel, int width) {
    // Placed one pixel right of the panel; if it would pass the area's right edge it goes one
    // pixel inside that edge instead.
    return panel.right + width > area.right ? area.right - width - 1 : panel.right + 1;
}

// Kept clear of a taskbar of 30 pixels at the bottom of the work area.
constexpr int kBottomMargin = 30;

}  // namespace

Point toolBoxPosition(const Rect& area, const Rect& panel, bool ispListOpen) {
    Point p{besidePanel(area, panel, kToolBoxWidth), panel.top};
    // With the ISP list open the Tool Box sits above the panel's top, but no higher than y 0.
    if (ispListOpen) p.y = std::max(panel.top - kToolBoxHeight - 1, 0);
    // Checked last, so a panel too low for the Tool Box's height lifts it above the bottom margin
    // even when the ISP list is open.
    if (panel.top + kToolBoxHeight > area.bottom - kBottomMargin) p.y = area.bottom - kToolBoxHeight - kBottomMargin;
    return p;
}

Point ispListPosition(const Rect& area, const Rect& panel, bool toolBoxOpen) {
    Point p{besidePanel(area, panel, kIspListWidth), panel.top};
    if (!toolBoxOpen) {
        if (panel.top + kIspListHeight > area.bottom - kBottomMargin) {
            p.y = area.bottom - kIspListHeight - kBottomMargin;
        }
    } else {
        // With the Tool Box open the list stacks above the panel's top, clamped at y 0; the
        // following check uses the Tool Box's height, not the list's.
        p.y = std::max(panel.top - kIspListHeight - 1, 0);
        if (panel.top + kToolBoxHeight > area.bottom - kBottomMargin) {
            p.y = area.bottom - kToolBoxHeight - kBottomMargin;
        }
    }
    return p;
}

namespace {

// The Tool Box's slot rows lie 17 pixels apart from y 38, each 15 pixels high; its Edit,
// New and Delete buttons stand on the rows of slots 0, 6 and 7.
Rect toolBoxRow(int slot, int left, int right) { return {left, 38 + 17 * slot, right, 53 + 17 * slot}; }

}  // namespace

// Indexes 0..6 are fixed parts; slots fill 7..14 with slot 0 at y 38..53 and slot 7 at 157..172,
// and Edit, New and Delete take the right column of rows 0, 6 and 7.
const std::array<Rect, 18> kToolBoxRects = [] {
    std::array<Rect, 18> r{};
    r[0] = {0, 0, 180, 181};
    r[1] = {3, 2, 19, 18};
    r[2] = {3, 3, 148, 16};
    r[3] = {5, 18, 174, 19};
    r[4] = {6, 24, 13, 31};
    r[5] = {152, 6, 159, 13};
    r[6] = {162, 6, 169, 13};
    for (int k = 0; k < 8; ++k) r[toolhot::kFirstSlot + k] = toolBoxRow(k, 14, 109);
    r[toolhot::kEdit] = toolBoxRow(0, 123, 168);
    r[toolhot::kNew] = toolBoxRow(6, 123, 168);
    r[toolhot::kDelete] = toolBoxRow(7, 123, 168);
    return r;
}();

// The text area, x 30..100, lies inside the slot's 14..109.
Rect toolBoxSlotTextRect(int slot) { return toolBoxRow(slot, 30, 100); }

int toolBoxHitTest(Point p) {
    // Scans from help to delete, so the background and caption never answer and the first match
    // wins.
    for (int i = toolhot::kHelp; i <= toolhot::kDelete; ++i) {
        if (kToolBoxRects[i].contains(p)) return i;
    }
    return toolhot::kNone;
}

}  // namespace wlumora
