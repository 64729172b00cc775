// The wizards' helpers against vectors worked out by hand from the rules they follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "wizard/core/helpers.h"
#include "tests/support/case_names.h"

namespace ulvo::wizard {
namespace {

using namespace std::string_literals;

// Decoding does not give back the plain text, so the decoded result is listed apart from the
// input.
struct DialCase {
    std::string plain;
    std::string code;
    std::string decoded;  // what decoding the code gives back
};

class DialString : public ::testing::TestWithParam<DialCase> {};

TEST_P(DialString, EncodesAndDecodes) {
    EXPECT_EQ(EncodeDialString(GetParam().plain), GetParam().code);
    EXPECT_EQ(DecodeDialString(GetParam().code), GetParam().decoded);
}

// '(' and ')' both encode as D, '-' as E, '*' as A, '#' as B, ',' as C and '.' as F. Blanks and
// '+' are dropped, but a letter empties the whole code: "abc x" gives "". Decoding writes D
// alternately as '(' and ')', so ")0(" comes back as "(0)".
INSTANTIATE_TEST_SUITE_P(Vectors, DialString,
                         ::testing::Values(DialCase{"(1) 2-3", "D1D2E3", "(1)2-3"},
                                           DialCase{"+81*#,.9", "81ABCF9", "81*#,.9"},
                                           DialCase{")0(", "D0D", "(0)"},
                                           DialCase{"", "", ""},
                                           DialCase{"abc x", "", ""}),
                         ulvo::test::namedBy([](const DialCase& c) { return "Dial" + c.plain; }));

// Characters the code never produces are skipped: lowercase letters, G and blanks, so "1a2G3 d"
// keeps only 123. The lowercase d is dropped while an uppercase D is a parenthesis, and four Ds
// alternate to "()()".
TEST(DialString, DecodingDropsWhatTheCodeDoesNotHold) {
    EXPECT_EQ(DecodeDialString("1a2G3 d"), "123");
    EXPECT_EQ(DecodeDialString("DDDD"), "()()");
}

struct AddressCase {
    std::string text;
    IpOctets octets;
};

class AddressText : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressText, ReadsFourOctets) { EXPECT_EQ(IpStringToArray(GetParam().text), GetParam().octets); }

// The vectors show how each part is read. Blanks at the ends are trimmed, and an octet over 255
// reads as 0, as 300 does here. Missing parts are 0, and text after an embedded NUL is not read.
// Only the first four parts count. Leading digits are kept, so "3x" gives 3 and "010" gives 10,
// while a part with no number or an overlong number gives 0. An empty part between points gives 0.
// The fifth entry stays 0 in every case.
INSTANTIATE_TEST_SUITE_P(
    Vectors, AddressText,
    ::testing::Values(AddressCase{" 10.0.300.7 ", {10, 0, 0, 7, 0}}, AddressCase{"10.0", {10, 0, 0, 0, 0}},
                      AddressCase{"", {0, 0, 0, 0, 0}}, AddressCase{"192.168.0.1\0" "99.1"s, {192, 168, 0, 1, 0}},
                      AddressCase{"1.2.3.4.5.6", {1, 2, 3, 4, 0}}, AddressCase{"a.b.c.d", {0, 0, 0, 0, 0}},
                      AddressCase{"010. 20.3x.99999999999", {10, 20, 3, 0, 0}},
                      AddressCase{"1..2.", {1, 0, 2, 0, 0}}),
    ulvo::test::namedBy([](const AddressCase& c) { return "Text" + c.text; }));

TEST(AddressText, WritesAndWeighsOctets) {
    EXPECT_EQ(IpArrayToString({192, 168, 0, 1, 0}), "192.168.0.1");
    EXPECT_EQ(IpArrayToString({0, 0, 0, 0, 0}), "0.0.0.0");
    EXPECT_EQ(IpArrayToLong({255, 255, 255, 0, 0}), -256);
    EXPECT_LT(IpArrayToLong({192, 168, 0, 1, 0}), 0);
    EXPECT_EQ(IpArrayToLong({10, 0, 0, 1, 0}), 0x0A000001);
    EXPECT_EQ(IpArrayToLong({127, 1, 2, 3, 0}) & IpArrayToLong({255, 255, 255, 0, 0}), 0x7F010200);
}

// Blanks at the ends go, and nothing from a NUL on survives, so "  \0abc" yields an empty string.
// LeadingNumber skips leading blanks and reads digits. A minus sign stops it at 0, and a value
// past the int32 range is clamped to INT32_MAX.
TEST(TextFields, TrimThenCutAtNul) {
    EXPECT_EQ(TrimAtNull("  abc  "), "abc");
    EXPECT_EQ(TrimAtNull("abc\0junk  "s), "abc");
    EXPECT_EQ(TrimAtNull("  \0abc"s), "");
    EXPECT_EQ(LeadingNumber("  42abc"), 42);
    EXPECT_EQ(LeadingNumber("-5"), 0);
    EXPECT_EQ(LeadingNumber("99999999999"), INT32_MAX);
}

struct ChannelCase {
    std::string text;
    // These are only the leading entries checked after the split. The rest of the list is not
    // compared.
    std::vector<int16_t> entries;  // the first entries of the list afterwards
};

class ChannelList : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelList, SplitsOnEveryNonDigit) {
    // The list is filled with 99 first, so any entry the split never writes still shows 99 and
    // marks where writing stopped.
    std::array<int16_t, kChannelListEntries> list;
    list.fill(99);
    SplitChannelList(GetParam().text, list);
    EXPECT_EQ(std::vector<int16_t>(list.begin(), list.begin() + GetParam().entries.size()), GetParam().entries);
}

