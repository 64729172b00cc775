// The basic wizard's account pages, one core for both: the phone-line page (dial-up account,
// two phone numbers, DNS, dialing mode, hang-up time, dial-tone detection) and the DSL page
// (PPPoE account, DNS, connect mode, hang-up time). Each has an entry state that edits and
// stores the values and a review state that shows them read-only; the wizard's flag of the
// page chooses the state at every load. The view adds its boxes (Text1 and the eight DNS
// octet boxes of Text2), calls bindFields(), then load(), and shows controls() after each call.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "wizard/custom/field_rules.h"
#include "wizard/custom/wizard_services.h"

namespace quenby {

enum class AccountKind { kPhone, kDsl };

// Text1 of both pages: account, password, re-enter; then the phone page's two numbers and
// its hang-up box, or the DSL page's hang-up box.
namespace account_box {
constexpr int kAccount = 0;
constexpr int kPassword = 1;
constexpr int kConfirm = 2;
constexpr int kPhone1 = 3;
constexpr int kPhone2 = 4;
constexpr int kOctets = 8;  // Text2(0..3) DNS 1, Text2(4..7) DNS 2
constexpr int kOctetLimit = 3;
int hangup(AccountKind kind);
// The limits of Text1's boxes, by index.
const std::vector<int>& limits(AccountKind kind);
}  // namespace account_box

struct AccountControls {
    int title = 0;  // string number
    bool review = false;  // the re-enter row is hidden, the lists shown as text, the boxes locked
    bool nextEnabled = false;
    int list1 = 0;  // dialing mode, or the connect mode; -1 when the value is none of the items
    int list2 = 0;  // dial-tone detection (phone page)
    bool hangupEnabled = true;
};

class AccountPage {
public:
    AccountPage(ostrel::WizardServices& services, AccountKind kind);
    AccountPage(const AccountPage&) = delete;
    AccountPage& operator=(const AccountPage&) = delete;

    ostrel::FieldGroup& text1() { return text1_; }
    ostrel::FieldGroup& text2() { return text2_; }
    void bindFields();

    void load();
    const AccountControls& controls() const { return controls_; }
    std::function<void()> controlsChanged = [] {};

    void list1Selected(int position);
    void list2Selected(int position) { controls_.list2 = position; }
    // BACK got the focus or the mouse: the hang-up box's range check rests.
    void backPressing() { page_.backPressed = true; }

    // NEXT: true when the page moved on (to its own review state or the confirmation page).
    // fromHangupBox: the hang-up box had the focus, so NEXT leaves it and its range check
    // runs first, as leaving it for any other control would.
    bool next(bool fromHangupBox = false);
    void back();
    bool closeRequested();

private:
    bool& reviewFlag();
    void storeEntry();

    ostrel::WizardServices& services_;
    ulvo::wizard::AP_data& data_;
    AccountKind kind_;
    ostrel::FieldPage page_;
    ostrel::FieldGroup text1_;
    ostrel::FieldGroup text2_;
    std::shared_ptr<ostrel::RequiredFieldsRule> required_;
    std::shared_ptr<ostrel::RangeOnLeaveRule> hangupRange_;
    AccountControls controls_;
};

}  // namespace quenby
