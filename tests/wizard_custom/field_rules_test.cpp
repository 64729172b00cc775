// The parameter page's field behaviours, each driven by what the user types, on boxes
// without a display and on the Qt binding's real edits.
#include <gtest/gtest.h>

#include "tests/wizard_custom/field_bench.h"

namespace {

using namespace ostrel;
using ostrel_test::ModelBench;
using ostrel_test::QtBench;

// Each test runs once per bench, with a new bench for each test, so the model boxes and the Qt
// binding must meet every expectation alike.
template <typename Bench>
class FieldRules : public ::testing::Test {
protected:
    Bench bench;
};

using Benches = ::testing::Types<ModelBench, QtBench>;
TYPED_TEST_SUITE(FieldRules, Benches);

// After "25", a "6" would make 256, above 255. The box keeps "25", beeps once and selects both
// characters (start 0, length 2) with the focus kept. A refused letter and a refused paste each
// beep again, giving 2 and then 3.
TYPED_TEST(FieldRules, OctetBoxTakesUpTo255AndRestoresTheLastGoodText) {
    auto& b = this->bench;
    b.focus(b.octet(5));
    b.type("2");
    b.type("5");
    EXPECT_EQ(b.octet(5).text(), "25");
    EXPECT_EQ(b.beeps, 0);
    b.type("6");
    EXPECT_EQ(b.octet(5).text(), "25");
    EXPECT_EQ(b.beeps, 1);
    EXPECT_EQ(b.octet(5).selStart(), 0);
    EXPECT_EQ(b.octet(5).selLength(), 2);
    EXPECT_TRUE(b.hasFocus(b.octet(5)));

    b.type("x");  // a letter never reaches the box
    EXPECT_EQ(b.octet(5).text(), "25");
    EXPECT_EQ(b.beeps, 2);

    b.paste(b.octet(6), "abc");
    EXPECT_EQ(b.octet(6).text(), "");
    EXPECT_EQ(b.beeps, 3);
}

// Octets 0 to 3 form one group. "192" fills box 0 and moves on, "168" likewise, and "0" stays
// until the period moves it to box 3. "254" in the last box stays there. Box 4 starts the next
// group, so nothing spills into it.
TYPED_TEST(FieldRules, ThreeDigitsMoveOnWithinTheGroupOnly) {
    auto& b = this->bench;
    b.focus(b.octet(0));
    b.type("192");
    EXPECT_TRUE(b.hasFocus(b.octet(1)));
    b.type("168");
    b.type("0");
    b.type(".");
    EXPECT_TRUE(b.hasFocus(b.octet(3)));
    b.type("254");
    EXPECT_TRUE(b.hasFocus(b.octet(3))) << "the last box of a group keeps the focus";
    EXPECT_EQ(b.octet(0).text() + "." + b.octet(1).text() + "." + b.octet(2).text() + "." + b.octet(3).text(),
              "192.168.0.254");
    EXPECT_EQ(b.octet(4).text(), "");

    // Three digits into a box whose next box is disabled stay there.
    b.setEnabled(b.octet(5), false);
    b.focus(b.octet(4));
    b.type("255");
    EXPECT_TRUE(b.hasFocus(b.octet(4)));
}

// Down acts like Right at the end of a box and Up like Left at its start. Left or Up at the start
// of a group's first box, and Right at the end of its last box, leave the focus where it is.
TYPED_TEST(FieldRules, PeriodAndArrowsMoveBetweenTheBoxesOfAGroup) {
    auto& b = this->bench;
    b.focus(b.octet(1));
    b.type("1");
    b.type(".");
    EXPECT_TRUE(b.hasFocus(b.octet(2)));
    EXPECT_EQ(b.octet(1).text(), "1");
    EXPECT_EQ(b.octet(2).text(), "");

    b.key(key::kDecimal);  // the keypad's point, also in an empty box
    EXPECT_TRUE(b.hasFocus(b.octet(3)));

    b.type(".");  // dropped with a beep in the last box
    EXPECT_TRUE(b.hasFocus(b.octet(3)));
    EXPECT_EQ(b.octet(3).text(), "");
    EXPECT_EQ(b.beeps, 1);

    b.key(key::kRight);  // at the end of the last box: nothing
    EXPECT_TRUE(b.hasFocus(b.octet(3)));
    b.key(key::kLeft);  // at the start: back
    EXPECT_TRUE(b.hasFocus(b.octet(2)));
    b.key(key::kDown);  // an empty box: its end is its start
    EXPECT_TRUE(b.hasFocus(b.octet(3)));

    b.focus(b.octet(0));
    b.placeCaret(b.octet(0), 0);
    b.key(key::kLeft);
    b.key(key::kUp);
    EXPECT_TRUE(b.hasFocus(b.octet(0)));

    b.focus(b.octet(1));
    // The box holds "1", so caret 1 is its end and Right moves on.
    b.placeCaret(b.octet(1), 1);
    b.key(key::kRight);
    EXPECT_TRUE(b.hasFocus(b.octet(2)));
    b.key(key::kUp);
    EXPECT_TRUE(b.hasFocus(b.octet(1)));
    b.placeCaret(b.octet(1), 0);
    b.key(key::kLeft);  // the second box steps back to the first
    EXPECT_TRUE(b.hasFocus(b.octet(0)));
}

// Box 1 is filled after box 2, so the backward step lands on a box with text, and the test shows
// that neither box loses a character.
TYPED_TEST(FieldRules, BackspaceAtTheStartStepsBackAndDeletesNothing) {
    auto& b = this->bench;
    b.focus(b.octet(2));
    b.type("17");
    b.focus(b.octet(1));
    b.type("99");
    b.focus(b.octet(2));
    b.placeCaret(b.octet(2), 0);
    b.backspace();
    EXPECT_TRUE(b.hasFocus(b.octet(1)));
    EXPECT_EQ(b.octet(2).text(), "17");
    EXPECT_EQ(b.octet(1).text(), "99");

    // Inside the text Backspace edits as usual.
    b.focus(b.octet(2));
    b.placeCaret(b.octet(2), 2);
    b.backspace();
    EXPECT_EQ(b.octet(2).text(), "1");
    EXPECT_TRUE(b.hasFocus(b.octet(2)));

    // The first box of a group has no box before it.
    b.focus(b.octet(4));
    b.placeCaret(b.octet(4), 0);
    b.backspace();
    EXPECT_TRUE(b.hasFocus(b.octet(4)));
}

// While loading, octet 7 keeps "999" unchecked. Afterwards, "300" set into octet 8 beeps once and
// leaves the box empty rather than holding "12". The pool size box keeps only two characters of
// "123", its limit.
TYPED_TEST(FieldRules, ATextSetByTheProgramIsCheckedUnlessThePageLoads) {
    auto& b = this->bench;
    b.page.loading = true;
    b.octet(7).setText("999");
    EXPECT_EQ(b.octet(7).text(), "999");
    b.page.loading = false;

    b.focus(b.octet(8));
    b.type("12");
    b.focus(b.octet(9));
    b.octet(8).setText("300");  // not typed, still refused
    EXPECT_EQ(b.octet(8).text(), "");
    EXPECT_EQ(b.beeps, 1);

    // The limit cuts a text set by the program.
    b.text2(box::kPoolSize).setText("123");
    EXPECT_EQ(b.text2(box::kPoolSize).text(), "12");
}

// One range-check case: group picks the accessor, index picks the box, typed is the text and kind
// is the error expected, with 0 for none.
struct RangeCase {
    int group;  // 2 Text2, 3 Text3, 5 Text5
    int index;
    const char* typed;
    int kind;  // 0: passes
};

// The cases sit on both sides of each bound: pool size 1 to 49 with an empty box refused, lease up
// to 720, and hangup 10 to 2550 in both the dial-up and the PPPoE group.
const RangeCase kRangeCases[] = {
    {2, box::kPoolSize, "0", kind::kPoolSizeError},
    {2, box::kPoolSize, "50", kind::kPoolSizeError},
    {2, box::kPoolSize, "", kind::kPoolSizeError},
    {2, box::kPoolSize, "1", 0},
    {2, box::kPoolSize, "49", 0},
    {2, box::kLease, "721", kind::kLeaseTimeError},
    {2, box::kLease, "720", 0},
    {2, box::kLease, "1", 0},
    {3, box::kDialHangup, "9", kind::kHangupRangeError},
    {3, box::kDialHangup, "2551", kind::kHangupRangeError},
    {3, box::kDialHangup, "10", 0},
    {3, box::kDialHangup, "2550", 0},
    {5, box::kPppoeHangup, "9", kind::kHangupRangeError},
    {5, box::kPppoeHangup, "2551", kind::kHangupRangeError},
    {5, box::kPppoeHangup, "10", 0},
    {5, box::kPppoeHangup, "2550", 0},
};

TYPED_TEST(FieldRules, RangesAreCheckedOnLeavingTheBox) {
    auto& b = this->bench;
    for (const RangeCase& c : kRangeCases) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.index) + " '" + c.typed + "'");
        TextBox& box = c.group == 2 ? b.text2(c.index) : c.group == 3 ? b.text3(c.index) : b.text5(c.index);
        // Each case starts from an empty box and no recorded errors, so no text or error carries
        // over from the case before.
        box.setText("");
        b.errors.clear();
        b.focus(box);
        b.type(c.typed);
        b.leave();
        if (c.kind == 0) {
            EXPECT_TRUE(b.errors.empty());
            EXPECT_FALSE(b.hasFocus(box));
        } else {
            EXPECT_EQ(b.errors, std::vector<int>{c.kind});
            EXPECT_TRUE(b.hasFocus(box)) << "the focus comes back";
            EXPECT_EQ(box.text(), c.typed) << "the text stays as typed";
        }
        b.leave();
        b.errors.clear();
    }
}

