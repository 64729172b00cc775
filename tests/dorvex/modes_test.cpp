// The mode defaults byte for byte, from an image of zeros and from one of 0xFF (so that
// every bit the defaults do not name shows it is kept), and the mode exports.
#include <gtest/gtest.h>

#include <map>

#include "src/dorvex/dorvex.h"
#include "src/dorvex/library_state.h"
#include "src/dorvex/modes.h"
#include "image_bytes.h"
#include "tests/support/case_names.h"

using namespace dorvex;
using namespace dorvex_test;

namespace {

// A golden field: its bytes after the defaults, from the zero image and from the 0xFF one.
struct Golden {
    size_t offset;
    Bytes fromZero;
    Bytes fromOnes;
};

Golden same(size_t offset, const Bytes& bytes) { return {offset, bytes, bytes}; }
Golden word(size_t offset, uint16_t fromZero, uint16_t fromOnes) { return {offset, le16(fromZero), le16(fromOnes)}; }

Bytes routes(std::initializer_list<uint16_t> kinds) {
    Bytes table = zeros(50);
    putRoutes(table, "10.0.1.0", "255.255.255.0", kinds);
    return table;
}

// Every field the defaults write, as the mode table gives it; later entries override.
std::vector<Golden> goldenDefaults(int mode) {
    const Bytes placeholder = addr(DORVEX_PLACEHOLDER_WAN_ADDRESS), mask = addr("255.255.255.0");
    const Bytes lan = addr("10.0.1.1"), none = addr("0.0.0.0");
    std::vector<Golden> g = {
        same(1130, mode == 4 ? lan : placeholder), same(1140, mask), same(1136, none),
        same(3402, mode >= 1 && mode <= 5 ? none : placeholder), same(3406, mask),
        same(3410, mode == 3 || mode == 4 ? none : lan), same(3414, mask),
        same(3370, mode == 3 || mode == 4 ? none : lan), same(3374, mask),
        same(3314, mode == 3 ? none : addr("10.0.1.2")), same(3318, mode == 3 ? none : addr("10.0.1.17")),
        same(3334, be32(3600)), same(3322, zeros(12)), same(3338, zeros(32)),
        same(16042, zeros(1292)),
        same(1590, le16(mode == 1 ? 2 : mode == 2 || mode == 5 ? 1 : 0)),
        same(1592, mode == 1 ? routes({0, 1}) : mode == 2 || mode == 5 ? routes({1}) : zeros(50)),
        word(266, mode == 1 ? 0x0002 : 0x0000, mode == 1 ? 0xFFFF : 0xFFFD),
        word(262, mode == 5 ? 0x0400 : 0x0000, mode == 5 ? 0xFFFF : 0xFBFF),
        word(280, mode == 3 ? 0x0000 : 0x4000, mode == 3 ? 0x9FFF : 0xDFFF),
        word(282, 0x0000, 0x9FFF),
        word(360, 0x0000, 0xFFBF),
        word(378, 0x0E0C, 0xFF0C),
        same(1084, le16(mode == 1 ? 0x31 : mode == 5 ? 0x2031 : 0)),
        same(1120, le16(mode == 1 ? 3 : mode == 5 ? 1 : 0)),
        word(854, mode == 5 ? 0x0584 : 0x0000, mode == 5 ? 0xFD84 : 0xF800),
        same(838, le16(mode == 5 ? 0x4000 : 0)),
        same(822, le16(mode == 5 ? 0x1403 : 0)),
    };
    // Word 1096: bits 0, 9 and 15.
    switch (mode) {
    case 1: g.push_back(word(1096, 0x8201, 0xFFFF)); break;
    case 3: g.push_back(word(1096, 0x0001, 0x7DFF)); break;
    case 4: g.push_back(word(1096, 0x8001, 0xFDFF)); break;
    default: g.push_back(word(1096, 0x8200, 0xFFFE)); break;
    }
    // Byte 1098 bit 6.
    const bool dhcpClient = !(mode == 1 || mode == 4 || mode == 5);
    g.push_back({1098, {static_cast<uint8_t>(dhcpClient ? 0x40 : 0x00)}, {static_cast<uint8_t>(dhcpClient ? 0xFF : 0xBF)}});
    // Word 278: bits 13 and 14.
    switch (mode) {
    case 1:
    case 4: g.push_back(word(278, 0x4000, 0xDFFF)); break;
    case 5: g.push_back(word(278, 0x0000, 0x9FFF)); break;
    default: g.push_back(word(278, 0x2000, 0xBFFF)); break;
    }
    return g;
}

struct DefaultsCase {
    int mode;
    uint8_t base;
};

class ModeDefaults : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(ModeDefaults, WriteExactlyTheTableAndKeepEveryOtherByte) {
    const auto [mode, base] = GetParam();
    Image image = filledImage(base);
    writeModeDefaults(image, mode);

    Image expected = filledImage(base);
    for (const Golden& g : goldenDefaults(mode)) put(expected, g.offset, base == 0 ? g.fromZero : g.fromOnes);
    for (size_t i = 0; i < kImageSize; ++i) {
        ASSERT_EQ(image[i], expected[i]) << "mode " << mode << " base " << int(base) << " offset " << i;
    }
    EXPECT_EQ(configModeOf(image), mode);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ModeDefaults,
                         ::testing::Values(DefaultsCase{1, 0x00}, DefaultsCase{2, 0x00}, DefaultsCase{3, 0x00},
                                           DefaultsCase{4, 0x00}, DefaultsCase{5, 0x00}, DefaultsCase{1, 0xFF},
                                           DefaultsCase{2, 0xFF}, DefaultsCase{3, 0xFF}, DefaultsCase{4, 0xFF},
                                           DefaultsCase{5, 0xFF}),
                         ulvo::test::namedBy([](const DefaultsCase& c) {
                             return "Mode" + std::to_string(c.mode) + (c.base == 0 ? "OverZeros" : "OverOnes");
                         }));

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
    void SetUp() override { libraryState().image.fill(0); }
};

TEST_F(ModeExports, SetThenGetGivesEveryMode) {
    for (uint16_t m = 1; m <= 5; ++m) {
        uint16_t mode = m;
        EXPECT_EQ(SetConfigMode(&mode), 0);
        EXPECT_EQ(mode, m);
        uint16_t read = 0;
        EXPECT_EQ(GetConfigMode(&read), 0);
        EXPECT_EQ(read, m);
    }
}

TEST_F(ModeExports, CountryFlagIsTakenOffTheCallersVariableAndKept) {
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

TEST(LibraryStart, NoSaveHasRun) { EXPECT_EQ(GetSaveAPConfigStatus(), 0); }

TEST_F(ModeExports, NullVariablesAreRefused) {
    EXPECT_EQ(GetConfigMode(nullptr), DORVEX_RECORD_REFUSED);
    EXPECT_EQ(SetConfigMode(nullptr), DORVEX_RECORD_REFUSED);
}

}  // namespace
