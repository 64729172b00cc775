// The ID page's SCAN rule, filters and routing, and the temporary address page's
// proposals, octet checks and address checks.
#include <gtest/gtest.h>

#include "tests/wizard_core/wizard_strings.h"
#include "ui/message_recorder.h"
#include "wizard/core/change_ip_page.h"
#include "wizard/core/id_page.h"
#include "tests/support/case_names.h"

namespace ulvo::wizard {
namespace {

struct ScanCase {
    std::string id;
    std::string password;
    bool enabled;
    OperationKind operation;  // when SCAN is pressed
};

class ScanMatrix : public ::testing::TestWithParam<ScanCase> {};

// SCAN copies the password and stores the entered text by the chosen kind: in ApId for a scan by
// ID, otherwise in ApAddress.
TEST_P(ScanMatrix, EnablesAndChoosesTheScan) {
    const ScanCase& c = GetParam();
    EXPECT_EQ(ScanEnabled(c.id, c.password), c.enabled) << c.id;
    if (!c.enabled) return;
    const ui::StringTable strings = wizardTable();
    ui::Messages messages(strings);
    AP_data data;
    data.IsCustomWizard = true;
    ApLibraries libraries;  // SCAN itself calls no library
    IdPage page(data, libraries, messages, strings, {});
    page.idChanged(c.id);
    page.passwordChanged(c.password);
    page.scan();
    EXPECT_EQ(data.CurrentOperation, c.operation);
    EXPECT_EQ(data.CurrentSetupPassword, c.password);
    EXPECT_EQ(c.operation == OperationKind::ScanById ? data.ApId : data.ApAddress, c.id);
}

using K = OperationKind;
// A point after the first character makes the text an address, enabled at any length, as "1." and
// "abcde." show. Otherwise exactly six characters are needed, so ".abcde" scans by ID and ".abc"
// is refused. An empty password disables either kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanMatrix,
    ::testing::Values(ScanCase{"3a0b07", "ravelk", true, K::ScanById}, ScanCase{"3a0b0", "ravelk", false, K::ScanById},
                      ScanCase{"3a0b07a", "ravelk", false, K::ScanById}, ScanCase{"3a0b07", "", false, K::ScanById},
                      ScanCase{"10.0.1.1", "x", true, K::ScanByIp}, ScanCase{"1.", "x", true, K::ScanByIp},
                      ScanCase{"abcde.", "x", true, K::ScanByIp}, ScanCase{".abcde", "x", true, K::ScanById},
                      ScanCase{".abc", "x", false, K::ScanById}, ScanCase{"", "x", false, K::ScanById},
                      ScanCase{"10.0.1.1", "", false, K::ScanByIp}),
    ulvo::test::namedBy([](const ScanCase& c) { return "Id" + c.id + "_Password" + c.password; }));

// Uppercase A and F come back lowered. Digits, a to f, the point and control codes 8 and 17 pass
// unchanged. Anything else, including codes 22, 3 and 127, gives 0.
TEST(IdPageFilters, IdBoxTakesHexDigitsAndPointsOnly) {
    EXPECT_EQ(IdKeyFilter('A'), 'a');
    EXPECT_EQ(IdKeyFilter('F'), 'f');
    for (int key : std::initializer_list<int>{'0', '9', 'a', 'f', '.', 8, 17}) EXPECT_EQ(IdKeyFilter(key), key) << key;
    for (int key : std::initializer_list<int>{'G', 'g', '-', ' ', 22, 3, 127, 0xE9}) EXPECT_EQ(IdKeyFilter(key), 0) << key;
}

// Printable ASCII other than the blank passes, as do control codes 8, 22 and 1. The blank, 0, -1,
// 127 and 0xE9 give 0.
TEST(IdPageFilters, PasswordBoxRefusesBlanksAndWhatIsNotAscii) {
    for (int key : std::initializer_list<int>{'a', '~', '!', 8, 22, 1}) EXPECT_EQ(PasswordKeyFilter(key), key) << key;
    for (int key : std::initializer_list<int>{' ', 0, -1, 127, 0xE9}) EXPECT_EQ(PasswordKeyFilter(key), 0) << key;
}

// The first close is answered with cancel and stays. The second takes the recorder's default and
// ends the program. Both show text 2029. After leaving(), closing asks nothing, and the count
// stays at two boxes.
TEST(IdPageClose, AsksUnlessThePageMovesOn) {
    const ui::StringTable strings = wizardTable();
    ui::Messages messages(strings);
    ui::MessageRecorder recorder(messages);
    AP_data data;
    ApLibraries libraries;
    IdPage page(data, libraries, messages, strings, {});
    recorder.answerNext(ui::Answer::kCancel);
    EXPECT_EQ(page.closeRequested(), IdPage::Close::kStay);
    EXPECT_EQ(page.closeRequested(), IdPage::Close::kEndProgram);
    EXPECT_EQ(recorder.textNumbers(), (std::vector<int>{2029, 2029}));
    EXPECT_EQ(recorder.shown[0].titleNumber, 35);
    EXPECT_EQ(recorder.shown[0].buttons, ui::Buttons::kOkCancel);
    page.leaving();
    EXPECT_EQ(page.closeRequested(), IdPage::Close::kLeave);
    EXPECT_EQ(recorder.shown.size(), 2u);
}

// A failed scan whose code is ErrNeedsNewAddress goes to the change-IP page without a box. Any
// other failure code shows text 2005 and stays. A successful scan goes on to the mode page.
TEST(IdPageRouting, FollowsTheScanOutcome) {
    const ui::StringTable strings = wizardTable();
    ui::Messages messages(strings);
    ui::MessageRecorder recorder(messages);
    AP_data data;
    ApLibraries libraries;
    IdPage page(data, libraries, messages, strings, {});
    data.CurrentOperation = OperationKind::ScanById;
    data.ScanSucceeded = false;
    data.ErrorCode = error_code::ErrNeedsNewAddress;
    EXPECT_EQ(page.afterScan(), IdPage::Next::kChangeIpPage);
    EXPECT_TRUE(recorder.shown.empty());
    IdPage again(data, libraries, messages, strings, {});
    data.ErrorCode = 10060;
    EXPECT_EQ(again.afterScan(), IdPage::Next::kStay);
    EXPECT_EQ(recorder.textNumbers(), (std::vector<int>{2005}));
    data.ScanSucceeded = true;
    EXPECT_EQ(again.afterScan(), IdPage::Next::kModePage);
}

// The members are built in declaration order. The table feeds messages, messages feeds the
// recorder through the constructor, and the page is built last from data, libraries and messages.
class ChangeIp : public ::testing::Test {
protected:
    ChangeIp() : recorder(messages) {}
    std::vector<std::string> octets() const {
        return {page.octet(0), page.octet(1), page.octet(2), page.octet(3)};
    }
    // Passing the text's length as the caret position puts the caret at the end, as real typing
    // does.
    void type(int box, const std::string& text) { page.changed(box, text, static_cast<int>(text.size())); }