// leaseRange reads the leading number. "1.5" gives 1.5, inside the range. "0.5" falls below 1, the
// lowest value that passed above. "  12 min" gives 12 after the blanks, and the trailing text is
// ignored.
TYPED_TEST(FieldRules, ALeaseShownWithItsFractionPasses) {
    auto& b = this->bench;
    b.page.loading = true;
    b.text2(box::kLease).setText("1.5");
    b.page.loading = false;
    b.focus(b.text2(box::kLease));
    b.leave();
    EXPECT_TRUE(b.errors.empty());
    EXPECT_TRUE(b.fields.leaseRange->inRange("1.5"));
    EXPECT_FALSE(b.fields.leaseRange->inRange("0.5"));
    EXPECT_TRUE(b.fields.leaseRange->inRange("  12 min"));
}

// Only the pool size error shows, and the focus returns to the pool size box, so the blank lease
// box is not checked.
TYPED_TEST(FieldRules, OneRefusedBoxAtATimeWhenTheFocusGoesToAnotherBadBox) {
    auto& b = this->bench;
    b.focus(b.text2(box::kPoolSize));
    b.type("0");
    b.focus(b.text2(box::kLease));  // empty: out of range too, but it never really had the focus
    EXPECT_EQ(b.errors, std::vector<int>{kind::kPoolSizeError});
    EXPECT_TRUE(b.hasFocus(b.text2(box::kPoolSize)));
}

