// The address change and the PPP status query against the lab's access points.
#include "src/common/mgmt_datagrams.h"
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

#include "platform/winerror.h"
#include "tests/pellin/pellin_support.h"
#include "tests/support/case_names.h"

namespace {

using namespace pellintest;
using ulvo::test::LabTest;

// GetPPPStat waits 200 ms for the answer and a late one gives -1; its callers simply ask
// again at their next poll. A test that expects an answer asks as they do, a few times,
// so that a lab held up on a loaded machine does not read as a wrong result.
int32_t answeredPppStat(std::string address, size_t* calls = nullptr) {
    int32_t result = -1;
    size_t made = 0;
    // Makes at most five calls and stops at the first result other than -1; the for loop's
    // increment runs after each call, so an answer on the first call leaves made at 1, and five
    // late answers leave it at 5 with -1 returned.
    for (; made < 5 && result == -1; ++made) result = GetPPPStat(address.data());
    // Reporting the count lets a test check that the management log holds exactly one request per
    // call.
    if (calls != nullptr) *calls = made;
    return result;
}

class AddressChangeTest : public LabTest {
protected:
    void SetUp() override {
        // Access point 2 is set to mode 1, and a ping runs first because the change finds its key
        // only among the last ping's answers; clearing the log then leaves only this test's
        // requests in it.
        startLab({.set = {"ap.2.mode=1"}});
        ping("");
        id = stationId(lab(), 2);
        newAddress = lab().address(42);
        lab().ctl("mgmt log-clear");
    }

    int32_t change(std::string key, std::string address, std::string community, int32_t* error) {
        // Copies of the strings give the call writable buffers, since std::string::data() is
        // non-const here.
        return ChangeAccessPointIP(key.data(), address.data(), community.data(), error);
    }

    std::string id, newAddress;
};

TEST_F(AddressChangeTest, TheAcknowledgedAccessPointMovesAndAnswersAtItsNewAddress) {
    int32_t error = 99;
    EXPECT_EQ(change(id, newAddress, "ravelk", &error), 0);
    EXPECT_EQ(error, 0);
    const auto requests = packetsReceived(lab(), MGMT_SET_IP_REQUEST);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].at("to"), "127.255.255.255");

    // A new ping must find the same ID, now at the moved address.
    EXPECT_EQ(ping(id).address, newAddress);
    EXPECT_EQ(answeredPppStat(newAddress), 0) << "the PPP status is served at the new address";
    std::string old = lab().address(2);
    // A single call is enough here because -1 is the expected result, and the retries in
    // answeredPppStat would only repeat it.
    EXPECT_EQ(GetPPPStat(old.data()), -1) << "and no longer at the old one";
}

TEST_F(AddressChangeTest, AnAcknowledgementForAnotherMacIsIgnoredUntilFourRequestsWentOut) {
    // With a wrong MAC in the acknowledgement, the change tries four times, returns -1 and leaves
    // error at 0.
    lab().ctl("mgmt fault 2 ack-mac 00:5a:3c:3a:0b:09");  // one byte off
    int32_t error = 99;
    EXPECT_EQ(change(id, newAddress, "ravelk", &error), -1);
    EXPECT_EQ(error, 0);
    const auto requests = packetsReceived(lab(), MGMT_SET_IP_REQUEST);
    ASSERT_EQ(requests.size(), 4u);
    for (size_t i = 1; i < requests.size(); ++i) {
        // The "t" fields are the lab's receive stamps; the 900 bound leaves room for timing spread
        // around the one-second wait.
        const long gap = std::stol(requests[i].at("t")) - std::stol(requests[i - 1].at("t"));
        EXPECT_GE(gap, 900) << "a request follows a second without an acknowledgement";
    }
}

// Each request's wait ends one second after it, also while unrelated datagrams keep
// arriving: the four attempts stay within about four seconds.
TEST_F(AddressChangeTest, SteadyUnrelatedTrafficDoesNotStretchTheWaits) {
    lab().ctl("mgmt fault 2 ack-mac 00:5a:3c:3a:0b:09");
    // With 100 unrelated datagrams arriving during the waits, a wait that restarted on every
    // arrival would push a gap above 1700.
    lab().ctl("mgmt flood 100");
    int32_t error = 99;
    EXPECT_EQ(change(id, newAddress, "ravelk", &error), -1);
    lab().ctl("mgmt flood off");
    const auto requests = packetsReceived(lab(), MGMT_SET_IP_REQUEST);
    ASSERT_EQ(requests.size(), 4u);
    for (size_t i = 1; i < requests.size(); ++i) {
        const long gap = std::stol(requests[i].at("t")) - std::stol(requests[i - 1].at("t"));
        EXPECT_GE(gap, 900);
        EXPECT_LT(gap, 1700) << "a wait outlived its second";
    }
}