// A separator ends an entry even when nothing precedes it. So "1, 2" gives 1, 0, 2, and a trailing
// comma adds a 0 entry. Empty text writes a single 0, and nothing after the NUL is read, as the 5
// never appears. With seventeen numbers given, the checked first fifteen hold 1 to 15.
INSTANTIATE_TEST_SUITE_P(
    Vectors, ChannelList,
    ::testing::Values(ChannelCase{"1,2,3,4,5,6,7,8,9,10,11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 99, 99, 99, 99}},
                      ChannelCase{"1, 2", {1, 0, 2, 99}}, ChannelCase{"1,2,", {1, 2, 0, 99}},
                      ChannelCase{"", {0, 99}}, ChannelCase{" 3,4 \0" "5"s, {3, 4, 0, 99}},
                      ChannelCase{"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17",
                                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}}),
    ulvo::test::namedBy([](const ChannelCase& c) {
        // The name carries the text and every expected entry, so cases that differ only in their
        // results still get distinct names.
        std::string name = "Text" + c.text + "_Gives";
        for (int16_t entry : c.entries) name += "_" + std::to_string(entry);
        return name;
    }));

struct VersionCase {
    std::string text;
    int16_t version;
    std::string versionText;
};

class FirmwareVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FirmwareVersion, ReadsTheVersionWord) {
    AP_data data;
    ParseFirmwareVersion(GetParam().text, data);
    EXPECT_EQ(data.FirmwareVersion, GetParam().version);
    EXPECT_EQ(data.FirmwareVersionText, GetParam().versionText);
}

// The version word is major × 100 + minor. "3.05" gives 305, but the text prints the minor as a
// number, "3.5". Later numbers such as "rev 1.0" or "boot V2.1" do not replace the first one
// found. Where no major is read, only the minor remains: 84 and "0.84". No number gives 0 and
// "0.0". V999.99 clamps the word to INT16_MAX while the text keeps "999.99".
INSTANTIATE_TEST_SUITE_P(Vectors, FirmwareVersion,
                         ::testing::Values(VersionCase{"TVRA-M470 V3.83", 383, "3.83"},
                                           VersionCase{"  Firmware V3.05 ", 305, "3.5"},
                                           VersionCase{"V3.84", 384, "3.84"},
                                           VersionCase{"3.80", 380, "3.80"},
                                           VersionCase{"TVRA-M470 V3.84 rev 1.0", 384, "3.84"},
                                           VersionCase{"TVRA-M470 V3.90 boot V2.1", 390, "3.90"},
                                           VersionCase{"TVRA-M480 2.10 build 7", 210, "2.10"},
                                           VersionCase{"Ulvo Station V3.84", 84, "0.84"},
                                           VersionCase{"x v3.83", 83, "0.83"},
                                           VersionCase{"BaseBoot", 0, "0.0"},
                                           VersionCase{"", 0, "0.0"},
                                           VersionCase{"V999.99", INT16_MAX, "999.99"}),
                         ulvo::test::namedBy([](const VersionCase& c) { return "Text" + c.text; }));

