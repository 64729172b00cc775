// The phone-line and DSL pages on boxes without a display, with the wizard's real texts and
// boxes: the walk through entry and review, the stored-password lock, the DNS octet box,
// the hang-up limits and what each page stores.
#include "wizard/basic/account_page.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/wizard_custom/wizard_bench.h"
#include "wizard/core/helpers.h"
#include "wizard/custom/model_text_box.h"

namespace {

using namespace quenby;
using ostrel::ModelTextBox;
using ostrel::Page;
using ulvo::wizard::OperationKind;

// Runs every test twice through GetParam(), once for the phone-line page and once for the DSL
// page; the fields used here, such as data, services, pages, errors, recorder and boxes(), come
// from WizardBench.
class AccountPageTest : public ::testing::TestWithParam<AccountKind>, protected ostrel_test::WizardBench {
protected:
    // Each stored password and its confirmation differ only by a blank at opposite ends. A NEXT
    // that compares them can therefore pass only if it trims both first. Both hang-up values start
    // at 0, so the 0-to-600 rule for DSL can be seen.
    AccountPageTest() {
        data.IsCustomWizard = false;
        data.DialAccountId = "dial-user";
        data.DialPassword = "secret ";
        data.DialPasswordConfirm = " secret";
        data.PhoneNumber1 = ulvo::wizard::EncodeDialString("0311-555");
        data.DialHangupSeconds = 0;
        data.PppoeAccountId = "dsl-user";
        data.PppoePassword = "secret";
        data.PppoePasswordConfirm = "secret";
        data.PppoeHangupSeconds = 0;
        data.PppoeConnectMode = 1;
        data.DialingMode = 1;
        data.Dns1 = {10, 0, 0, 53, 0};
    }
    bool phone() const { return GetParam() == AccountKind::kPhone; }
    // The page this kind reports when it shows itself again, in either its entry or its review
    // state.
    Page self() const { return phone() ? Page::kPhoneMode : Page::kDslMode; }

