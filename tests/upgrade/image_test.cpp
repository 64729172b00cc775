// The carried image and the version texts the checks read from it and from the access
// point's description.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "src/dorvex/config_image.h"
#include "upgrade/firmware_image.h"
#include "upgrade/versions.h"

namespace {

using namespace fennick;

TEST(CarriedImage, HoldsADefaultConfigurationTheVersionTextAndNothingElseWhereTheChecksLook) {
    const std::span<const uint8_t> firmware = carriedFirmware();
    ASSERT_EQ(firmware.size(), kFirmwareSize);
    const std::span<const uint8_t, dorvex::kImageSize> config(firmware.data(), dorvex::kImageSize);
    EXPECT_TRUE(dorvex::headerSignatureValid(config));
    EXPECT_TRUE(dorvex::imageChecksumValid(config));
    EXPECT_EQ(versionTextOffset(firmware), 17339u);
    EXPECT_EQ(imageVersionText(firmware), "3.83");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&firmware[dorvex::img::kCommunitySlot])), "ravelk");
}

// A reset-mode upgrade uploads the image's own configuration: it must be the local-only
// factory network of the mode defaults, byte for byte where those defaults place it.
TEST(CarriedImage, ItsConfigurationIsTheLocalOnlyFactoryNetwork) {
    const std::span<const uint8_t> firmware = carriedFirmware();
    ASSERT_GE(firmware.size(), dorvex::kImageSize);
    struct Field {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    } const fields[] = {
        {"interface address", 1130, {10, 0, 1, 1}},
        {"interface mask", 1140, {255, 255, 255, 0}},
        {"interface router", 1136, {0, 0, 0, 0}},
        {"LAN address", 3410, {10, 0, 1, 1}},
        {"LAN mask", 3414, {255, 255, 255, 0}},
        {"DHCP server address", 3370, {10, 0, 1, 1}},
        {"DHCP server mask", 3374, {255, 255, 255, 0}},
        {"first pool address", 3314, {10, 0, 1, 2}},
        {"last pool address", 3318, {10, 0, 1, 17}},
        {"lease, seconds, big-endian", 3334, {0x00, 0x00, 0x0E, 0x10}},
        {"WAN address", 3402, {0, 0, 0, 0}},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(std::vector<uint8_t>(firmware.begin() + f.offset, firmware.begin() + f.offset + f.bytes.size()),
                  f.bytes);
    }
    // Word 1096: bridged (bit 0) and local only (bit 15); word 266 bit 1 clear (not phone).
    const uint16_t modeWord = static_cast<uint16_t>(firmware[1096] | firmware[1097] << 8);
    EXPECT_EQ(modeWord & 0x8001, 0x8001);
    EXPECT_EQ(firmware[266] & 0x02, 0);
}

TEST(Versions, NumbersAreReadAsTheStandardConversionReadsThemAndNoFurther) {
    const struct {
        std::string_view text;
        double number;
    } cases[] = {
        {"3.83", 3.83},     {"  3.6 build", 3.6}, {"-2.5x", -2.5}, {"+1e1V", 10.0}, {"V3.8", 0},
        {"", 0},            {".5", 0.5},          {"3.", 3.0},     {"0x1A", 0},      {"inf", 0},
        {".", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(readNumber(c.text), c.number) << c.text;
    // A text that ends inside its number is read to its end, not past it.
    const std::string_view cut("2.25", 3);
    EXPECT_DOUBLE_EQ(readNumber(cut), 2.2);
    // Blanks up to the end of the memory they lie in: nothing past them is looked at (the
    // sanitizers' build sees a look past the end).
    const std::unique_ptr<char[]> blanks(new char[3]{' ', ' ', ' '});
    EXPECT_DOUBLE_EQ(readNumber(std::string_view(blanks.get(), 3)), 0);
}

TEST(Versions, TheAccessPointsVersionsComeFromItsDescription) {
    const struct {
        const char* description;
        double base;
        std::optional<std::string> version;
    } cases[] = {
        {"TVRA-M470 V3.80", 3.80, "3.80"},
        {"TVRA-M470 3.61 build", 0, "3.61"},           // only the model's V: base 0
        {"TVRA-M470 V3.79 boot V2.1", 2.1, "3.79"},    // the last V gives the base version
        {"TVRA-M470 V3", 3, "3"},                      // cut where the description ends
        {"TVRA-M470", 0, ""},
        {"Ulvo Station", 0, std::nullopt},             // no character of the model text
        {"", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(baseVersion(c.description), c.base) << c.description;
        EXPECT_EQ(accessPointVersionText(c.description), c.version) << c.description;
    }
    // Only the first 255 characters of a description count: a "V" at the 256th is not the last.
    const std::string longDescription = "TVRA-M470 V3.79" + std::string(240, 'x') + "V2.1";
    EXPECT_DOUBLE_EQ(baseVersion(longDescription), 3.79);
    EXPECT_EQ(accessPointVersionText(longDescription), "3.79");
    EXPECT_EQ(compareVersions(3.83, 3.83), Comparison::kSame);
    EXPECT_EQ(compareVersions(3.80, 3.83), Comparison::kImageNewer);
    EXPECT_EQ(compareVersions(3.90, 3.83), Comparison::kAccessPointNewer);
}

TEST(Versions, TheImagesVersionTextMustHoldAPointAndASpace) {
    const struct {
        const char* text;
        std::optional<std::string> version;
    } cases[] = {
        {"V3.83 firmware", "3.83"}, {"D3.90 beta", "3.90"}, {"v4.0 x", "4.0 "}, {"3.83 plain", "3.83"},
        {"V3.83", std::nullopt},    {"V383 firmware", std::nullopt},        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> firmware(carriedFirmware().begin(), carriedFirmware().end());
        std::fill_n(firmware.begin() + 17339, kVersionTextSize, uint8_t{0});
        std::memcpy(&firmware[17339], c.text, std::strlen(c.text));
        EXPECT_EQ(imageVersionText(firmware), c.version) << c.text;
    }
    // A text without a NUL in its 80 bytes is read as 79 characters; the image's end is
    // never passed, wherever its jump leads.
    std::vector<uint8_t> firmware(carriedFirmware().begin(), carriedFirmware().end());
    std::fill_n(firmware.begin() + 17339, kVersionTextSize, uint8_t{'.'});
    firmware[17339 + 78] = ' ';
    EXPECT_EQ(imageVersionText(firmware), "....");
    firmware[17339 + 78] = '.';
    firmware[17339 + 79] = ' ';
    EXPECT_EQ(imageVersionText(firmware), std::nullopt);
    std::vector<uint8_t> shortImage(firmware.begin(), firmware.begin() + 17345);
    EXPECT_EQ(imageVersionText(shortImage), std::nullopt);  // "......" with no space
    dorvex::putWord(firmware, kJumpDisplacementAt, 0xFFF0);   // a jump backwards, before byte 0
    EXPECT_EQ(imageVersionText(firmware), std::nullopt);
}

}  // namespace
