/*
 * Builds the field behaviours of the parameter pages' five box groups and keeps the rules the page
 * needs again later. bind() creates each rule once and attaches the same instance to every box it
 * serves, so one object can watch several boxes at a time. The range rules and the two
 * required-field rules are stored as members, which checkRanges() and the page read after binding.
 * Because checkRanges() calls these stored rules, bind() must have run before it.
 */
#include "wizard/custom/parameter_fields.h"

namespace ostrel {

namespace {

// The account, password and re-enter boxes of a dial-up or PPPoE tab, all required (with
// the phone number, where there is one).
std::shared_ptr<RequiredFieldsRule> bindAccount(FieldGroup& group, int account, int password, int confirm, int phone) {
    auto printable = std::make_shared<PrintableOnlyRule>();
    auto selectAll = std::make_shared<SelectAllOnFocusRule>();
    // One rule object serves both the password and the re-enter box, and it is given both indexes.
    auto stored = std::make_shared<StoredPasswordRule>(password, confirm);
    std::vector<int> required = {account, password, confirm};
    // A negative phone index, as the PPPoE tab passes with -1, adds no phone box to the required
    // set.
    if (phone >= 0) required.push_back(phone);
    // A single rule is bound to each required box and returned, so the caller can keep it as
    // dialRequired or pppoeRequired.
    auto rule = std::make_shared<RequiredFieldsRule>(required);
    group.bind(account, printable);
    for (int i : {password, confirm}) {
        group.bind(i, stored);
        group.bind(i, printable);
        group.bind(i, selectAll);
    }
    for (int i : required) group.bind(i, rule);
    return rule;
}

}  // namespace

ParameterFields::ParameterFields(FieldPage& fieldPage)
    : page(fieldPage), text1(fieldPage), text2(fieldPage), text3(fieldPage), text4(fieldPage), text5(fieldPage) {}

void ParameterFields::bind() {
    auto octets = std::make_shared<OctetEntryRule>();
    // All 44 octet boxes of Text1 share a single OctetEntryRule.
    for (int i = 0; i < box::kOctetBoxes; ++i) text1.bind(i, octets);

    auto digits = std::make_shared<DigitsOnlyRule>();
    auto phone = std::make_shared<PhoneCharsRule>();
    auto selectAll = std::make_shared<SelectAllOnFocusRule>();

    // Each range rule carries its own error kind, so a refusal reports which limit was broken.
    poolRange = std::make_shared<RangeOnLeaveRule>(1, 49, kind::kPoolSizeError);
    leaseRange = std::make_shared<RangeOnLeaveRule>(1, 720, kind::kLeaseTimeError);
    text2.bind(box::kPoolSize, digits);
    text2.bind(box::kPoolSize, poolRange);
    text2.bind(box::kLease, digits);
    text2.bind(box::kLease, leaseRange);

    dialRequired = bindAccount(text3, box::kDialAccount, box::kDialPassword, box::kDialConfirm, box::kPhone1);
    // The dial-up and PPPoE hang-up boxes use the same limits and error kind, but each gets its
    // own rule so checkRanges can check each one on its own.
    dialHangupRange = std::make_shared<RangeOnLeaveRule>(10, 2550, kind::kHangupRangeError);
    text3.bind(box::kPhone1, phone);
    text3.bind(box::kPhone2, phone);
    text3.bind(box::kDialHangup, digits);
    text3.bind(box::kDialHangup, dialHangupRange);

    // Text4 holds only box 0, the DHCP client ID.
    text4.bind(0, selectAll);

    pppoeRequired = bindAccount(text5, box::kPppoeAccount, box::kPppoePassword, box::kPppoeConfirm, -1);
    pppoeHangupRange = std::make_shared<RangeOnLeaveRule>(10, 2550, kind::kHangupRangeError);
    text5.bind(box::kPppoeHangup, digits);
    text5.bind(box::kPppoeHangup, pppoeHangupRange);
}

bool ParameterFields::checkRanges(bool dhcpTab, bool dialTab, bool pppoeTab) {
    struct Check {
        bool shown;
        FieldGroup& group;
        int index;
        const std::shared_ptr<RangeOnLeaveRule>& rule;
    };
    // The order of this table is the page order, so the first refusal belongs to the earliest box:
    // pool size, then lease, then dial-up hang-up, then PPPoE hang-up.
    const Check checks[] = {
        {dhcpTab, text2, box::kPoolSize, poolRange},
        {dhcpTab, text2, box::kLease, leaseRange},
        {dialTab, text3, box::kDialHangup, dialHangupRange},
        {pppoeTab, text5, box::kPppoeHangup, pppoeHangupRange},
    };
    for (const Check& c : checks) {
        // A disabled box cannot be corrected; the mode does not use its value.
        if (!c.shown || !c.group.has(c.index) || !c.group.box(c.index).enabled()) continue;
        if (!c.rule->check(c.group, c.index)) return false;
    }
    return true;
}

}  // namespace ostrel
