// The confirmation page's upload, the finish page's card follow-up and upload report, and
// the version box, with the wizard's real texts and error boxes.
#include "wizard/custom/closing_pages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/wizard_custom/wizard_bench.h"

namespace {

using namespace ostrel;
using ulvo::wizard::OperationKind;
namespace os = ulvo::wizard::os_index;

class ClosingPages : public ::testing::Test, protected ostrel_test::WizardBench {
protected:
    ClosingPages() {
        services.storeApConfig = [this] {
            ++stores;
            return storeResult;
        };
        // Records each operation the wait dialog was opened for, and decides the upload's outcome
        // as a real upload would.
        services.runWaitDialog = [this] {
            waits.push_back(data.CurrentOperation);
            if (data.CurrentOperation == OperationKind::Upload) data.UploadSucceeded = uploadSucceeds;
        };
        services.checkAdapter = [this] { return adapter; };
        // Records each card call as "setKey key name", so a test compares one string per call.
        services.setCardWepAndEssid = [this](int32_t setKey, const std::string& key, const std::string& name) {
            cardCalls.push_back(std::to_string(setKey) + " " + key + " " + name);
            return cardResult;
        };
    }

    int stores = 0;
    int16_t storeResult = 0;
    bool uploadSucceeds = true;
    std::vector<OperationKind> waits;
    // The matrix below offers the card change only when this is 1.
    int32_t adapter = 1;
    int32_t cardResult = 0;
    std::vector<std::string> cardCalls;
};

// Titles run 7..11 for connection modes 0..4, and any other mode gives 0. The caution texts of the
// two wizards differ only for modes 1 and 2 (custom 2009 and 2011, basic 2008 and 2010).
TEST_F(ClosingPages, ConfirmationTextsPerModeAndWizard) {
    ConfirmPage page(services);
    const int custom[] = {2007, 2009, 2011, 2012, 2013};
    const int basic[] = {2007, 2008, 2010, 2012, 2013};
    for (int16_t mode = 0; mode < 5; ++mode) {
        data.ConnectionMode = mode;
        data.IsCustomWizard = true;
        EXPECT_EQ(page.title(), 7 + mode);
        EXPECT_EQ(page.caution(), custom[mode]);
        data.IsCustomWizard = false;
        EXPECT_EQ(page.caution(), basic[mode]);
    }
    data.ConnectionMode = 5;
    EXPECT_EQ(page.title(), 0);
    EXPECT_EQ(page.caution(), 0);
}

// Three uploads in a row. A refused store shows box 4034 and never opens the wait dialog. A failed
// upload shows 2017 and stays on the page. A successful one moves to the finish page.
TEST_F(ClosingPages, UploadStoresThenSendsAndFailuresStay) {
    ConfirmPage page(services);
    storeResult = -1;
    EXPECT_FALSE(page.upload());
    EXPECT_TRUE(waits.empty()) << "refused values are not sent";
    EXPECT_EQ(boxes(), std::vector<int>{4034});

    storeResult = 0;
    uploadSucceeds = false;
    data.ErrorCode = -1;
    EXPECT_FALSE(page.upload());
    EXPECT_EQ(waits, std::vector<OperationKind>{OperationKind::Upload});
    EXPECT_EQ(boxes().back(), 2017);
    EXPECT_TRUE(pages.empty());

    uploadSucceeds = true;
    EXPECT_TRUE(page.upload());
    // Each of the three uploads called the store, including the one whose store was refused.
    EXPECT_EQ(stores, 3) << "every UPLOAD packs the values again";
    EXPECT_EQ(pages, std::vector<Page>{Page::kFinish});

    page.back();
    EXPECT_EQ(pages.back(), Page::kApConfig);
}

TEST_F(ClosingPages, TheCardFollowUpMatrix) {
    struct Case {
        bool keyChanged, nameChanged;
        int32_t adapter;
        int16_t os;
        ulvo::ui::Answer answer;
        int32_t cardResult;
        std::vector<int> boxes;
        const char* call;  // "" for none
    };
    using ulvo::ui::Answer;
    const Case cases[] = {
        {false, false, 1, os::Windows2000, Answer::kYes, 0, {}, ""},
        {false, true, 1, os::Windows2000, Answer::kYes, 0, {2057}, "0 oldkey newname"},
        {false, true, 1, os::Windows2000, Answer::kNo, 0, {2057, 2052}, ""},
        {true, false, 1, os::Windows98, Answer::kYes, 0, {2058}, "1 newkey oldname"},
        {true, true, 1, os::WindowsMe, Answer::kNo, 0, {2059, 2054}, ""},
        {true, false, 1, os::Windows98, Answer::kNo, 0, {2058, 2053}, ""},
        {true, true, 1, os::WindowsMe, Answer::kYes, 0x10000, {2059}, "1 newkey newname"},
        {true, true, 1, os::Windows2000, Answer::kYes, 5, {2059, 2046}, "1 newkey newname"},
        {true, false, 1, os::WindowsXp, Answer::kYes, 0, {2058}, ""},
        {true, false, 1, os::Windows95, Answer::kYes, 0, {2058}, ""},
        {false, true, 1, os::WindowsNt4, Answer::kYes, 0, {2057}, ""},
        {false, true, 0, os::Windows2000, Answer::kYes, 0, {2057}, ""},
        {false, true, 1, os::Win32s, Answer::kYes, 0, {2057}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keyChanged) + std::to_string(c.nameChanged) + " os " + std::to_string(c.os));
        recorder.clear();
        cardCalls.clear();
        data.CurrentOperation = OperationKind::Upload;
        data.ErrorCode = 0;
        data.DownloadedWepKey = "oldkey";
        data.DownloadedNetworkName = "oldname";
        data.WepKey = c.keyChanged ? "newkey" : "oldkey";
        data.NetworkName = c.nameChanged ? "newname" : "oldname";
        adapter = c.adapter;
        data.OsIndex = c.os;
        cardResult = c.cardResult;
        // The change is offered only when the key or name changed, the adapter answers 1, and the
        // system is one of three. Every other row gets an information box with OK and no card
        // call.
        const bool offered = (c.keyChanged || c.nameChanged) && c.adapter == 1 &&
                             (c.os == os::Windows98 || c.os == os::WindowsMe || c.os == os::Windows2000);
        // Queues the answer the yes/no box will receive; information boxes need none.
        if (offered) recorder.answerNext(c.answer);
        FinishPage(services).cardFollowUp();
        EXPECT_EQ(boxes(), c.boxes);
        // A name-only change passes 0 and the old key ("0 oldkey newname"), while a key change
        // passes 1 and the new key.
        EXPECT_EQ(cardCalls, std::string(c.call).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call});
        if (!c.boxes.empty()) {
            const bool asked = offered;
            // The first box's buttons and text show whether the follow-up asked (2060, yes/no) or
            // only informed (2061, OK).
            EXPECT_EQ(recorder.shown[0].buttons, asked ? ulvo::ui::Buttons::kYesNo : ulvo::ui::Buttons::kOk);
            EXPECT_NE(recorder.shown[0].text.find(strings.text(asked ? 2060 : 2061)), std::string::npos);
        }
        // A card result of 5 adds box 2046 and sets `ErrorCode` to 2, while 0x10000 leaves both as
        // they were for 0.
        EXPECT_EQ(data.ErrorCode, c.cardResult == 5 ? 2 : 0);
    }
    // Opened by anything but an upload: nothing.
    recorder.clear();
    data.CurrentOperation = OperationKind::ExitPause;
    FinishPage(services).cardFollowUp();
    EXPECT_TRUE(boxes().empty());
}

