// The wizards' start-up: the language rule, the operating system table, the title rule
// and the start values.
#include <gtest/gtest.h>

#include "wizard/core/startup.h"
#include "wizard/core/texts.h"
#include "tests/support/case_names.h"

namespace ulvo::wizard {
namespace {

// The platform, major and minor version as reported, and the index DetectOsVersion should give.
struct OsCase {
    uint32_t platform, major, minor;
    int16_t index;
};

class OsTable : public ::testing::TestWithParam<OsCase> {};

// The last argument is the value the caller holds now, 0 here. Where a case expects 0, it cannot
// be told apart from that passed-in value.
TEST_P(OsTable, MapsTheReportedVersion) {
    const OsCase& c = GetParam();
    EXPECT_EQ(DetectOsVersion(c.platform, c.major, c.minor, 0), c.index);
}

// Platform 2 covers 3.51 and 4.0 (3), 5.0 (4), 5.1 (5), and 5.2, 6.0 and 10.0 (6). Platform 1
// gives 1 for minor 10 and 2 for minor 90.
INSTANTIATE_TEST_SUITE_P(Versions, OsTable,
                         ::testing::Values(OsCase{0, 3, 11, -1}, OsCase{1, 4, 0, 0}, OsCase{1, 4, 10, 1},
                                           OsCase{1, 4, 90, 2}, OsCase{1, 4, 3, 0}, OsCase{2, 3, 51, 3},
                                           OsCase{2, 4, 0, 3}, OsCase{2, 5, 0, 4}, OsCase{2, 5, 1, 5},
                                           OsCase{2, 5, 2, 6}, OsCase{2, 6, 0, 6}, OsCase{2, 10, 0, 6},
                                           OsCase{3, 5, 1, 0}),
                         ulvo::test::namedBy([](const OsCase& c) {
                             return "Platform" + std::to_string(c.platform) + "Version" + std::to_string(c.major) + "_" +
                                    std::to_string(c.minor);
                         }));

TEST(OsTableKeeps, TheCurrentValueForUnnamedVersions) {
    // A pair with no row of its own returns the current value passed in: 4 for platform 1, version
    // 5.0, and 2 for platform 7.
    EXPECT_EQ(DetectOsVersion(1, 5, 0, 4), 4);
    EXPECT_EQ(DetectOsVersion(7, 5, 1, 2), 2);
}

// The second column is what the English base 20000 returns and the third what the Japanese base
// 10000 returns. Items 5001 and 5004 are the font face and size that InitApData reads.
ui::StringTable table() {
    return *ui::StringTable::parse("1\tBasic\tJa basic\n2\tCustom\tJa custom\n5001\tDejaVu Sans\tIPAGothic\n"
                                   "5004\t10\t11\n",
                                   ui::Language::kEnglish);
}

TEST(Language, FollowsOnlyTheSystemDefaultLocale) {
    EXPECT_EQ(languageBaseForLocale(1041), kJapaneseBase);
    // Only locale 1041 selects the Japanese base. Every other locale tried, including 0, falls
    // back to English.
    for (uint32_t locale : {1033u, 2052u, 1042u, 0u}) EXPECT_EQ(languageBaseForLocale(locale), kEnglishBase);
    const ui::StringTable strings = table();
    EXPECT_EQ(wizardString(strings, 10000 + item::kCustomProgramTitle), "Ja custom");
    EXPECT_EQ(wizardString(strings, 20000 + item::kCustomProgramTitle), "Custom");
}

TEST(InitApData, SetsTitleFontAndStartValues) {
    struct Case {
        uint32_t locale;
        std::string title;
        std::string wizardTitle;
        bool custom;
        std::string face;
        int size;
    };
    // "Ostrel" makes the custom wizard, while "Quenby" and lowercase "ostrel" make the basic one,
    // so the title match is case-sensitive.
    for (const Case& c : {Case{1041, "Ostrel", "Ja custom", true, "IPAGothic", 11},
                          Case{1033, "Ostrel", "Custom", true, "DejaVu Sans", 10},
                          Case{1033, "Quenby", "Basic", false, "DejaVu Sans", 10},
                          Case{1033, "ostrel", "Basic", false, "DejaVu Sans", 10}}) {
        AP_data data;
        // Non-start values are preset so that each check below proves InitApData overwrote them.
        data.ErrorCode = 10060;
        data.Channel = 7;
        data.DhcpPoolSize = 3;
        data.PhonePageReview = true;
        StartFacts facts;
        facts.systemDefaultLocale = c.locale;
        facts.applicationTitle = c.title;
        facts.platformId = 1;
        facts.major = 4;
        facts.minor = 90;
        facts.programFolder = "/opt/ulvo";
        InitApData(data, table(), facts);
        EXPECT_EQ(data.WizardTitle, c.wizardTitle) << c.title;
        EXPECT_EQ(data.IsCustomWizard, c.custom) << c.title;
        EXPECT_EQ(data.SharedFontFace, c.face);
        EXPECT_EQ(data.SharedFontSize, c.size);
        EXPECT_EQ(data.LanguageBase, c.locale == 1041 ? 10000 : 20000);
        // Platform 1, version 4.90 is the row that maps to index 2 in the OS table.
        EXPECT_EQ(data.OsIndex, os_index::WindowsMe);
        EXPECT_EQ(data.ErrorCode, 0);
        EXPECT_EQ(data.Channel, 1);
        EXPECT_EQ(data.DhcpPoolSize, 16);
        EXPECT_EQ(data.DhcpLeaseSeconds, 60);
        EXPECT_EQ(data.DialHangupSeconds, 180);
        EXPECT_FALSE(data.PhonePageReview);
        EXPECT_EQ(data.PanelFillColor, 0xABB7BAu);
        // The help path is the same in every case, including "Quenby", so it comes from the
        // program folder and not from the application title.
        EXPECT_EQ(data.HelpFile, "/opt/ulvo/help/Ostrel.chm");
        EXPECT_NE(data.FieldScrambleTable, ScrambleTable{});
    }
}

}  // namespace
}  // namespace ulvo::wizard