    // Rebuilds the page and every box from the current data. Anything typed but not stored by NEXT
    // is lost. The boxes are cleared before the page is reset because each box was built on the
    // page's text1() or text2() model. The boxes are attached before bindFields and load run, the
    // same order DslListTest uses.
    AccountPage& open() {
        boxes1_.clear();
        boxes2_.clear();
        page_.reset();
        page_ = std::make_unique<AccountPage>(services, GetParam());
        const auto& limits = account_box::limits(GetParam());
        for (size_t i = 0; i < limits.size(); ++i) {
            boxes1_.push_back(std::make_unique<ModelTextBox>(focus_, page_->text1(), static_cast<int>(i), limits[i]));
        }
        for (int i = 0; i < account_box::kOctets; ++i) {
            boxes2_.push_back(std::make_unique<ModelTextBox>(focus_, page_->text2(), i, account_box::kOctetLimit));
        }
        page_->bindFields();
        page_->load();
        return *page_;
    }
    ModelTextBox& t1(int index) { return *boxes1_[static_cast<size_t>(index)]; }
    ModelTextBox& t2(int index) { return *boxes2_[static_cast<size_t>(index)]; }
    // The hang-up box's index differs by kind, so account_box::hangup picks it.
    ModelTextBox& hangup() { return t1(account_box::hangup(GetParam())); }
    // These return references into data, so a test can seed the stored value before open() and
    // also read what NEXT stored.
    std::string& password() { return phone() ? data.DialPassword : data.PppoePassword; }
    int16_t& hangupValue() { return phone() ? data.DialHangupSeconds : data.PppoeHangupSeconds; }

private:
    // One focus object is shared by every box, so focusing one box takes the focus from the
    // others, and hasFocus checks rely on that.
    ostrel::ModelFocus focus_;
    std::unique_ptr<AccountPage> page_;
    std::vector<std::unique_ptr<ModelTextBox>> boxes1_;
    std::vector<std::unique_ptr<ModelTextBox>> boxes2_;
};

// Traced: entry NEXT gives review, BACK gives entry, NEXT gives review, NEXT gives confirmation.
// BACK then still goes to the review page object, because page is replaced only when a step shows
// this page again, and that gives entry. A final BACK leaves for the mode page.
TEST_P(AccountPageTest, EntryReviewAndBackWalk) {
    // Each step: the event, the page shown next, the flag after it, the title of the load.
    enum Event { kNext, kBack };
    const struct {
        Event event;
        Page shown;
        bool review;
    } walk[] = {{kNext, self(), true}, {kBack, self(), false}, {kNext, self(), true},
                {kNext, Page::kConfirm, true}, {kBack, self(), false}, {kBack, Page::kSelectMode, false}};
    const int entryTitle = phone() ? 5 : 6;
    const int reviewTitle = phone() ? 7 : 11;
    AccountPage* page = &open();
    EXPECT_EQ(page->controls().title, entryTitle);
    for (const auto& step : walk) {
        // The step's index, taken from its distance to the array start.
        SCOPED_TRACE(static_cast<int>(&step - walk));
        pages.clear();
        if (step.event == kNext) {
            ASSERT_TRUE(page->next());
        } else {
            page->back();
        }
        EXPECT_EQ(pages, std::vector<Page>{step.shown});
        EXPECT_EQ(phone() ? data.PhonePageReview : data.DslPageReview, step.review);
        if (step.shown == self()) {
            page = &open();
            EXPECT_EQ(page->controls().review, step.review);
            EXPECT_EQ(page->controls().title, step.review ? reviewTitle : entryTitle);
            EXPECT_EQ(t1(0).locked(), step.review);
            EXPECT_EQ(t2(0).locked(), step.review);
            // data holds a password, so its box is locked in the entry state as well as the review
            // state.
            EXPECT_TRUE(t1(1).locked()) << "the stored password stays locked";
        }
        if (step.shown == Page::kSelectMode) EXPECT_EQ(data.CurrentOperation, OperationKind::BackToModePage);
    }
    // The whole walk must open no message box.
    EXPECT_TRUE(boxes().empty());
}

TEST_P(AccountPageTest, EntryNextStoresTrimmedValuesAndReviewNextStoresNothing) {
    open();
    t1(0).setText("  new-user ");
    t2(3).setText("");
    t2(4).focus();
    t2(4).type("8");
    // The first half types without storing; the stored account ID must survive the reopen.
    open();  // values typed and not stored by NEXT are lost
    EXPECT_EQ(phone() ? data.DialAccountId : data.PppoeAccountId, phone() ? "dial-user" : "dsl-user");

    AccountPage& page = open();
    t1(0).setText("  new-user ");
    t2(3).setText("");
    t2(4).focus();
    // t2(4) is the first octet box of the second DNS server, so its value lands in Dns2[0].
    t2(4).selectAll();
    t2(4).type("8");
    if (phone()) {  // each list the other way from what was stored
        page.list1Selected(0);
        page.list2Selected(1);
    }
    ASSERT_TRUE(page.next());
    if (phone()) {
        EXPECT_EQ(data.DialingMode, 0);
        EXPECT_EQ(data.DialToneDetect, 1);
    }
    EXPECT_EQ(phone() ? data.DialAccountId : data.PppoeAccountId, "new-user");
    EXPECT_EQ(password(), "secret");
    EXPECT_EQ(data.Dns1, (ulvo::wizard::IpOctets{10, 0, 0, 0, 0})) << "an empty octet is 0";
    EXPECT_EQ(data.Dns2[0], 8);
    if (phone()) {
        EXPECT_EQ(data.PhoneNumber1, ulvo::wizard::EncodeDialString("0311-555"));
        EXPECT_EQ(data.DialHangupSeconds, 0) << "a stored 0 goes on unless edited";
    } else {
        EXPECT_EQ(data.PppoeHangupSeconds, 600) << "a stored 0 shows and stores as 600";
    }
    AccountPage& review = open();
    EXPECT_EQ(hangup().text(), phone() ? "0" : "600");
    // This changes data after the review page has loaded it. The 99 surviving NEXT shows that
    // review NEXT writes no box back.
    data.Dns2[0] = 99;
    ASSERT_TRUE(review.next());
    EXPECT_EQ(data.Dns2[0], 99) << "the review state stores nothing";
}

// Traced: the stored "secret" ignores a keystroke at the caret. Refocusing then selects it all, so
// "n" replaces it and unlocks the box. "newpw" against the stored confirmation gives a mismatch,
// box 2028, focus on the confirmation box, and nothing stored.
TEST_P(AccountPageTest, StoredPasswordsLockAndRetypingOneGivesAMismatch) {
    const std::string before = password();
    AccountPage& page = open();
    EXPECT_EQ(t1(1).text(), "secret");
    EXPECT_TRUE(t1(1).locked());
    EXPECT_TRUE(t1(2).locked());
    t1(1).focus();
    t1(1).placeCaret(2);
    t1(1).type("x");
    EXPECT_EQ(t1(1).text(), "secret") << "typing inside a stored password changes nothing";
    t1(1).focus();
    t1(2).focus();
    t1(1).focus();  // the focus selects the whole password again
    t1(1).type("n");
    EXPECT_EQ(t1(1).text(), "n");
    EXPECT_FALSE(t1(1).locked());
    t1(1).type("ewpw");
    EXPECT_FALSE(page.next());
    EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::PasswordMismatch});
    EXPECT_EQ(boxes(), std::vector<int>{2028});
    EXPECT_TRUE(t1(2).hasFocus());
    EXPECT_EQ(password(), before) << "nothing stored";
    // The confirmation box got the focus with the mismatch. Delete clears it before the retyped
    // value, which starts with a blank, is entered.
    t1(2).pressKey(ostrel::key::kDelete);
    t1(2).type(" newpw");
    ASSERT_TRUE(page.next()) << "blanks at the ends do not count";
    EXPECT_EQ(password(), "newpw");
}