class UploadReport : public ClosingPages {
protected:
    // Fixing the time zone to UTC makes the report's local time predictable. The folder name
    // carries the process ID so parallel runs do not share it.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        folder = std::filesystem::temp_directory_path() / ("ostrel-report-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        data.ApId = "0a1b2c";
        // The report trims the trailing blanks: the expected line reads "Network Name (SSID):
        // Office net".
        data.NetworkName = "Office net  ";
        data.UploadedWepKey = "ab3d5";
        data.UploadedSetupPassword = "ravelk";
    }
    void TearDown() override {
        // Restores write permission first, because one test makes the folder read-only and removal
        // would otherwise fail.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder);
    }
    static std::string bytes(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // 2026-12-15 23:05:09 UTC
    const std::chrono::system_clock::time_point when = std::chrono::system_clock::from_time_t(1797375909);
    std::filesystem::path folder;
};

TEST_F(UploadReport, TheExactBlockAppendedPerFinish) {
    // The block is CRLF-separated: a time header, a 52-character rule, four values with key and
    // password shown as eight asterisks, the rule again and a blank line. It is written to the
    // file named ID + "conf".
    const std::string rule(52, '=');
    const std::string block = "Uploaded Configuration:  as of 12/15/2026 11:05:09 PM\r\n" + rule +
                              "\r\nAccess Point ID: 0a1b2c\r\nNetwork Name (SSID): Office net\r\n"
                              "Encryption Key: ********\r\nSetup Password: ********\r\n" + rule + "\r\n\r\n";
    FinishPage page(services);
    page.finish(folder, when);
    const std::filesystem::path file = folder / "0a1b2cconf";
    EXPECT_EQ(bytes(file), block);
    // Finishing also opens the wait dialog for the exit pause and ends the wizard.
    EXPECT_EQ(waits, std::vector<OperationKind>{OperationKind::ExitPause});
    EXPECT_TRUE(ended);

    // An empty key is written as an empty value rather than asterisks, and the second finish
    // appends after the first block.
    data.UploadedWepKey = "";  // encryption switched off
    page.finish(folder, when);
    const std::string second = bytes(file).substr(block.size());
    EXPECT_NE(second.find("\r\nEncryption Key: \r\n"), std::string::npos) << second;
    EXPECT_EQ(bytes(file).substr(0, block.size()), block) << "earlier blocks stay";
}