// With backPressed set, leaving a box that holds "0" shows no error.
TYPED_TEST(FieldRules, BackBeingPressedSilencesTheRangeCheck) {
    auto& b = this->bench;
    b.focus(b.text2(box::kPoolSize));
    b.type("0");
    b.page.backPressed = true;
    b.leave();
    EXPECT_TRUE(b.errors.empty());
}

// In "1a2 b" the letter, the blank and the second letter each beep, 3 in all. The x in "9x" brings
// the count to 4.
TYPED_TEST(FieldRules, HangupAndPoolBoxesTakeDigitsOnly) {
    auto& b = this->bench;
    b.focus(b.text3(box::kDialHangup));
    b.type("1a2 b");
    EXPECT_EQ(b.text3(box::kDialHangup).text(), "12");
    EXPECT_EQ(b.beeps, 3);
    b.focus(b.text5(box::kPppoeHangup));
    b.type("9x");
    EXPECT_EQ(b.text5(box::kPppoeHangup).text(), "9");
    EXPECT_EQ(b.beeps, 4);
}

// Of the 16 characters typed, the period, the x and the blank are dropped, leaving 13, and no beep
// is counted.
TYPED_TEST(FieldRules, PhoneBoxesTakeTheDialStringCharactersSilently) {
    auto& b = this->bench;
    for (const int phone : {box::kPhone1, box::kPhone2}) {
        SCOPED_TRACE(phone);
        b.focus(b.text3(phone));
        b.type("9,(03)12-34*#.x ");
        EXPECT_EQ(b.text3(phone).text(), "9,(03)12-34*#");
    }
    EXPECT_EQ(b.beeps, 0);
}

