// The field scrambler: round trips, the row a key and field choose, and every way it fails.
#include <gtest/gtest.h>

#include "wizard/core/scrambler.h"

namespace ulvo::wizard {
namespace {

class Scrambler : public ::testing::Test {
protected:
    const ScrambleTable table = BuildFieldScrambleTable();
};

TEST_F(Scrambler, RoundTripsEveryFieldAndLength) {
    std::string text;
    for (int c = 32; c < 32 + 70; ++c) text += static_cast<char>(c);  // longer than one row of 32
    for (int16_t index = 0; index <= 10; ++index) {
        for (const std::string key : {"", "home", "office-2", "\xE9t\xE9"}) {
            const auto scrambled = ScrambleText(table, index, text, key);
            ASSERT_TRUE(scrambled);
            EXPECT_EQ(scrambled->size(), text.size());
            EXPECT_NE(*scrambled, text);
            EXPECT_EQ(UnscrambleText(table, index, *scrambled, key), text);
        }
    }
    EXPECT_EQ(ScrambleText(table, 3, "", "key"), "");
}

TEST_F(Scrambler, ShiftsByTheRowOfKeySumPlusIndex) {
    // "ab" sums to 195: with index 0 it uses row 5, as the empty key does with index 5.
    EXPECT_EQ(ScrambleText(table, 0, "secret", "ab"), ScrambleText(table, 5, "secret", ""));
    EXPECT_EQ(ScrambleText(table, 0, "secret", "k"), ScrambleText(table, 10, "secret", "k"));
    const auto one = ScrambleText(table, 0, "A", "");
    ASSERT_TRUE(one);
    EXPECT_EQ(static_cast<unsigned char>((*one)[0]), 'A' + table[0][1]);  // position 1 is class 1
    const std::string row(33, 'A');
    const auto wrapped = ScrambleText(table, 0, row, "");
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(static_cast<unsigned char>((*wrapped)[31]), 'A' + table[0][0]);  // position 32
    EXPECT_EQ((*wrapped)[32], (*wrapped)[0]);                                 // position 33
}

// The shifts as files written by earlier builds hold them: a row of "@" (code 64) comes
// out as the row's shifts in letters (A is 1). A table that changed would leave every
// saved configuration file unreadable.
TEST_F(Scrambler, KeepsTheShiftsThatSavedFilesWereWrittenWith) {
    const char* const rows[10] = {
        "RQNWESCSOTTFLAENLSEUBILSCSISUIDO", "BILSCSISUIDBVDOTLEYREAEPNEPETLEU", "EAEPNEPETLEEORQNWESCSOTTFLAENLSR",
        "SOTTFLAENLSEUBILSCSISUIDBVDOTLEC", "SUIDBVDOTLEYREAEPNEPETLEEORQNWEI", "ETLEEORQNWESCSOTTFLAENLSEUBILSCP",
        "ENLSEUBILSCSISUIDBVDOTLEYREAEPNA", "OTLEYREAEPNEPETLEEORQNWESCSOTTFD", "QNWESCSOTTFLAENLSEUBILSCSISUIDBR",
        "ILSCSISUIDBVDOTLEYREAEPNEPETLEEB",
    };
    for (int16_t row = 0; row < 10; ++row) {
        EXPECT_EQ(ScrambleText(table, row, std::string(32, '@'), ""), rows[row]) << row;
    }
}

TEST_F(Scrambler, FailsOutsideItsRanges) {
    EXPECT_FALSE(ScrambleText(table, 0, "\xFF", "key"));            // shifted past 255
    EXPECT_FALSE(UnscrambleText(table, 0, std::string(1, '\0'), "key"));  // below the shift
    EXPECT_FALSE(ScrambleText(table, 0, "text", std::string(129, '\xFF')));  // key sum past 32767
    EXPECT_TRUE(ScrambleText(table, 0, "text", std::string(128, '\xFF')));   // 32640 still fits
    EXPECT_FALSE(ScrambleText(table, 200, "text", std::string(128, '\xFF')));  // with the index
    // At the edges, with row 0's shift of 18 ("R") at position 1: 237 reaches 255 and 238
    // passes it; 18 comes back as 0 and 17 falls below it.
    EXPECT_EQ(ScrambleText(table, 0, "\xED", ""), std::optional<std::string>("\xFF"));
    EXPECT_FALSE(ScrambleText(table, 0, "\xEE", ""));
    EXPECT_EQ(UnscrambleText(table, 0, "\x12", ""), std::optional<std::string>(std::string(1, '\0')));
    EXPECT_FALSE(UnscrambleText(table, 0, "\x11", ""));
}

TEST_F(Scrambler, TheKeyIsTheTitleInTheMachinesCodePage) {
    using ui::CodePage;
    EXPECT_EQ(ScrambleKeyFromUtf8("office", CodePage::kWindows1252), "office");
    EXPECT_EQ(ScrambleKeyFromUtf8("caf\xC3\xA9", CodePage::kWindows1252), "caf\xE9");
    EXPECT_EQ(ScrambleKeyFromUtf8("\xE2\x82\xAC", CodePage::kWindows1252), "\x80");  // the euro sign
    EXPECT_FALSE(ScrambleKeyFromUtf8("\xE8\xA8\xAD\xE5\xAE\x9A", CodePage::kWindows1252));  // 設定
    EXPECT_FALSE(ScrambleKeyFromUtf8("\xC4\x80", CodePage::kWindows1252));                  // U+0100
    EXPECT_FALSE(ScrambleKeyFromUtf8("caf\xC3", CodePage::kWindows1252));  // cut off after its lead byte
    // A Japanese machine holds the title in Windows-31J: 設定 is 90 DD 92 E8.
    EXPECT_EQ(ScrambleKeyFromUtf8("\xE8\xA8\xAD\xE5\xAE\x9A", CodePage::kWindows31J), "\x90\xDD\x92\xE8");
    EXPECT_FALSE(ScrambleKeyFromUtf8("caf\xC3\xA9", CodePage::kWindows31J));
}

}  // namespace
}  // namespace ulvo::wizard
