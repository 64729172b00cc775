// The shared pages as the basic wizard runs them: the ID page that takes only a station ID,
// the confirmation page's BACK to the basic pages, and the upload report without the
// network name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/wizard_custom/wizard_bench.h"
#include "wizard/core/id_page.h"
#include "wizard/custom/closing_pages.h"

namespace {

using ostrel::Page;
using ulvo::wizard::IdPage;
using ulvo::wizard::OperationKind;

// The basic wizard's ID page, built on the bench's data, messages and strings, with empty
// libraries.
class BasicIdPage : public ::testing::Test, protected ostrel_test::WizardBench {
protected:
    BasicIdPage() { data.IsCustomWizard = false; }
    ulvo::wizard::ApLibraries libraries;  // the page's rules call no library
    IdPage page{data, libraries, messages, strings, {}};
};

// SCAN is enabled only for exactly six hex digits together with a non-empty password; a capital ID
// is taken in lower case. SCAN turns the operation into ScanById and copies the ID and the
// password.
TEST_F(BasicIdPage, ScanWantsSixHexDigitsTypedOrPasted) {
    const struct {
        const char* id;
        const char* password;
        bool enabled;
        const char* apId;  // what SCAN takes
    } cases[] = {
        {"3a0b07", "ravelk", true, "3a0b07"},
        {"3A0B07", "ravelk", true, "3a0b07"},  // pasted in capitals
        {"3a0b07", "", false, ""},
        {"3a0b0", "ravelk", false, ""},
        {"zzzzzz", "ravelk", false, ""},      // pasted: no filter saw it
        {"3a0b0.", "ravelk", false, ""},      // the custom wizard scans this by address
        {"10.0.1.1", "ravelk", false, ""},
        {"../x/y", "ravelk", false, ""},
        {"3a 0b7", "ravelk", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        page.idChanged(c.id);
        page.passwordChanged(c.password);
        EXPECT_EQ(page.scanEnabled(), c.enabled);
        if (!c.enabled) continue;
        // Seeded as ScanByIp so that the check sees scan() change it.
        data.CurrentOperation = OperationKind::ScanByIp;
        page.scan();
        EXPECT_EQ(data.CurrentOperation, OperationKind::ScanById);
        EXPECT_EQ(data.ApId, c.apId);
        EXPECT_EQ(data.CurrentSetupPassword, c.password);
    }
}

// The flag is flipped after construction, and the limits, filter and note follow it, so the page
// reads IsCustomWizard on each call. The filter returns 0 to drop a key, lowers a capital, and
// passes 8, backspace, through.
TEST_F(BasicIdPage, TheBoxTakesSixCharactersWithoutAPointAndTheNoteHasNoAddressLine) {
    EXPECT_EQ(page.idMaxLength(), 6);
    EXPECT_EQ(page.idKeyFilter('.'), 0);
    EXPECT_EQ(page.idKeyFilter('B'), 'b');
    EXPECT_EQ(page.idKeyFilter('g'), 0);
    EXPECT_EQ(page.idKeyFilter(8), 8);
    const std::string note = page.note();
    EXPECT_EQ(note.find("IP Address"), std::string::npos) << note;
    EXPECT_EQ(note.find("\r\n"), note.rfind("\r\n")) << "two lines";
    EXPECT_EQ(note.substr(0, 20), "Make sure that the A");

    data.IsCustomWizard = true;
    EXPECT_EQ(page.idMaxLength(), 15);
    EXPECT_EQ(page.idKeyFilter('.'), '.');
    EXPECT_NE(page.note().find("IP Address"), std::string::npos);
}

class BasicConfirm : public ::testing::Test, protected ostrel_test::WizardBench {
protected:
    BasicConfirm() { data.IsCustomWizard = false; }
};

// Traced: mode 0 reopens the phone page and clears only its review flag. Mode 4 does the same for
// DSL. Modes 1 to 3 return to the mode page with BackToModePage and clear both flags.
TEST_F(BasicConfirm, BackReopensThePageOfTheModeInItsEntryState) {
    const Page expected[] = {Page::kPhoneMode, Page::kSelectMode, Page::kSelectMode, Page::kSelectMode, Page::kDslMode};
    for (int16_t mode = 0; mode < 5; ++mode) {
        SCOPED_TRACE(mode);
        data.ConnectionMode = mode;
        data.PhonePageReview = true;
        data.DslPageReview = true;
        data.CurrentOperation = OperationKind::Upload;
        pages.clear();
        ostrel::ConfirmPage(services).back();
        EXPECT_EQ(pages, std::vector<Page>{expected[mode]});
        EXPECT_EQ(data.PhonePageReview, mode != 0);
        EXPECT_EQ(data.DslPageReview, mode != 4);
        EXPECT_EQ(data.CurrentOperation == OperationKind::BackToModePage, mode >= 1 && mode <= 3);
    }
}

// A -1 from storeApConfig must stop the upload before the wait dialog, show box 4034 titled 31,
// and move to no page.
TEST_F(BasicConfirm, ValuesTheLibraryRefusesAreNotUploaded) {
    int waits = 0;
    services.storeApConfig = [] { return int16_t{-1}; };
    services.runWaitDialog = [&] { ++waits; };
    EXPECT_FALSE(ostrel::ConfirmPage(services).upload());
    EXPECT_EQ(waits, 0);
    ASSERT_EQ(boxes(), std::vector<int>{4034});
    EXPECT_EQ(recorder.shown[0].titleNumber, 31);
    EXPECT_TRUE(pages.empty());
}

// TZ is set to UTC so the 12-hour timestamp is fixed. The report goes to the ApId followed by
// "conf", masks the key, and leaves out NetworkName even though it is set. Each line ends in CRLF
// between two rules of 52 '=' characters.
TEST_F(BasicConfirm, TheUploadReportHasNoNetworkNameLine) {
    setenv("TZ", "UTC", 1);
    tzset();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quenby-report-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    data.ApId = "0a1b2c";
    data.NetworkName = "Office net";
    data.UploadedWepKey = "0x1a2b3c4d5e";
    data.UploadedSetupPassword = "";
    const auto when = std::chrono::system_clock::from_time_t(1797375909);  // 2026-12-15 23:05:09
    ostrel::FinishPage(services).finish(folder, when);

    const std::string rule(52, '=');
    std::ifstream in(folder / "0a1b2cconf", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "Uploaded Configuration:  as of 12/15/2026 11:05:09 PM\r\n" + rule +
                         "\r\nAccess Point ID: 0a1b2c\r\nEncryption Key: ********\r\nSetup Password: \r\n" + rule +
                         "\r\n\r\n");
    EXPECT_TRUE(ended);
    std::filesystem::remove_all(folder);
}

}  // namespace
