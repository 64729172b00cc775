// The panel's and the Tool Box's bitmaps by resource number, with their sizes. The image
// generator draws each of them into its family "wlumora-panel" as <number>.png (and at scale
// 2 as <number>@2x.png).
#pragma once

#include <array>

namespace wlumora::bmp {

// The panel.
constexpr int kCollapsedBackground = 209;
// Together with the collapsed background, the two forms share width 231 in kSizes below, matching
// the panel's client width, and differ only in height (113 and 330).
constexpr int kExpandedBackground = 173;
// panelLayers adds the animation frame, clamped to 0..5, to this number, so the six frames must
// stay consecutive.
constexpr int kFirstAnimationFrame = 139;  // 139..144: frames 0..5
constexpr int kAnimationFrames = 6;
constexpr int kScrollBar = 236;
constexpr int kCaption = 191;
// Each plain/hovered pair is chosen in panelLayers by whether the hovered hot-spot code equals the
// button's layer number.
constexpr int kClose = 210, kCloseHovered = 211;
constexpr int kHelp = 212, kHelpHovered = 213;
// Connect and disconnect are drawn in the same rectangle; panelLayers draws only one of them, by
// whether the modem is busy.
constexpr int kConnect = 147, kConnectHovered = 148;
constexpr int kDisconnect = 166, kDisconnectHovered = 167;
constexpr int kToolBox = 161, kToolBoxHovered = 162;
constexpr int kCollapse = 159, kCollapseHovered = 160;
constexpr int kExpand = 163, kExpandHovered = 164;
// Indexed by the dial state after clamping it to 0..2; the hovered array must keep the same order.
constexpr std::array<int, 3> kIspByDialState = {168, 169, 170};
constexpr std::array<int, 3> kIspByDialStateHovered = {226, 233, 234};
// A port status of 3 replaces this row with kPeerToPeer.
constexpr int kFirstLinkState = 151;  // 151..155: WirelessState 0..4
constexpr int kPeerToPeer = 216;
constexpr int kScrollUp = 193, kScrollUpHovered = 194;
constexpr int kScrollDown = 195, kScrollDownHovered = 196;
// The bullet and the line are drawn only in the expanded form: the bullet on layers 15..17, the
// line on 18 and 19.
constexpr int kBullet = 174;
constexpr int kLine = 175;
constexpr int kStationDot = 157;
constexpr int kOwnStationDot = 222;

// The Tool Box.
constexpr int kToolBoxBackground = 219;
constexpr int kToolBoxCaption = 192;
constexpr int kToolBoxLine = 223;
constexpr int kSlotEmpty = 185;
// The in-use slot has four looks, hovered and selected combined; the stored slot has no
// hovered-selected look.
constexpr int kSlotInUse = 178, kSlotInUseHovered = 179, kSlotInUseSelected = 180, kSlotInUseHoveredSelected = 181;
constexpr int kSlotStored = 182, kSlotStoredHovered = 183, kSlotStoredSelected = 184;
constexpr int kEdit = 188, kEditHovered = 189;
constexpr int kNew = 176, kNewHovered = 177;
constexpr int kDelete = 186, kDeleteHovered = 187;

// One entry of kSizes: a resource number from the constants above and its drawn width and height
// in pixels.
struct Size {
    int number;
    int width;
    int height;
};

// Every bitmap at the size it is drawn.
constexpr Size kSizes[] = {
    {209, 231, 113}, {173, 231, 330}, {139, 200, 75}, {140, 200, 75}, {141, 200, 75}, {142, 200, 75},
    {143, 200, 75}, {144, 200, 75}, {236, 17, 75}, {191, 192, 7}, {210, 7, 7}, {211, 7, 7},
    {212, 7, 7}, {213, 7, 7}, {147, 120, 18}, {148, 120, 18}, {166, 120, 18}, {167, 120, 18},
    {161, 22, 18}, {162, 22, 18}, {159, 22, 18}, {160, 22, 18}, {163, 22, 18}, {164, 22, 18},
    {168, 22, 18}, {169, 22, 18}, {170, 22, 18}, {226, 22, 18}, {233, 22, 18}, {234, 22, 18},
    {151, 22, 18}, {152, 22, 18}, {153, 22, 18}, {154, 22, 18}, {155, 22, 18}, {216, 22, 18},
    {193, 11, 9}, {194, 11, 9}, {195, 11, 9}, {196, 11, 9}, {174, 7, 7}, {175, 211, 1},
    {157, 6, 6}, {222, 6, 6},
    {219, 180, 181}, {192, 146, 14}, {223, 211, 1}, {185, 95, 15}, {178, 95, 15}, {179, 95, 15},
    {180, 95, 15}, {181, 95, 15}, {182, 95, 15}, {183, 95, 15}, {184, 95, 15}, {188, 45, 15},
    {189, 45, 15}, {176, 45, 15}, {177, 45, 15}, {186, 45, 15}, {187, 45, 15},
};

}  // namespace wlumora::bmp
