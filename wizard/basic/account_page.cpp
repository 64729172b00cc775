/*
 * Holds the logic of the phone-line and DSL account pages apart from any widget. It binds input
 * rules to the two field groups, copies the wizard's AP_data into the boxes and lists in load(),
 * and writes them back when NEXT is pressed. next() validates and stores the entry and sets the
 * page's review flag before showing a page. back() clears that flag or returns to the mode
 * selection. Each change to the controls is reported through controlsChanged.
 */
#include "wizard/basic/account_page.h"

#include <algorithm>

#include "wizard/basic/basic_mode_page.h"
#include "wizard/core/helpers.h"

namespace quenby {
namespace {

using ostrel::FieldGroup;
using ulvo::wizard::OperationKind;
using ulvo::wizard::TrimBlanks;

constexpr int kPhoneEntryTitle = 5;
constexpr int kPhoneReviewTitle = 7;
constexpr int kDslEntryTitle = 6;
constexpr int kDslReviewTitle = 11;
// The hang-up box accepts 10 to 2550 seconds. Its 4-character limit holds the top value, and every
// value in the range fits the int16_t the seconds are stored in.
constexpr int kHangupLow = 10;
constexpr int kHangupHigh = 2550;
// A stored DSL hang-up of 0 is shown as 600, so NEXT on an unchanged page writes 600 back.
constexpr int16_t kDslHangupShownForZero = 600;

// Only ASCII digits count: blanks, signs and an empty text are not numbers.
bool isNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Got focus of a Text1 box: the user is back in the boxes, BACK is no longer pressed.
class ClearBackPressedRule : public ostrel::FieldRule {
public:
    void gotFocus(FieldGroup& group, int) override { group.page().backPressed = false; }
};

// An octet above 255, or text that is no number, is named in a box before the octet rule
// puts the last good text back. Bind it before the octet rule.
class DnsRangeRule : public ostrel::FieldRule {
public:
    void changed(FieldGroup& group, int index) override {
        const std::string text = group.box(index).text();
        if (group.page().loading || text.empty()) return;
        // The length test comes first so that std::stoi never sees a text too long for an int.
        // "256" passes both text tests and then fails the 255 bound.
        if (isNumber(text) && text.size() <= 3 && std::stoi(text) <= 255) return;
        group.page().showInputError(static_cast<int>(OperationKind::DnsRangeError));
    }
};

// A list shows a value that is one of its items; any other value shows no item.
int listPosition(int16_t value) { return value == 0 || value == 1 ? value : -1; }
// A list left on no item keeps the value it showed.
void storeList(int position, int16_t& value) {
    if (position >= 0) value = static_cast<int16_t>(position);
}

}  // namespace

namespace account_box {
// The hang-up box is the last box of Text1: index 5 of the phone page's six boxes, or index 3 of
// the DSL page's four.
int hangup(AccountKind kind) { return kind == AccountKind::kPhone ? 5 : 3; }
const std::vector<int>& limits(AccountKind kind) {
    static const std::vector<int> phone = {39, 31, 31, 31, 31, 4};
    static const std::vector<int> dsl = {39, 31, 31, 4};
    return kind == AccountKind::kPhone ? phone : dsl;
}
}  // namespace account_box

AccountPage::AccountPage(ostrel::WizardServices& services, AccountKind kind)
    : services_(services), data_(services.data), kind_(kind), text1_(page_), text2_(page_) {
    // The FieldPage reaches the beep, the error boxes and NEXT only through these callbacks.
    // Enabling NEXT also raises controlsChanged.
    page_.beep = [this] { services_.messages.beep(); };
    page_.showInputError = [this](int kind) { services_.showOperationError(static_cast<OperationKind>(kind)); };
    page_.setForwardEnabled = [this](bool enabled) {
        controls_.nextEnabled = enabled;
        controlsChanged();
    };
}

bool& AccountPage::reviewFlag() { return kind_ == AccountKind::kPhone ? data_.PhonePageReview : data_.DslPageReview; }

void AccountPage::bindFields() {
    using namespace account_box;
    const int last = hangup(kind_);
    auto clearBack = std::make_shared<ClearBackPressedRule>();
    // One shared rule instance serves every Text1 box, so focus in any of them clears the BACK
    // flag.
    for (int index = 0; index <= last; ++index) text1_.bind(index, clearBack);
    text1_.bindNew<ostrel::SelectAllOnFocusRule>({kPassword, kConfirm});
    text1_.bindNew<ostrel::StoredPasswordRule>({kPassword, kConfirm}, kPassword, kConfirm);
    text1_.bindNew<ostrel::PrintableOnlyRule>({kAccount, kPassword, kConfirm});
    if (kind_ == AccountKind::kPhone) text1_.bindNew<ostrel::PhoneCharsRule>({kPhone1, kPhone2});
    text1_.bindNew<ostrel::DigitsOnlyRule>({last});
    hangupRange_ = text1_.bindNew<ostrel::RangeOnLeaveRule>({last}, kHangupLow, kHangupHigh,
                                                            static_cast<int>(OperationKind::HangupRangeError));
    std::vector<int> required = {kAccount, kPassword, kConfirm};
    if (kind_ == AccountKind::kPhone) required.push_back(kPhone1);
    // The same rule object is bound to each required box, so its satisfied() sees all of them
    // together. load() asks it for NEXT's first state.
    required_ = std::make_shared<ostrel::RequiredFieldsRule>(required);
    for (int index : required) text1_.bind(index, required_);
    text2_.bindNew<DnsRangeRule>({0, 1, 2, 3, 4, 5, 6, 7});
    text2_.bindNew<ostrel::OctetEntryRule>({0, 1, 2, 3, 4, 5, 6, 7});
}

void AccountPage::list1Selected(int position) {
    controls_.list1 = position;
    // "Always Connected" leaves no idle time to hang up after.
    if (kind_ == AccountKind::kDsl) controls_.hangupEnabled = position != 0;
    controlsChanged();
}

void AccountPage::load() {
    using namespace account_box;
    auto& d = data_;
    const bool phone = kind_ == AccountKind::kPhone;
    const bool review = reviewFlag();
    // While loading is set, DnsRangeRule ignores the texts set below. The flag is cleared only
    // after every box is filled.
    page_.loading = true;
    page_.backPressed = false;
    controls_.review = review;
    controls_.title = phone ? (review ? kPhoneReviewTitle : kPhoneEntryTitle) : (review ? kDslReviewTitle : kDslEntryTitle);
    // list1Selected raises controlsChanged, so the view renders here with the new title already
    // set.
    list1Selected(listPosition(phone ? d.DialingMode : d.PppoeConnectMode));
    controls_.list2 = listPosition(d.DialToneDetect);

    const std::string& password = phone ? d.DialPassword : d.PppoePassword;
    const std::string& confirm = phone ? d.DialPasswordConfirm : d.PppoePasswordConfirm;
    for (int index = 0; index <= hangup(kind_); ++index) text1_.box(index).setLocked(review);
    text1_.box(kAccount).setText(phone ? d.DialAccountId : d.PppoeAccountId);
    text1_.box(kPassword).setText(TrimBlanks(password));
    text1_.box(kConfirm).setText(TrimBlanks(confirm));
    const bool stored = !TrimBlanks(password).empty();
    page_.passwordStored = stored;
    page_.confirmStored = stored;
    // A stored password locks both password boxes even in the entry state. passwordStored and
    // confirmStored pass that state on to the page's rules.
    if (stored) {
        text1_.box(kPassword).setLocked(true);
        text1_.box(kConfirm).setLocked(true);
    }
    if (phone) {
        text1_.box(kPhone1).setText(ulvo::wizard::DecodeDialString(d.PhoneNumber1));
        text1_.box(kPhone2).setText(ulvo::wizard::DecodeDialString(d.PhoneNumber2));
        text1_.box(hangup(kind_)).setText(std::to_string(d.DialHangupSeconds));
    } else {
        const int16_t seconds = d.PppoeHangupSeconds == 0 ? kDslHangupShownForZero : d.PppoeHangupSeconds;
        text1_.box(hangup(kind_)).setText(std::to_string(seconds));
    }
    for (int i = 0; i < 4; ++i) {
        text2_.box(i).setText(std::to_string(d.Dns1[static_cast<size_t>(i)]));
        text2_.box(i + 4).setText(std::to_string(d.Dns2[static_cast<size_t>(i)]));
    }
    for (int i = 0; i < kOctets; ++i) text2_.box(i).setLocked(review);
    page_.loading = false;
    controls_.nextEnabled = required_->satisfied(text1_);
    controlsChanged();
}

void AccountPage::storeEntry() {
    using namespace account_box;
    auto& d = data_;
    const bool phone = kind_ == AccountKind::kPhone;
    if (phone) {
        d.PhoneNumber1 = ulvo::wizard::EncodeDialString(text1_.box(kPhone1).text());
        d.PhoneNumber2 = ulvo::wizard::EncodeDialString(text1_.box(kPhone2).text());
    }
    (phone ? d.DialAccountId : d.PppoeAccountId) = TrimBlanks(text1_.box(kAccount).text());
    (phone ? d.DialPassword : d.PppoePassword) = TrimBlanks(text1_.box(kPassword).text());
    (phone ? d.DialPasswordConfirm : d.PppoePasswordConfirm) = TrimBlanks(text1_.box(kConfirm).text());
    for (int i = 0; i < 4; ++i) {
        // LeadingNumber's result is narrowed to int16_t, which holds any octet text of up to three
        // digits.
        d.Dns1[static_cast<size_t>(i)] = static_cast<int16_t>(ulvo::wizard::LeadingNumber(text2_.box(i).text()));
        d.Dns2[static_cast<size_t>(i)] = static_cast<int16_t>(ulvo::wizard::LeadingNumber(text2_.box(i + 4).text()));
    }
    const auto seconds = static_cast<int16_t>(ulvo::wizard::LeadingNumber(text1_.box(hangup(kind_)).text()));
    if (phone) {
        // A list left on no item (-1) keeps the stored value. The DSL page stores no dial-tone
        // value.
        storeList(controls_.list1, d.DialingMode);
        d.DialHangupSeconds = seconds;
        storeList(controls_.list2, d.DialToneDetect);
    } else {
        storeList(controls_.list1, d.PppoeConnectMode);
        d.PppoeHangupSeconds = seconds;
    }
}

bool AccountPage::next(bool fromHangupBox) {
    using namespace account_box;
    if (reviewFlag()) {
        // In the review state, NEXT stores nothing, because the values were stored when the entry
        // state was left.
        services_.show(ostrel::Page::kConfirm);
        return true;
    }
    // The range check runs here only when NEXT takes the focus off the hang-up box. A failed check
    // keeps the page where it is.
    if (fromHangupBox && !hangupRange_->check(text1_, hangup(kind_))) return false;
    if (TrimBlanks(text1_.box(kPassword).text()) != TrimBlanks(text1_.box(kConfirm).text())) {
        services_.showOperationError(OperationKind::PasswordMismatch);
        text1_.box(kConfirm).focus();
        return false;
    }
    // Keystrokes admit only digits, but a paste or a box left empty while BACK silenced the
    // range check may hold no number: refused as out of range rather than stored as 0.
    ostrel::TextBox& hangupBox = text1_.box(hangup(kind_));
    if (!isNumber(TrimBlanks(hangupBox.text()))) {
        services_.showOperationError(OperationKind::HangupRangeError);
        hangupBox.focus();
        return false;
    }
    storeEntry();
    // Setting the flag before show() makes this same page load again in its review state.
    reviewFlag() = true;
    services_.show(kind_ == AccountKind::kPhone ? ostrel::Page::kPhoneMode : ostrel::Page::kDslMode);
    return true;
}

void AccountPage::back() {
    if (reviewFlag()) {
        // Clearing the flag first makes the page load again in its entry state, showing the stored
        // values.
        reviewFlag() = false;
        services_.show(kind_ == AccountKind::kPhone ? ostrel::Page::kPhoneMode : ostrel::Page::kDslMode);
        return;
    }
    // The operation is recorded in the wizard data before the mode-selection page is shown.
    data_.CurrentOperation = OperationKind::BackToModePage;
    services_.show(ostrel::Page::kSelectMode);
}

bool AccountPage::closeRequested() { return askExit(services_); }

}  // namespace quenby