// Printable ASCII such as '@', the blank and '~' stays. The control byte and byte 0xE9 are dropped
// without a beep.
TYPED_TEST(FieldRules, AccountBoxesDropControlAndWideCharactersSilently) {
    auto& b = this->bench;
    b.focus(b.text3(box::kDialAccount));
    b.type("me@isp ~");
    b.type(std::string(1, '\x01'));
    b.type("\xe9");
    EXPECT_EQ(b.text3(box::kDialAccount).text(), "me@isp ~");
    EXPECT_EQ(b.beeps, 0);
}

// The service name box keeps 31 of 35 characters, and the client id box keeps 63 of 76, with its
// first six as typed.
TYPED_TEST(FieldRules, FreeBoxesTakeAnythingUpToTheirLimit) {
    auto& b = this->bench;
    b.focus(b.text5(box::kServiceName));
    b.type(std::string(35, 's'));
    EXPECT_EQ(b.text5(box::kServiceName).text(), std::string(31, 's'));
    b.focus(b.text4());
    b.type("id #1 " + std::string(70, 'c'));
    EXPECT_EQ(b.text4().text().size(), 63u);
    EXPECT_EQ(b.text4().text().substr(0, 6), "id #1 ");
}

TYPED_TEST(FieldRules, AStoredPasswordIsReplacedByDeleteBackspaceOrTypingOverIt) {
    auto& b = this->bench;
    // Loads "secret" into both dial-up password boxes while loading and marks both as stored, so
    // each part starts from a stored password.
    auto store = [&] {
        b.page.loading = true;
        b.text3(box::kDialPassword).setText("secret");
        b.text3(box::kDialConfirm).setText("secret");
        b.page.passwordStored = true;
        b.page.confirmStored = true;
        b.page.loading = false;
    };

    store();
    b.focus(b.text3(box::kDialPassword));
    // Delete clears the whole stored text and only the password's own flag; the confirm box keeps
    // its flag.
    b.key(key::kDelete);
    EXPECT_EQ(b.text3(box::kDialPassword).text(), "");
    EXPECT_FALSE(b.page.passwordStored);
    EXPECT_TRUE(b.page.confirmStored);

    store();
    b.focus(b.text3(box::kDialConfirm));
    b.placeCaret(b.text3(box::kDialConfirm), 3);
    b.backspace();
    EXPECT_EQ(b.text3(box::kDialConfirm).text(), "");
    EXPECT_FALSE(b.page.confirmStored);

    store();
    b.focus(b.text3(box::kDialPassword));  // the whole text is selected on the way in
    b.type("a");
    EXPECT_EQ(b.text3(box::kDialPassword).text(), "a");
    EXPECT_FALSE(b.page.passwordStored);

    store();
    b.focus(b.text3(box::kDialPassword));
    // With a bare caret, typing inserts as usual, "sec" + "a" + "ret", and the stored flag stays
    // set.
    b.placeCaret(b.text3(box::kDialPassword), 3);
    b.type("a");
    EXPECT_EQ(b.text3(box::kDialPassword).text(), "secaret");
    EXPECT_TRUE(b.page.passwordStored);

    // Once cleared, Backspace edits as in any box.
    b.page.passwordStored = false;
    // The caret is after the inserted "a", at 4, so Backspace removes it and gives back "secret".
    b.backspace();
    EXPECT_EQ(b.text3(box::kDialPassword).text(), "secret");
}

// The PPPoE confirm box answers to page.confirmStored as well: its first keystroke clears the flag
// and the loaded "pw".
TYPED_TEST(FieldRules, ThePppoePasswordsKeepTheirOwnFlags) {
    auto& b = this->bench;
    b.page.loading = true;
    b.text5(box::kPppoeConfirm).setText("pw");
    b.page.loading = false;
    b.page.confirmStored = true;
    b.focus(b.text5(box::kPppoeConfirm));
    b.type("\x02");  // a control character still starts the new password, then is dropped
    EXPECT_EQ(b.text5(box::kPppoeConfirm).text(), "");
    EXPECT_FALSE(b.page.confirmStored);
}

