// What the parameter pages show per mode, where it is more than a copy of the table.
#include <gtest/gtest.h>

#include <cstring>

#include "wizard/custom/parameter_layout.h"

namespace {

using namespace ostrel;

TEST(ParameterLayout, EveryModeSelectsOneOfItsOwnTabsAndShowsTheIpTab) {
    for (int mode = 0; mode < kModeCount; ++mode) {
        const ModeLayout& layout = modeLayout(mode);
        EXPECT_TRUE(layout.tabs[layout.selectedTab]) << mode;
        EXPECT_TRUE(layout.tabs[kTabIp]) << mode;
        EXPECT_LE(layout.rows.size(), static_cast<size_t>(kAddressRows));
        EXPECT_LE(layout.rowsFollowingCheck, static_cast<int>(layout.rows.size()));
        EXPECT_EQ(layout.staticCaption != 0, layout.rowsFollowingCheck != 0) << mode;
        // Only the cable modem shows the WAN side; the rest edit the access point's own
        // address in row 0.
        EXPECT_EQ(layout.rows[0].value == AddressValue::kWanIp, mode == kModeCable) << mode;
    }
    EXPECT_THROW(modeLayout(5), std::out_of_range);
    EXPECT_THROW(modeLayout(-1), std::out_of_range);
}

TEST(ParameterLayout, LeaseAndHangupTexts) {
    // The box holds three characters: 100 s show "1.6".
    const std::pair<int, const char*> leases[] = {{90, "1.5"}, {0, "0"}, {100, "1.6"}, {60, "1"}, {43200, "720"},
                                                  {30, "0.5"}, {7, "0.1"}};
    for (const auto& [seconds, shown] : leases) {
        EXPECT_EQ(leaseMinutesText(seconds).substr(0, 3), shown) << seconds;
    }
    EXPECT_EQ(leaseMinutesText(100), "1.66666666666667");
    EXPECT_EQ(pppoeHangupText(0), "600");
    EXPECT_EQ(pppoeHangupText(45), "45");
    EXPECT_FALSE(pppoeHangupEnabled(0));
    EXPECT_TRUE(pppoeHangupEnabled(1));
    EXPECT_TRUE(pppoeHangupEnabled(-1));
    EXPECT_TRUE(clientIdEnabled(372, false));
    EXPECT_FALSE(clientIdEnabled(371, false));
    EXPECT_FALSE(clientIdEnabled(383, true));
}

}  // namespace