TEST_F(UploadReport, JapaneseLabelsAndDate) {
    ostrel_test::WizardBench ja(ulvo::ui::Language::kJapanese);
    ja.data.ApId = "0a1b2c";
    // The English clock counts 12, 1 .. 11 in each half of the day; the Japanese one 0 .. 23.
    const struct {
        int hour;
        const char* english;
        const char* japanese;
    } times[] = {
        {23, "12/15/2026 11:05:09 PM", "2026/12/15 23:05:09"}, {0, "12/15/2026 12:05:09 AM", "2026/12/15 0:05:09"},
        {1, "12/15/2026 1:05:09 AM", "2026/12/15 1:05:09"},    {12, "12/15/2026 12:05:09 PM", "2026/12/15 12:05:09"},
        {11, "12/15/2026 11:05:09 AM", "2026/12/15 11:05:09"},
    };
    const std::string head = "Uploaded Configuration:  as of ";
    for (const auto& t : times) {
        SCOPED_TRACE(t.hour);
        // Steps back from the fixed instant so the clock shows each listed hour: hour 0 lies 23
        // hours earlier.
        const auto at = when - std::chrono::hours(23 - t.hour);
        // The prefix length covers the header, the time and the CRLF, so only the first line is
        // compared.
        EXPECT_EQ(uploadReport(data, strings, at).substr(0, head.size() + std::strlen(t.english) + 2), head + t.english + "\r\n");
        EXPECT_EQ(uploadReport(ja.data, ja.strings, at).substr(0, head.size() + std::strlen(t.japanese) + 2), head + t.japanese + "\r\n");
    }
    const std::string block = uploadReport(ja.data, ja.strings, when);
    // The labels are in the Japanese system's code page: Shift-JIS, no UTF-8.
    EXPECT_EQ(block.find("\xe3"), std::string::npos);
    EXPECT_NE(block.find(": 0a1b2c\r\n"), std::string::npos);
}

TEST_F(UploadReport, OnlyAStationIdNamesTheFileAndAFailedWriteEndsNormally) {
    // Of these five IDs only "0A1B2C" yields a file name; path pieces, five characters and non-hex
    // letters yield an empty path.
    for (const char* id : {"../etc", "0a1b2", "zzzzzz", "/tmp/x", "0A1B2C"}) {
        data.ApId = id;
        const bool named = std::string(id) == "0A1B2C";
        EXPECT_EQ(!uploadReportFile(data, strings, folder).empty(), named) << id;
    }
    data.ApId = "../../x";
    // An ID that cannot name a file writes nothing, yet the finish still ends the wizard.
    FinishPage(services).finish(folder, when);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(ended);

    // The root user can write into a read-only folder, so the failed-write case runs only for
    // other users.
    if (geteuid() != 0) {
        ended = false;
        data.ApId = "0a1b2c";
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        FinishPage(services).finish(folder, when);
        EXPECT_TRUE(ended);
    }
    // Appending into a folder that does not exist reports false instead of creating it.
    EXPECT_FALSE(appendUploadReport(folder / "no-such" / "0a1b2cconf", "x"));
}

TEST_F(ClosingPages, TheVersionBoxReadsTheMacEachTime) {
    data.FirmwareVersionText = "3.83";
    int reads = 0;
    int32_t result = 0;
    // Counts the MAC reads and answers with `result`, so the test controls whether each read
    // succeeds.
    services.getMacAddress = [&](const std::string&, std::string& mac) {
        ++reads;
        mac = "00-5A-3C-01-02-03";
        return result;
    };
    EXPECT_EQ(openVersionBox(services).mac, "00-5A-3C-01-02-03");
    result = -1;
    // After a failed read, the MAC is empty both in the box and in `data.ApMacAddress`. The
    // firmware text still comes from `FirmwareVersionText`, and the count shows each opening read
    // the MAC again.
    const VersionInfo info = openVersionBox(services);
    EXPECT_EQ(info.mac, "");
    EXPECT_EQ(info.firmware, "3.83");
    EXPECT_EQ(data.ApMacAddress, "");
    EXPECT_EQ(reads, 2);
}

}  // namespace