// NEXT is enabled only when the password box and the confirmation box hold more than blanks, and
// for the phone page also the first phone number box.
TEST_P(AccountPageTest, NextNeedsTheRequiredBoxes) {
    password() = "";
    (phone() ? data.DialPasswordConfirm : data.PppoePasswordConfirm) = "";
    AccountPage& page = open();
    EXPECT_FALSE(page.controls().nextEnabled);
    EXPECT_FALSE(t1(1).locked());
    t1(1).type("pw");
    EXPECT_FALSE(page.controls().nextEnabled);
    t1(2).focus();
    t1(2).type("  ");
    EXPECT_FALSE(page.controls().nextEnabled) << "blanks only";
    // The confirmation now reads "  pw", which counts because it is more than blanks.
    t1(2).type("pw");
    EXPECT_TRUE(page.controls().nextEnabled);
    if (phone()) {
        t1(account_box::kPhone1).selectAll();
        t1(account_box::kPhone1).backspace();
        EXPECT_FALSE(page.controls().nextEnabled);
    }
}

// Covers octets 0 to 3 for the first server and 4 to 7 for the second. The recorder and errors are
// cleared each round, so the box counts are per octet.
TEST_P(AccountPageTest, DnsOctetsAbove255AreNamedAndTakenBack) {
    open();
    for (int b = 0; b < 8; ++b) {  // each octet of both servers
        SCOPED_TRACE(b);
        recorder.clear();
        errors.clear();
        t2(b).focus();
        t2(b).selectAll();
        t2(b).type("25");
        t2(b).type("6");
        EXPECT_EQ(boxes(), std::vector<int>{2024});
        EXPECT_EQ(errors, std::vector<OperationKind>{OperationKind::DnsRangeError});
        EXPECT_EQ(t2(b).text(), "25");
        t2(b).selectAll();
        t2(b).paste("x");
        EXPECT_EQ(boxes(), (std::vector<int>{2024, 2024})) << "pasted text that is no number";
        t2(b).selectAll();
        t2(b).type("255");
        // Traced: b=2 moves to 3, but b=3, the last octet of the first server, keeps the focus
        // rather than moving to 4.
        EXPECT_TRUE(t2(b % 4 < 3 ? b + 1 : b).hasFocus()) << "three digits move on within the server";
        EXPECT_EQ(boxes().size(), 2u);
    }
}

