// The boxes of the parameter pages `APConfig` as control arrays, with the field behaviours
// bound to each: the octet rows (`Text1`), pool size and lease (`Text2`), the dial-up tab
// (`Text3`), the DHCP client ID (`Text4`) and the PPPoE tab (`Text5`). The page (or a
// test) adds its boxes, then binds.
#pragma once

#include <memory>
#include <vector>

#include "wizard/custom/field_rules.h"

namespace ostrel {

// Indexes and limits of the boxes.
namespace box {
constexpr int kOctetBoxes = 44;  // Text1(0)..Text1(43): 11 rows of four
constexpr int kOctetLimit = 3;
constexpr int kPoolSize = 0;  // Text2
constexpr int kLease = 1;
constexpr int kPoolLimit = 2;
constexpr int kLeaseLimit = 3;
constexpr int kDialAccount = 0;  // Text3
constexpr int kDialPassword = 1;
constexpr int kDialConfirm = 2;
constexpr int kPhone1 = 3;
constexpr int kPhone2 = 4;
constexpr int kDialHangup = 5;
constexpr int kDialLimits[6] = {31, 31, 31, 31, 31, 4};
constexpr int kClientIdLimit = 63;  // Text4
constexpr int kPppoeAccount = 0;  // Text5
constexpr int kPppoePassword = 1;
constexpr int kPppoeConfirm = 2;
constexpr int kPppoeHangup = 3;
constexpr int kServiceName = 4;
constexpr int kPppoeLimits[5] = {39, 31, 31, 4, 31};
// The first box of the dial-up tab's DNS rows and of the PPPoE tab's.
constexpr int kDialDnsFirst = 28;
constexpr int kPppoeDnsFirst = 36;
}  // namespace box

// The input error kinds of the range checks.
namespace kind {
constexpr int kPoolSizeError = 5;
constexpr int kHangupRangeError = 6;
constexpr int kLeaseTimeError = 7;
}  // namespace kind

struct ParameterFields {
    explicit ParameterFields(FieldPage& page);
    ParameterFields(const ParameterFields&) = delete;
    ParameterFields& operator=(const ParameterFields&) = delete;

    // Binds the behaviours to the boxes added so far.
    void bind();

    // The range checks again, for a page about to move on with values that never left
    // their box: the boxes of tabs the mode shows, in page order. False after the first
    // refusal (its box shown and focused).
    bool checkRanges(bool dhcpTab, bool dialTab, bool pppoeTab);

    FieldPage& page;
    FieldGroup text1;
    FieldGroup text2;
    FieldGroup text3;
    FieldGroup text4;
    FieldGroup text5;
    std::shared_ptr<RangeOnLeaveRule> poolRange;
    std::shared_ptr<RangeOnLeaveRule> leaseRange;
    std::shared_ptr<RangeOnLeaveRule> dialHangupRange;
    std::shared_ptr<RangeOnLeaveRule> pppoeHangupRange;
    std::shared_ptr<RequiredFieldsRule> dialRequired;
    std::shared_ptr<RequiredFieldsRule> pppoeRequired;
};

}  // namespace ostrel
