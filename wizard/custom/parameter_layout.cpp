/*
 * Holds a fixed table of what each connection mode shows, together with the two texts the page
 * derives from stored times.
 */
#include "wizard/custom/parameter_layout.h"

#include <cstdio>
#include <stdexcept>

namespace ostrel {
namespace {

using V = AddressValue;

// Indexed by ConnectionModeIndex, so the entries must keep the enum's order. For the cable modem,
// Check1 has caption 4023 and the first 5 rows follow it. Row i fills Text1 boxes 4i to 4i+3.
const ModeLayout kLayouts[kModeCount] = {
    // Phone
    {2131, 5, {true, true, true, false}, kTabDialup, {{4027, V::kLocalIp}, {4028, V::kLocalMask}}, false, 0, false, 0},
    // Cable modem (router)
    {2132, 4019, {true, true, false, false}, kTabIp,
     {{4024, V::kWanIp}, {4025, V::kWanMask}, {4026, V::kDefaultRouter}, {1020, V::kDns1}, {1021, V::kDns2},
      {4027, V::kLocalIp}, {4028, V::kLocalMask}},
     true, 4023, false, 5},
    // LAN (bridge)
    {2133, 4020, {true, false, false, false}, kTabIp,
     {{4013, V::kLocalIp}, {4014, V::kLocalMask}, {4026, V::kDefaultRouter}}, false, 4030, false, 3},
    // Local only
    {2134, 4021, {true, true, false, false}, kTabIp, {{4013, V::kLocalIp}, {4014, V::kLocalMask}}, false, 0, false, 0},
    // DSL (PPPoE)
    {2135, 4022, {true, true, false, true}, kTabPppoe, {{4027, V::kLocalIp}, {4028, V::kLocalMask}}, false, 0, true, 0},
};

}  // namespace

const ModeLayout& modeLayout(int connectionMode) {
    // Any mode outside 0 to 4, such as 5, throws rather than reading past the table.
    if (connectionMode < 0 || connectionMode >= kModeCount) throw std::out_of_range("connection mode");
    return kLayouts[connectionMode];
}

std::string leaseMinutesText(int32_t seconds) {
    // Fifteen significant digits, as a floating value turns into text: 100 s give
    // 1.66666666666667.
    char text[32];
    // %g drops trailing zeros, so 3600 s give "60" and 90 s give "1.5".
    std::snprintf(text, sizeof text, "%.15g", static_cast<double>(seconds) / 60.0);
    return text;
}

// Any time other than 0 is shown as it is, so 120 gives "120".
std::string pppoeHangupText(int seconds) { return seconds == 0 ? "600" : std::to_string(seconds); }

}  // namespace ostrel
