// The operation error boxes row by row, with the texts as the table holds them, and the
// question before a key is stored.
#include <gtest/gtest.h>

#include "tests/wizard_core/wizard_strings.h"
#include "ui/message_recorder.h"
#include "wizard/core/error_boxes.h"
#include "wizard/core/texts.h"
#include "tests/support/case_names.h"

namespace ulvo::wizard {
namespace {

using K = OperationKind;

// One row of expectations: the operation and error code put into the data, the exact text the box
// must show with its \r\n breaks, and the number of the box's title in the string table.
struct BoxCase {
    OperationKind operation;
    int32_t code;
    std::string text;  // what the box shows, in English
    int title;
};

// Each case builds its own string table with wizardTable(), so the Messages object in the test
// reads the same texts that the rows below are written against.
class ErrorBox : public ::testing::TestWithParam<BoxCase> {
protected:
    const ui::StringTable strings = wizardTable();
};

// With IsCustomWizard set, the rows are those of the custom wizard. The recorder catches each box
// instead of showing it, and every pair must give exactly one box, with an error icon and only an
// OK button.
TEST_P(ErrorBox, ShowsTheRowOfOperationAndCode) {
    ui::Messages messages(strings);
    ui::MessageRecorder recorder(messages);
    AP_data data;
    data.CurrentOperation = GetParam().operation;
    data.ErrorCode = GetParam().code;
    data.IsCustomWizard = true;
    ShowOperationError(data, messages);
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_EQ(recorder.shown[0].text, GetParam().text);
    EXPECT_EQ(recorder.shown[0].titleNumber, GetParam().title);
    EXPECT_EQ(recorder.shown[0].icon, ui::Icon::kError);
    EXPECT_EQ(recorder.shown[0].buttons, ui::Buttons::kOk);
}

// These three texts are shared by several rows. A row either appends "\r\nError Code : N" with its
// code or shows the text bare, so the same text can appear both ways.
const std::string kNotFound =
    "Failed to find Access Point having the specified ID string.\r\nMake sure the Access Point ID string is entered "
    "correctly before starting scan.";
const std::string kDownload =
    "Failed to download the configuration from the Access Point.\r\nEntered Password is probably wrong.";
const std::string kTooNew =
    "This configurator is older version than the firmware of the Access Point.\r\nCan not configure the Access Point "
    "with this configurator.";

// Code 3 shows the download text under both ScanById and ChangeAddress, with title 18, but only
// the scan row appends the code. ScanById codes 10060 and -1 both fall to the not-found row. Code
// 10 gives the firmware text with title 19 under either scan.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorBox,
    ::testing::Values(
        BoxCase{K::ScanById, 3, kDownload + "\r\nError Code : 3", 18}, BoxCase{K::ScanById, 10, kTooNew, 19},
        BoxCase{K::ScanById, 10060, kNotFound + "\r\nError Code : 10060", 20},
        BoxCase{K::ScanById, -1, kNotFound + "\r\nError Code : -1", 20},
        BoxCase{K::Upload, 2,
                "Failed to configure the Encryption Key to the PC Card.\r\nPlease configure the Encription Key on the "
                "PC Card, after finished configuration.",
                22},
        BoxCase{K::Upload, -1, "Failed to upload setting to Access Point.\r\nTry again from the beginning.", 23},
        BoxCase{K::LinkTest, -1,
                "Check that the Wireless PC Card is operating correctly\r\nand that the Access Point is powered on.",
                21},
        BoxCase{K::PasswordMismatch, 0, "Password failure", 25},
        BoxCase{K::DnsRangeError, 0, "Enter DNS Server Address 0-255 ", 24},
        BoxCase{K::PoolSizeError, 7, "Enter IP Address pool 1-49", 26},
        BoxCase{K::HangupRangeError, 0, "Enter Hangup After 10-2550 second", 27},
        BoxCase{K::LeaseTimeError, 0, "Enter Lease Time 1-720 minute", 28},
        BoxCase{K::ConfigSaveError, 0, "Failed to save the configuration file.", 29},
        BoxCase{K::ConfigLoadError, 0, "This file cannot be loaded.", 30},
        BoxCase{K::AddressPlanError, 0,
                "Illegal combination of Access Point IP address, DHCP Pool and Subnet Mask settings.", 31},
        BoxCase{K::ChangeAddress, 3, kDownload, 18},
        BoxCase{K::ChangeAddress, 10,
                "IP Address you entered is the same IP Address with this PC.\r\nIP Address must be the different IP "
                "Address with this PC.",
                32},
        BoxCase{K::ChangeAddress, 11,
                "IP Address you entered is a different subnet with this PC.\r\nIP Address should be the same subnet "
                "with this PC.",
                32},
        BoxCase{K::ChangeAddress, -1,
                "Failed to changing IP address of the Access Point.\r\nEntered Password is probably wrong.", 32},
        BoxCase{K::ScanByIp, 3, "Can not find the entered IP address's Access Point.", 33},
        BoxCase{K::ScanByIp, 4, "Entered Password is probably wrong.", 34},
        BoxCase{K::ScanByIp, 10, kTooNew, 19},
        // Pairs without a row of their own: a generic failure with the code.
        BoxCase{K::ScanByIp, 10060, "The operation could not be completed.\r\nError Code : 10060", 2},
        BoxCase{K::ExitPause, 0, "The operation could not be completed.\r\nError Code : 0", 2}),
    ulvo::test::namedBy([](const BoxCase& c) {
        // Each name joins the kind's integer value and the code, so no two pairs in the table
        // share a name.
        return "Kind" + std::to_string(static_cast<int>(c.operation)) + "Code" + std::to_string(c.code);
    }));

// The generic row with the third argument false takes its title from item::kBasicProgramTitle.
// With the argument true, as in the table above, the generic title is number 2.
TEST(ErrorBoxGeneric, IsTitledByTheBasicWizardThere) {
    EXPECT_EQ(operationErrorRow(K::BackToModePage, 5, false).title, item::kBasicProgramTitle);
}

// Kinds 0 to 14 are walked as integers, crossed with the listed codes. Each nonzero text number in
// a row, whether text, second part or title, must have non-empty text in both languages. A zero
// number means the row has no such part.
TEST(ErrorBoxTexts, ExistInBothLanguages) {
    const ui::StringTable strings = wizardTable();
    for (int kind = 0; kind <= 14; ++kind) {
        for (int32_t code : {2, 3, 4, 10, 11, -1}) {
            const OperationErrorRow row = operationErrorRow(static_cast<OperationKind>(kind), code, true);
            for (int number : {row.text, row.second, row.title}) {
                if (number == 0) continue;
                EXPECT_FALSE(strings.text(number, ui::Language::kEnglish).empty()) << number;
                EXPECT_FALSE(strings.text(number, ui::Language::kJapanese).empty()) << number;
            }
        }
    }
}

// Three calls show how the text is chosen. An empty new key gives text 2048 even though the key is
// marked edited. The stored key again, with the edited flag set, gives 2050, and the cancel answer
// makes the call return false. A different key with the flag clear gives 2049, and the unanswered
// boxes make the call return true.
TEST(KeyChangeQuestion, SaysWhatHappensToTheKey) {
    const ui::StringTable strings = wizardTable();
    ui::Messages messages(strings);
    ui::MessageRecorder recorder(messages);
    AP_data data;
    data.WepKey = "ab\xE9" "de";
    data.WepKeyEdited = true;
    EXPECT_TRUE(ConfirmKeyChange("", data, messages));  // empty wins over an edited key
    recorder.answerNext(ui::Answer::kCancel);
    EXPECT_FALSE(ConfirmKeyChange("ab\xE9" "de", data, messages));
    data.WepKeyEdited = false;
    EXPECT_TRUE(ConfirmKeyChange("abcde", data, messages));
    ASSERT_EQ(recorder.textNumbers(), (std::vector<int>{2048, 2050, 2049}));
    // The stored key's byte 0xE9 reaches the box as the two bytes C3 A9. The key sits in straight
    // quotes, and the line break here is a bare \n, not the \r\n of the error boxes.
    EXPECT_EQ(recorder.shown[1].text,
              "The Encryption Key will now be changed to \"ab\xC3\xA9" "de\"\nThe Encryption Key for all other "
              "computers must also be changed.");
    // All three boxes share title 15, the OK/Cancel buttons and the information icon, whichever
    // text was chosen.
    for (const ui::MessageRequest& box : recorder.shown) {
        EXPECT_EQ(box.titleNumber, 15);
        EXPECT_EQ(box.buttons, ui::Buttons::kOkCancel);
        EXPECT_EQ(box.icon, ui::Icon::kInformation);
    }
}

}  // namespace
}  // namespace ulvo::wizard