// The forward flag follows every change to a required box, including one made by setText, and
// blanks alone count as empty.
TYPED_TEST(FieldRules, RequiredBoxesEnableTheForwardButtons) {
    auto& b = this->bench;
    b.page.loading = true;
    for (int i : {box::kDialAccount, box::kDialPassword, box::kDialConfirm, box::kPhone1}) b.text3(i).setText("x");
    b.page.loading = false;

    b.focus(b.text3(box::kPhone1));
    b.placeCaret(b.text3(box::kPhone1), 1);
    b.backspace();
    EXPECT_FALSE(b.forward);
    b.type("5");
    EXPECT_TRUE(b.forward);

    b.focus(b.text3(box::kDialAccount));
    b.text3(box::kDialAccount).selectAll();
    b.type("   ");  // typing over the whole text leaves blanks only
    EXPECT_EQ(b.text3(box::kDialAccount).text(), "   ");
    EXPECT_FALSE(b.forward);

    b.text3(box::kDialAccount).setText("ok");
    EXPECT_TRUE(b.forward);
    b.focus(b.text3(box::kPhone2));  // not required
    b.type("1");
    b.backspace();
    EXPECT_TRUE(b.forward);

    b.focus(b.text5(box::kPppoeAccount));
    b.type("a");
    EXPECT_FALSE(b.forward) << "the PPPoE password boxes are still empty";
}

// checkRanges stops at the first box out of range, shows its error and focuses that box. With the
// pool at 16, the lease at 0 is reported first. With the lease at 60, the dial-up hangup 5, below
// 10, comes next. The PPPoE hangup 600 lies inside 10 to 2550.
TYPED_TEST(FieldRules, PagesCheckTheRangesAgainBeforeTheyMoveOn) {
    auto& b = this->bench;
    b.page.loading = true;
    b.text2(box::kPoolSize).setText("16");
    b.text2(box::kLease).setText("0");
    b.text3(box::kDialHangup).setText("5");
    b.text5(box::kPppoeHangup).setText("600");
    b.page.loading = false;
    EXPECT_FALSE(b.fields.checkRanges(true, true, false));
    EXPECT_EQ(b.errors, std::vector<int>{kind::kLeaseTimeError});
    EXPECT_TRUE(b.hasFocus(b.text2(box::kLease)));

    b.errors.clear();
    b.page.loading = true;
    b.text2(box::kLease).setText("60");
    b.page.loading = false;
    EXPECT_FALSE(b.fields.checkRanges(true, true, false));
    EXPECT_EQ(b.errors, std::vector<int>{kind::kHangupRangeError});

    b.errors.clear();
    // With the second flag off, the dial-up hangup 5 is skipped and the other boxes pass.
    EXPECT_TRUE(b.fields.checkRanges(true, false, true)) << "the dial-up tab is not shown";
    b.page.backPressed = true;  // the focus leaves the box without a check
    b.leave();
    b.page.backPressed = false;
    b.setEnabled(b.text3(box::kDialHangup), false);
    EXPECT_TRUE(b.fields.checkRanges(true, true, true)) << "a disabled box is not checked";
    EXPECT_TRUE(b.errors.empty());
}

// leadingNumber skips leading blanks and reads digits with an optional point and a leading minus,
// stopping at anything else: "1e3" gives 1 and "0x10" gives 0. Texts without a leading digit or
// point-digit, such as "", ".", "+" or "x1", give 0.
TEST(LeadingNumber, ReadsTheDecimalAtTheStart) {
    const std::pair<const char*, double> cases[] = {
        {"", 0}, {"  ", 0}, {"12", 12}, {"  7 days", 7}, {"1.5", 1.5}, {"1.", 1}, {".5", 0.5},
        {"-3", -3}, {"x1", 0}, {"1e3", 1}, {"0x10", 0}, {".", 0}, {"+", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(leadingNumber(text), value) << '"' << text << '"';
}

}  // namespace