// The cases bracket the accepted range at 10 and 2550. A refusal shows box 2026 when the focus
// leaves and keeps the focus in the hang-up box.
TEST_P(AccountPageTest, HangupLimitsOnLeavingAndAtNext) {
    const struct {
        const char* typed;
        bool refused;
    } cases[] = {{"9", true}, {"10", false}, {"2550", false}, {"2551", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        recorder.clear();
        AccountPage& page = open();
        // On the DSL page, picking row 1 enables the hang-up box, as DslListTest shows.
        page.list1Selected(1);
        hangup().focus();
        hangup().selectAll();
        hangup().type(c.typed);
        t1(0).focus();
        EXPECT_EQ(boxes(), c.refused ? std::vector<int>{2026} : std::vector<int>{});
        EXPECT_EQ(hangup().hasFocus(), c.refused);
    }
    AccountPage& page = open();
    hangup().focus();
    hangup().selectAll();
    hangup().backspace();
    recorder.clear();
    // backPressing makes the leave check skip, but NEXT still checks the empty box.
    page.backPressing();
    t2(0).focus();  // leaving while BACK is pressed asks nothing
    EXPECT_TRUE(boxes().empty());
    EXPECT_FALSE(page.next()) << "an empty hang-up box is no number";
    EXPECT_EQ(boxes(), std::vector<int>{2026});
    EXPECT_TRUE(hangup().hasFocus());
}

// The name generator gives each instance a readable suffix, Phone or Dsl, instead of a number.
INSTANTIATE_TEST_SUITE_P(Pages, AccountPageTest, ::testing::Values(AccountKind::kPhone, AccountKind::kDsl),
                         [](const auto& info) { return info.param == AccountKind::kPhone ? "Phone" : "Dsl"; });

class DslListTest : public ::testing::Test, protected ostrel_test::WizardBench {};

// Traced: stored 2 shows no row and keeps 2 when untouched. Picking row 0 disables the hang-up box
// and stores 0. Picking row 1 over a stored 0 enables it and stores 1.
TEST_F(DslListTest, ConnectModeRowAndAValueNoItemNames) {
    const struct {
        int16_t stored;
        int picked;  // -1: untouched
        int shown;
        bool hangupEnabled;
        int16_t after;
    } cases[] = {{0, -1, 0, false, 0}, {1, -1, 1, true, 1}, {2, -1, -1, true, 2}, {2, 0, -1, false, 0},
                 {0, 1, 0, true, 1}};
    for (const auto& c : cases) {
        // Labels each case by a single number, so {2, 0} reads 20 and {0, -1} reads -1.
        SCOPED_TRACE(c.stored * 10 + c.picked);
        data.PppoeAccountId = "u";
        data.PppoePassword = data.PppoePasswordConfirm = "p";
        data.PppoeConnectMode = c.stored;
        data.DslPageReview = false;
        ostrel::ModelFocus focus;
        AccountPage page(services, AccountKind::kDsl);
        std::vector<std::unique_ptr<ModelTextBox>> boxes;
        // Four text1 boxes and eight octet boxes with the literal limits 39 and 3, built before
        // bindFields and load as in open().
        for (int i = 0; i < 4; ++i) boxes.push_back(std::make_unique<ModelTextBox>(focus, page.text1(), i, 39));
        for (int i = 0; i < 8; ++i) boxes.push_back(std::make_unique<ModelTextBox>(focus, page.text2(), i, 3));
        page.bindFields();
        page.load();
        EXPECT_EQ(page.controls().list1, c.shown);
        if (c.picked >= 0) page.list1Selected(c.picked);
        EXPECT_EQ(page.controls().hangupEnabled, c.hangupEnabled);
        ASSERT_TRUE(page.next());
        EXPECT_EQ(data.PppoeConnectMode, c.after);
        EXPECT_EQ(data.PppoeHangupSeconds, 600) << "stored also when the row is disabled";
    }
}

}  // namespace
