// The mode defaults byte for byte, from an image of zeros and from one of 0xFF (so that
// every bit the defaults do not name shows it is kept), and the mode exports.
#include <gtest/gtest.h>

#include <map>

#include "src/dorvex/dorvex.h"
#include "src/dorvex/library_state.h"
#include "src/dorvex/modes.h"
#include "image_bytes.h"
#include "mode_defaults.h"
#include "tests/support/case_names.h"

using namespace dorvex;
using namespace dorvex_test;

namespace {

struct DefaultsCase {
    int mode;
    uint8_t base;
};

class ModeDefaults : public ::testing::TestWithParam<DefaultsCase> {};

// The expected image starts from the same fill and takes each golden field in list order, so later
// entries override earlier ones; every other byte must keep the fill, which over 0xFF shows that
// no unnamed bit was cleared.
TEST_P(ModeDefaults, WriteExactlyTheTableAndKeepEveryOtherByte) {
    const auto [mode, base] = GetParam();
    Image image = filledImage(base);
    writeModeDefaults(image, mode);

    Image expected = filledImage(base);
    for (const Golden& g : goldenDefaults(mode)) put(expected, g.offset, base == 0 ? g.fromZero : g.fromOnes);
    // ASSERT stops at the first differing offset, so one broken field gives one message rather
    // than thousands.
    for (size_t i = 0; i < kImageSize; ++i) {
        ASSERT_EQ(image[i], expected[i]) << "mode " << mode << " base " << int(base) << " offset " << i;
    }
    EXPECT_EQ(configModeOf(image), mode);
}

// Ten cases: each of modes 1 to 5 over a zero image and over a 0xFF image, named for example
// Mode3OverOnes.
INSTANTIATE_TEST_SUITE_P(EveryMode, ModeDefaults,
                         ::testing::Values(DefaultsCase{1, 0x00}, DefaultsCase{2, 0x00}, DefaultsCase{3, 0x00},
                                           DefaultsCase{4, 0x00}, DefaultsCase{5, 0x00}, DefaultsCase{1, 0xFF},
                                           DefaultsCase{2, 0xFF}, DefaultsCase{3, 0xFF}, DefaultsCase{4, 0xFF},
                                           DefaultsCase{5, 0xFF}),
                         ulvo::test::namedBy([](const DefaultsCase& c) {
                             return "Mode" + std::to_string(c.mode) + (c.base == 0 ? "OverZeros" : "OverOnes");
                         }));

// The cases show the order: bit 1 of word 266 gives 1 whatever else is set, then bit 10 of word
// 262 gives 5, then bit 0 of word 1096 gives 4 when bit 15 is also set and 3 when not; with none
// of these the mode is 2.
TEST(ConfigModeOf, TheFirstBitThatHoldsDecides) {
    struct Case {
        uint16_t w266, w262, w1096;
        int mode;
    } cases[] = {
        {0x0002, 0x0400, 0x8001, 1},  // phone shadows everything
        {0x0000, 0x0400, 0x8001, 5},  // PPPoE with its Ethernet option
        {0x0000, 0x0000, 0x8000, 2},
        {0x0000, 0x0000, 0x8001, 4},
        {0x0000, 0x0000, 0x0001, 3},
        {0x0000, 0x0000, 0x0000, 2},  // an image never loaded
    };
    for (const Case& c : cases) {
        Image image = filledImage(0);
        put(image, 266, le16(c.w266));
        put(image, 262, le16(c.w262));
        put(image, 1096, le16(c.w1096));
        EXPECT_EQ(configModeOf(image), c.mode);
    }
}

// The exports, on the library's own image copy.
class ModeExports : public ::testing::Test {
protected:
    // Zeroing the library's image makes each test independent of what earlier tests stored.
    void SetUp() override { libraryState().image.fill(0); }
};

TEST_F(ModeExports, SetThenGetGivesEveryMode) {
    for (uint16_t m = 1; m <= 5; ++m) {
        uint16_t mode = m;
        EXPECT_EQ(SetConfigMode(&mode), 0);
        // A plain mode value is left as the caller passed it.
        EXPECT_EQ(mode, m);
        uint16_t read = 0;
        EXPECT_EQ(GetConfigMode(&read), 0);
        EXPECT_EQ(read, m);
    }
}

TEST_F(ModeExports, CountryFlagIsTakenOffTheCallersVariableAndKept) {
    // With the country flag the setting becomes 0 and the flag is removed from the caller's
    // variable; a later set without it makes the setting 1.
    uint16_t mode = ModePhone | CountryPrefixFlag;
    EXPECT_EQ(SetConfigMode(&mode), 0);
    EXPECT_EQ(mode, ModePhone);
    EXPECT_EQ(libraryState().countrySetting, 0);
    uint16_t read = 0;
    GetConfigMode(&read);
    EXPECT_EQ(read, ModePhone);

    mode = ModeCableRouter;
    SetConfigMode(&mode);
    EXPECT_EQ(libraryState().countrySetting, 1);
}

TEST_F(ModeExports, AModeOutsideOneToFiveIsRefusedAndChangesNothing) {
    // Setting a valid mode first gives a known image and countrySetting 1 for the refused values
    // to leave unchanged.
    uint16_t mode = ModeLocalOnly;
    SetConfigMode(&mode);
    const Image before = libraryState().image;
    for (uint16_t bad : {uint16_t{0}, uint16_t{6}, uint16_t{7}, uint16_t{0x80}, uint16_t{0x87}, uint16_t{0xFFFF}}) {
        uint16_t value = bad;
        EXPECT_EQ(SetConfigMode(&value), DORVEX_RECORD_REFUSED) << bad;
        EXPECT_EQ(value, bad);
        EXPECT_EQ(libraryState().image, before);
        EXPECT_EQ(libraryState().countrySetting, 1);
    }
    uint16_t read = 0;
    GetConfigMode(&read);
    EXPECT_EQ(read, ModeLocalOnly);
}

TEST_F(ModeExports, LanBridgeDefaultsLeaveAPoolOfOne) {
    uint16_t mode = ModeLanBridge;
    SetConfigMode(&mode);
    AccessPointConfig record;
    mode = ModeLocalOnly;  // the pool read of a layout that has one
    GetAccessPointConfig(&mode, &record);
    EXPECT_EQ(record.mode.localOnly.poolSize, 1);
}

// Not a fixture test: it reads the save status without touching the library's image.
TEST(LibraryStart, NoSaveHasRun) { EXPECT_EQ(GetSaveAPConfigStatus(), 0); }

TEST_F(ModeExports, NullVariablesAreRefused) {
    EXPECT_EQ(GetConfigMode(nullptr), DORVEX_RECORD_REFUSED);
    EXPECT_EQ(SetConfigMode(nullptr), DORVEX_RECORD_REFUSED);
}

}  // namespace