    const ui::StringTable strings = wizardTable();
    ui::Messages messages{strings};
    ui::MessageRecorder recorder;
    AP_data data;
    ApLibraries libraries;
    ChangeIpPage page{data, libraries, messages};
};

// The proposal is the PC's host plus one, stepping down instead at the top: .254 gives .253 and
// .255 gives .254. No PC address proposes 1.1.1.1. Every proposal leaves OK enabled.
TEST_F(ChangeIp, ProposesTheNextHostOfThePcsSubnet) {
    struct Case {
        std::optional<std::string> pc;
        std::vector<std::string> proposal;
    };
    for (const Case& c : {Case{"192.168.1.10", {"192", "168", "1", "11"}}, Case{"192.168.1.254", {"192", "168", "1", "253"}},
                          Case{"192.168.1.255", {"192", "168", "1", "254"}}, Case{"10.0.0.0", {"10", "0", "0", "1"}},
                          Case{std::nullopt, {"1", "1", "1", "1"}}}) {
        page.propose(c.pc);
        EXPECT_EQ(octets(), c.proposal) << c.pc.value_or("none");
        EXPECT_TRUE(page.okEnabled());
    }
    // The nullopt case leaves PcAddress as the previous case set it.
    EXPECT_EQ(data.PcAddress, "10.0.0.0");  // kept from the last address that was read
}

TEST_F(ChangeIp, OctetChecks) {
    page.propose("192.168.1.10");
    page.focused(1);
    type(1, "300");  // out of range: back to the box's text when it got the focus
    EXPECT_EQ(page.octet(1), "168");
    EXPECT_TRUE(page.selectAllRequest());
    EXPECT_EQ(recorder.beeps, 1);
    type(1, "25");
    EXPECT_EQ(page.focusRequest(), -1);
    type(1, "255");  // the middle boxes take 255 and 0
    EXPECT_EQ(page.octet(1), "255");
    EXPECT_EQ(page.focusRequest(), 2);  // three digits with the caret at the end move on
    type(2, "0");
    EXPECT_EQ(page.octet(2), "0");
    EXPECT_EQ(recorder.beeps, 1);
    // The first and last boxes refuse 255 and 0 in any written form, emptying the box and
    // disabling OK until "7" is typed. These 8 refusals plus the earlier 300 make 9 beeps.
    for (const std::string refused : {"255", "0", "00", "000"}) {
        for (int box : {0, 3}) {
            type(box, refused);
            EXPECT_EQ(page.octet(box), "") << refused << " in box " << box;
            EXPECT_FALSE(page.okEnabled());
            type(box, "7");
        }
    }
    EXPECT_EQ(recorder.beeps, 9);
    EXPECT_TRUE(page.okEnabled());
    page.changed(3, "12", 1);  // not at the end: no move
    EXPECT_EQ(page.focusRequest(), -1);
}

// Right moves on only with the caret at the end. Point keys move on wherever the caret is, and Up
// at caret 0 moves back. Delete in a one-character box empties it, which disables OK. Backspace at
// caret 0 moves back except in the first box. A typed '.' is refused while a digit is taken.
TEST_F(ChangeIp, MovesBetweenBoxes) {
    page.propose("192.168.1.10");
    EXPECT_TRUE(page.keyDown(0, key::Right, 3, 3));
    EXPECT_EQ(page.focusRequest(), 1);
    EXPECT_FALSE(page.keyDown(0, key::Right, 1, 3));
    EXPECT_TRUE(page.keyDown(1, key::FullStop, 0, 3));
    EXPECT_EQ(page.focusRequest(), 2);
    EXPECT_TRUE(page.keyDown(2, key::Decimal, 0, 1));
    EXPECT_FALSE(page.keyDown(3, key::Down, 2, 2));  // the last box keeps the focus
    EXPECT_TRUE(page.keyDown(3, key::Up, 0, 2));
    EXPECT_EQ(page.focusRequest(), 2);
    EXPECT_FALSE(page.keyDown(0, key::Left, 0, 3));
    EXPECT_TRUE(page.okEnabled());
    EXPECT_FALSE(page.keyDown(2, key::Delete, 0, 1));
    EXPECT_FALSE(page.okEnabled());
    type(2, "5");
    EXPECT_TRUE(page.okEnabled());
    EXPECT_TRUE(page.keyPress(2, key::Backspace, 0));
    EXPECT_EQ(page.focusRequest(), 1);
    EXPECT_TRUE(page.keyPress(0, key::Backspace, 0));
    EXPECT_EQ(page.focusRequest(), -1);
    EXPECT_FALSE(page.keyPress(0, '.', 0));
    EXPECT_TRUE(page.keyPress(0, '4', 0));
    EXPECT_EQ(recorder.beeps, 1);
}

// The PC's own address gives text 2038, and another subnet under the mask gives 2040, both titled
// 32. An empty or all-zero mask lets any other address pass. CurrentOperation becomes
// ChangeAddress whether the page stays or runs.
TEST_F(ChangeIp, OkChecksTheAddressAgainstThePc) {
    struct Case {
        std::string pc, mask;
        std::vector<std::string> octets;
        ChangeIpPage::Ok result;
        int box;  // text number, 0 for none
    };
    for (const Case& c : {Case{"192.168.1.10", "255.255.255.0", {"192", "168", "1", "10"}, ChangeIpPage::Ok::kStay, 2038},
                          Case{"192.168.1.10", "255.255.255.0", {"192", "168", "2", "11"}, ChangeIpPage::Ok::kStay, 2040},
                          // A scan that left no mask: every address but the PC's own passes.
                          Case{"192.168.1.10", "", {"192", "168", "1", "11"}, ChangeIpPage::Ok::kRunWait, 0},
                          Case{"192.168.1.10", "0.0.0.0", {"10", "9", "8", "7"}, ChangeIpPage::Ok::kRunWait, 0},
                          Case{"192.168.1.10", "", {"192", "168", "1", "10"}, ChangeIpPage::Ok::kStay, 2038},
                          Case{"192.168.1.10", "255.255.255.0", {"192", "168", "1", "11"}, ChangeIpPage::Ok::kRunWait, 0},
                          Case{"10.1.2.3", "255.0.0.0", {"10", "200", "", "4"}, ChangeIpPage::Ok::kRunWait, 0}}) {
        recorder.clear();
        data.PcAddress = c.pc;
        data.PcSubnetMask = c.mask;
        // A caret of 0 keeps the checks from moving the focus while the four boxes are filled.
        for (int i = 0; i < 4; ++i) page.changed(i, c.octets[i], 0);
        EXPECT_EQ(page.ok(), c.result);
        EXPECT_EQ(data.CurrentOperation, OperationKind::ChangeAddress);
        EXPECT_EQ(recorder.textNumbers(), c.box ? std::vector<int>{c.box} : std::vector<int>{});
        if (c.box != 0) {
            EXPECT_EQ(recorder.shown[0].titleNumber, 32);
        }
    }
    // The last case's empty third box is written as 0 in both the new address and the octets.
    EXPECT_EQ(data.NewApAddress, "10.200.0.4");
    EXPECT_EQ(data.LocalIpAddress, (IpOctets{10, 200, 0, 4, 0}));
}

}  // namespace
}  // namespace ulvo::wizard