// A SetIpAck counts only as exactly one packet from the management port, command 1,
// operation 3, with AddressSettable: anything else leaves the four attempts to run out.
class IgnoredAckTest : public AddressChangeTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(IgnoredAckTest, LeavesTheRequestUnacknowledged) {
    // Each case's fault string is appended to the lab command for access point 2.
    lab().ctl(std::string("mgmt fault 2 ") + GetParam().fault);
    int32_t error = 99;
    EXPECT_EQ(change(id, newAddress, "ravelk", &error), -1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(packetsReceived(lab(), MGMT_SET_IP_REQUEST).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Acknowledgements, IgnoredAckTest,
                         ::testing::Values(FaultCase{"Short", "length 115"},
                                           FaultCase{"OtherPort", "other-port"},
                                           FaultCase{"WrongCommand", "command 8"},
                                           FaultCase{"WrongOperation", "ack-operation 1"},
                                           FaultCase{"NotSettable", "ack-flags 2"}),
                         ulvo::test::CaseNamed());

TEST_F(AddressChangeTest, AKeyOutsideTheLastPingSendsNothing) {
    int32_t error = 99;
    // Both failures stop before anything is sent: an unknown key leaves error at 0, and an address
    // that does not parse sets kWsaEinval.
    EXPECT_EQ(change("ffffff", newAddress, "ravelk", &error), -1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(change(id, "not.an.address", "ravelk", &error), -1);
    EXPECT_EQ(error, ulvo::plat::kWsaEinval);
    EXPECT_TRUE(packetsReceived(lab(), MGMT_SET_IP_REQUEST).empty());
}

TEST_F(AddressChangeTest, TheRequestNamesTheAccessPointByItsMacAndCarriesThePassword) {
    int32_t error = 99;
    std::string key = id;
    // The key is upper-cased so the test can show the call writing the lower-cased key back into
    // the caller's buffer.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only 31 characters and a NUL of this password reach the packet, so the access point sees a
    // wrong password and never acknowledges.
    std::string password = "a-setup-password-longer-than-31-characters";
    ASSERT_EQ(ChangeAccessPointIP(key.data(), newAddress.data(), password.data(), &error), -1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(key, id) << "the key comes back lower-cased";
    const auto requests = packetsReceived(lab(), MGMT_SET_IP_REQUEST);
    ASSERT_EQ(requests.size(), 4u) << "a wrong password gets no acknowledgement";
    // There are two hex digits per byte: the community is bytes 4 to 35, the MAC bytes 36 to 41,
    // zeros at bytes 42 and 43, the address bytes 44 to 47, and zeros for bytes 48 to 115, which
    // is 96 + 136 = 232 digits.
    const std::string hex = requests[0].at("hex");
    // The community: 31 characters and a NUL; the MAC of the stored answer; the new address
    // in network order.
    EXPECT_EQ(hex.substr(8, 64), "612d73657475702d70617373776f72642d6c6f6e6765722d7468616e2d333100");
    EXPECT_EQ(hex.substr(72, 12), "005a3c3a0b08");
    in_addr expected{};
    ASSERT_EQ(inet_pton(AF_INET, newAddress.c_str(), &expected), 1);
    char address[9];
    const auto* bytes = reinterpret_cast<const uint8_t*>(&expected.s_addr);
    // s_addr holds network order, so printing its bytes in memory order matches the packet's byte
    // order.
    std::snprintf(address, sizeof address, "%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
    EXPECT_EQ(hex.substr(88, 8), address);
    // Zero wherever the request says nothing.
    EXPECT_EQ(hex.substr(0, 8), "01020000");
    EXPECT_EQ(hex.substr(84, 4), "0000");
    EXPECT_EQ(hex.substr(96), std::string(2 * 68, '0'));
}

// ---- PPP status ----

class PppStatusTest : public LabTest {
protected:
    void SetUp() override {
        startLab();
        // Every PPP test queries access point 1.
        address = lab().address(1);
    }
    int32_t stat() { return GetPPPStat(address.data()); }
    int32_t answered(size_t* calls = nullptr) { return answeredPppStat(address, calls); }
    std::string address;
};

// reply is the hex answer the lab sends in place of its own, and result is the expected return
// value.
struct PppCase {
    const char* name;
    const char* reply;
    int32_t result;
};
// Test names tell the case.
void PrintTo(const PppCase& c, std::ostream* os) { *os << c.name; }

class PppReplyTest : public PppStatusTest, public ::testing::WithParamInterface<PppCase> {};

TEST_P(PppReplyTest, GivesKindAndState) {
    lab().ctl(std::string("mgmt fault 1 ppp ") + GetParam().reply);
    // Expected failures are checked with one call, because retries would hide nothing; the other
    // cases retry late answers. The value carries the kind in the upper 16 bits, so 131076 is 2 <<
    // 16 plus 4.
    EXPECT_EQ(GetParam().result == -1 ? stat() : answered(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PppReplyTest,
    ::testing::Values(PppCase{"StateAndKind", "080200030311040003031402", 131076},
                      PppCase{"OnlyTheCommand", "0802", -1},
                      PppCase{"NoItems", "080200", 0},
                      PppCase{"ItemCutShort", "08020003031104000303", 4},
                      PppCase{"ForeignItemSkipped", "08020004099901020003031403", 196608},
                      PppCase{"HugeLengthStopsTheWalk", "0802ffff0311040003031402", 4},
                      PppCase{"NotAReply", "080100030311040003031402", -1}),
    ulvo::test::CaseNamed());

TEST_F(PppStatusTest, TheRequestIsFourBytesAndTheLinkStateComesFromTheAccessPoint) {
    size_t calls = 0;
    // calls receives the number of retries, so a slow lab still matches the log count.
    EXPECT_EQ(answered(&calls), 0) << "a link that never came up, not PPPoE";
    const auto log = mgmtLog(lab());
    ASSERT_EQ(log.size(), calls) << "one request per call";
    for (const Fields& request : log) {
        EXPECT_EQ(request.at("hex"), "08010310");
        EXPECT_EQ(request.at("ap"), "1");
    }

    lab().ctl("ap set 1 mode=5");
    lab().ctl("pppoe 1 up");
    // After these two lab commands the kind, shifted down from the upper 16 bits, must be 2.
    EXPECT_EQ(answered() >> 16, 2) << "PPPoE";
}

TEST_F(PppStatusTest, AnAnswerFromAnotherPortOrTooLongOrTooLateIsAFailure) {
    lab().ctl("mgmt fault 1 ppp 080200030311040003031402");
    lab().ctl("mgmt fault 1 other-port");
    EXPECT_EQ(stat(), -1);
    lab().ctl("mgmt fault-clear 1");
    lab().ctl("mgmt fault 1 ppp 0802" + std::string(2 * 1025, '0'));  // 1,027 bytes
    EXPECT_EQ(stat(), -1);
    lab().ctl("mgmt fault-clear 1");
    // A 400 ms delay outlasts the call's 200 ms wait.
    lab().ctl("mgmt fault 1 delay 400");
    EXPECT_EQ(stat(), -1);
    std::string bad = "no address";
    EXPECT_EQ(GetPPPStat(bad.data()), -1);
}

// This also counts "." and ".." and the descriptor opendir itself holds, so only the before/after
// difference is meaningful; if the directory cannot be opened, the count is 0 at both ends.
int openDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

TEST_F(PppStatusTest, AThousandFailingCallsLeaveNoDescriptorOpen) {
    const int before = openDescriptors();
    lab().ctl("mgmt fault 1 ppp 0802");
    // The 1000 calls cover three failure paths: a reply that is only the command, an answer from
    // another port, and no answer at all.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(stat(), -1);
    lab().ctl("mgmt fault 1 other-port");
    for (int i = 0; i < 490; ++i) ASSERT_EQ(stat(), -1);
    lab().ctl("mgmt fault 1 silence");
    // Silence is tried only ten times because each of those calls waits out its full timeout.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(stat(), -1);
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