// The prefix must match in case: the lowercase name leaves ApId as it was. Leading blanks before
// the prefix are allowed. Up to six characters after the prefix and a blank are taken, so a
// shorter "0f1e" is kept whole. The prefix alone leaves ApId unchanged.
TEST(StationIdInName, TakesTheSixCharactersAfterAKnownPrefix) {
    AP_data data;
    data.ApId = "kept";
    ExtractApIdFromName("tvra-m480 a1b2c3", data);
    EXPECT_EQ(data.ApId, "kept");
    ExtractApIdFromName("TVRA-M480 a1b2c3 Ulvo Station", data);
    EXPECT_EQ(data.ApId, "a1b2c3");
    ExtractApIdFromName("  TVRA-M470 0f1e", data);
    EXPECT_EQ(data.ApId, "0f1e");
    ExtractApIdFromName("TVRA-M470", data);
    EXPECT_EQ(data.ApId, "0f1e");
}

struct KeyCase {
    std::string key;
    bool valid;
};

class HexKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HexKey, ChecksTwelveCharacterKeys) { EXPECT_EQ(CheckHexKey(GetParam().key), GetParam().valid) << GetParam().key; }

// A twelve-character key must start with 0x or 0X and carry ten hex digits, not all zero. A blank
// in front fails even at that length. Keys of any other length, the empty key included, pass.
INSTANTIATE_TEST_SUITE_P(Vectors, HexKey,
                         ::testing::Values(KeyCase{"0XabcdefABCD", true}, KeyCase{"0x000000000a", true},
                                           KeyCase{"0x0000000000", false}, KeyCase{"1x0123456789", false},
                                           KeyCase{"0x012345678g", false}, KeyCase{"abcde", true},
                                           KeyCase{"", true}, KeyCase{" 0x123456789", false},
                                           KeyCase{"0y0123456789", false}),
                         ulvo::test::namedBy([](const KeyCase& c) { return "Key" + c.key; }));

TEST(ConfigurationFile, RecordLengthProbeReadsRecord27) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("wizard-cfg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    };
    // Record 27 begins at 26 × 130 = 3380. The long file holds 3 there and "abc" from two bytes
    // on, and every byte in the short file is zero.
    std::string longFile(27 * 130, '\0');
    longFile[26 * 130] = 3;
    longFile.replace(26 * 130 + 2, 3, "abc");
    std::string shortFile(27 * 130, '\0');
    EXPECT_EQ(IsLongRecordCfg(write("long.cfg", longFile)), true);
    EXPECT_EQ(IsLongRecordCfg(write("short.cfg", shortFile)), false);
    EXPECT_EQ(IsLongRecordCfg(write("tiny.cfg", "x")), false);
    // A file that ends between the two bytes: the missing one reads as zero.
    EXPECT_EQ(IsLongRecordCfg(write("cut.cfg", longFile.substr(0, 26 * 130 + 1))), true);
    EXPECT_EQ(IsLongRecordCfg(write("cut-empty.cfg", shortFile.substr(0, 26 * 130 + 1))), false);
    // A file that cannot be opened gives nullopt, not false, so callers can tell it apart from a
    // short-record file.
    EXPECT_EQ(IsLongRecordCfg(folder / "missing.cfg"), std::nullopt);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ulvo::wizard
