// Ping and search against the lab's access points on loopback: which answers count, the
// table and its limits, the status conventions and the shared running state.
#include "src/common/mgmt_datagrams.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

#include "platform/iphelper.h"
#include "src/kavrel/kavrel.h"
#include "platform/winerror.h"
#include "tests/pellin/pellin_support.h"
#include "tests/support/case_names.h"

namespace {

using namespace pellintest;
using ulvo::test::LabOptions;
using ulvo::test::LabTest;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

class DiscoveryTest : public LabTest {
protected:
    // Three access points at subnet.1 to subnet.3.
    void SetUp() override { startLab({.set = {"ap.2.mode=1", "ap.3.mode=1"}}); }
};

TEST_F(DiscoveryTest, AnUpperCaseKeyFindsTheSecondAccessPointAndComesBackLowerCased) {
    const std::string id = stationId(lab(), 2);
    const Outcome found = ping(upper(id));
    EXPECT_EQ(found.status, PELLIN_STATUS_DONE);
    EXPECT_EQ(found.error, 0);
    EXPECT_EQ(found.address, lab().address(2));
    EXPECT_EQ(found.version, "V3.80");
    EXPECT_EQ(found.key, id);

    // The broadcast went out from the card's address, three passes of one request each.
    // Each pass ends with a second in which nothing came.
    const auto requests = packetsReceived(lab(), MGMT_DISCOVER_REQUEST);
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i) {
        const Fields& r = requests[i];
        EXPECT_EQ(r.at("to"), "127.255.255.255");
        EXPECT_EQ(r.at("from").substr(0, r.at("from").find(':')), lab().address(100));
        EXPECT_EQ(r.at("hex"), "0100" + std::string(2 * 114, '0')) << "command 1, operation 0, zeros";
        if (i > 0) EXPECT_GE(std::stol(r.at("t")) - std::stol(requests[i - 1].at("t")), 900);
    }
    // The answers stay for repeated status calls; an ID nobody announces is not found.
    EXPECT_EQ(pingStatus(id).address, lab().address(2));
    const Outcome missing = pingStatus("ffffff");
    EXPECT_EQ(missing.status, PELLIN_STATUS_FAILED);
    EXPECT_EQ(missing.error, ulvo::plat::kWsaEtimedout);
}

TEST_F(DiscoveryTest, AnAccessPointAnsweringFromAnotherAddressIsFoundByTheOneItAnnounces) {
    const std::string wan = lab().address(77);
    lab().ctl("mgmt fault 3 from " + wan);
    // Asking for an access point that answered from its own address sees no mismatch.
    EXPECT_EQ(ping(stationId(lab(), 1)).address, lab().address(1));
    char address[16] = {};
    EXPECT_EQ(GetWanIpAddress(address), -1);

    EXPECT_EQ(pingStatus(stationId(lab(), 3)).address, lab().address(3));
    ASSERT_EQ(GetWanIpAddress(address), 0);
    EXPECT_STREQ(address, wan.c_str());

    // A search that finds it sees the same; the next operation forgets it.
    const Outcome searched = search(stationId(lab(), 3));
    EXPECT_EQ(searched.address, lab().address(3));
    ASSERT_EQ(GetWanIpAddress(address), 0);
    EXPECT_STREQ(address, wan.c_str());
    const Outcome other = search(stationId(lab(), 1));
    EXPECT_EQ(other.status, PELLIN_STATUS_DONE);
    EXPECT_EQ(GetWanIpAddress(address), -1);
}

TEST_F(DiscoveryTest, TheFlagBitMakesThePingStatusTwoButNotTheSearchStatus) {
    lab().ctl("mgmt fault 2 flags 1");
    lab().ctl("mgmt fault 3 flags 2");  // not the AddressSettable bit
    ping("");
    EXPECT_EQ(pingStatus(stationId(lab(), 2)).status, PELLIN_STATUS_FOUND_SETTABLE);
    EXPECT_EQ(pingStatus(stationId(lab(), 3)).status, PELLIN_STATUS_DONE);
    char address[16], version[32];
    int32_t error = 99;
    char key[16];
    std::strcpy(key, stationId(lab(), 2).c_str());
    EXPECT_EQ(PingAccessPointStatus(key, address, &error), PELLIN_STATUS_FOUND_SETTABLE);
    EXPECT_STREQ(address, lab().address(2).c_str());
    EXPECT_EQ(PingAccessPointStatusWithVersion(key, address, version, &error), PELLIN_STATUS_FOUND_SETTABLE);

    const Outcome searched = search(stationId(lab(), 2));
    EXPECT_EQ(searched.status, PELLIN_STATUS_DONE);
    EXPECT_EQ(searched.address, lab().address(2));
}

TEST_F(DiscoveryTest, ASearchEndsAtTheFirstMatchingAnswer) {
    const std::string id = stationId(lab(), 2);
    const Outcome found = search(upper(id));
    EXPECT_EQ(found.status, PELLIN_STATUS_DONE);
    EXPECT_EQ(found.error, 0);
    EXPECT_EQ(found.address, lab().address(2));
    EXPECT_EQ(found.key, id) << "the worker lower-cases the caller's key";
    EXPECT_EQ(packetsReceived(lab(), MGMT_DISCOVER_REQUEST).size(), 1u) << "no second pass after the match";

    const Outcome none = search("ffffff");
    EXPECT_EQ(none.status, PELLIN_STATUS_FAILED);
    EXPECT_EQ(none.error, ulvo::plat::kWsaEtimedout);
}

// A key held in a name of 32 characters that has no NUL is still found, and the match
// never reads past the field. A name that differs only in its 32nd byte is another name.
TEST_F(DiscoveryTest, ANameFillingItsWholeFieldIsMatchedWithinIt) {
    const std::string id = stationId(lab(), 1);
    const std::string name = std::string(26, 'N') + id + "TAIL-BEYOND-32";  // the ID ends at byte 32
    lab().ctl({"ap", "set", "1", "sysName=" + name});
    const std::string neighbour = id.substr(0, 5) + (id[5] == 'z' ? "y" : "z");
    lab().ctl({"ap", "set", "2", "sysName=" + std::string(26, 'N') + neighbour});
    EXPECT_EQ(ping(id).address, lab().address(1));
    EXPECT_EQ(pingStatus(neighbour).address, lab().address(2));
    EXPECT_EQ(pingStatus("tail").status, PELLIN_STATUS_FAILED) << "bytes after the 32nd are not the name";
}

// Both the key and the announced name are compared in lower case, whichever way each was
// written; a version text of 32 characters comes back as 31 and a NUL.
TEST_F(DiscoveryTest, NamesAnnouncedInUpperCaseAreFoundByLowerCaseKeys) {
    const std::string id = stationId(lab(), 1);
    lab().ctl({"ap", "set", "1", "sysName=TVRA-M470 " + upper(id), "firmware=" + std::string(40, 'V')});
    const Outcome found = ping(id);
    EXPECT_EQ(found.address, lab().address(1));
    EXPECT_EQ(found.version, std::string(31, 'V'));
    const Outcome searched = search(id);
    EXPECT_EQ(searched.status, PELLIN_STATUS_DONE);
    EXPECT_EQ(searched.address, lab().address(1));
}

TEST_F(DiscoveryTest, AStartWhileAnOperationRunsLeavesItAlone) {
    int32_t error = 99;
    ASSERT_EQ(PingAccessPointThread(&error), 1);
    int32_t second = 0;
    EXPECT_EQ(PingAccessPointThread(&second), -1);
    EXPECT_EQ(second, ulvo::plat::kWsaEinprogress);
    char key[] = "zzzzzz";
    EXPECT_EQ(SearchAccessPointThread(key, &second), -1);
    EXPECT_EQ(second, ulvo::plat::kWsaEinprogress);

    char address[16];
    char any[] = "";
    int32_t e = 0;
    EXPECT_EQ(PingAccessPointStatus(any, address, &e), PELLIN_STATUS_RUNNING);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(pollUntilDone([&] { return PingAccessPointStatus(any, address, &e); }), PELLIN_STATUS_DONE);
    for (int ap = 1; ap <= 3; ++ap) EXPECT_EQ(pingStatus(stationId(lab(), ap)).address, lab().address(ap));
    EXPECT_EQ(packetsReceived(lab(), MGMT_DISCOVER_REQUEST).size(), 3u) << "one ping ran";
}

TEST_F(DiscoveryTest, WithoutACardAddressTheRequestsLeaveFromTheAnyAddress) {
    // A machine whose only adapter is not the card's: LocalIPAddress fails.
    ulvo::plat::iphlp::AdapterConfig wired;
    wired.description = "Fast Ethernet PCI Adapter";
    wired.index = 2;
    wired.addresses = {{"127.0.0.9", "255.0.0.0"}};
    ASSERT_TRUE(ulvo::plat::iphlp::writeAdapterConfig({wired}));
    char card[16];
    ASSERT_EQ(LocalIPAddress(card), -1);

    EXPECT_EQ(ping(stationId(lab(), 3)).address, lab().address(3));
    const auto requests = packetsReceived(lab(), MGMT_DISCOVER_REQUEST);
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.front().at("from").substr(0, requests.front().at("from").find(':')), lab().address(100));
}

// Answers that are not a valid DiscoverReply are passed over; the others still count.
class IgnoredAnswerTest : public DiscoveryTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(IgnoredAnswerTest, IsNotAnAccessPoint) {
    lab().ctl(std::string("mgmt fault 2 ") + GetParam().fault);
    ping("");
    const Outcome ignored = pingStatus(stationId(lab(), 2));
    EXPECT_EQ(ignored.status, PELLIN_STATUS_FAILED);
    EXPECT_EQ(ignored.error, ulvo::plat::kWsaEtimedout);
    EXPECT_EQ(pingStatus(stationId(lab(), 3)).address, lab().address(3));
}

INSTANTIATE_TEST_SUITE_P(Answers, IgnoredAnswerTest,
                         ::testing::Values(FaultCase{"Short", "length 115"},
                                           FaultCase{"OtherPort", "other-port"},
                                           FaultCase{"WrongOperation", "operation 2"},
                                           FaultCase{"WrongCommand", "command 8"}),
                         ulvo::test::CaseNamed());

TEST_F(DiscoveryTest, AnAnswerLongerThanAPacketEndsTheOperationWithMessageTooLong) {
    lab().ctl("mgmt fault 2 length 117");
    const Outcome pinged = ping(stationId(lab(), 1));
    EXPECT_EQ(pinged.status, PELLIN_STATUS_FAILED);
    EXPECT_EQ(pinged.error, ulvo::plat::kWsaEmsgsize);
    EXPECT_EQ(packetsReceived(lab(), MGMT_DISCOVER_REQUEST).size(), 1u);

    const Outcome searched = search(stationId(lab(), 3));
    EXPECT_EQ(searched.status, PELLIN_STATUS_FAILED);
    EXPECT_EQ(searched.error, ulvo::plat::kWsaEmsgsize);
}

TEST_F(DiscoveryTest, SteadyUnrelatedTrafficDoesNotKeepAPingRunning) {
    lab().ctl("mgmt flood 100");
    const Outcome found = ping(stationId(lab(), 2));
    EXPECT_EQ(found.status, PELLIN_STATUS_DONE);
    EXPECT_EQ(found.address, lab().address(2));
    EXPECT_EQ(packetsReceived(lab(), MGMT_DISCOVER_REQUEST).size(), 3u);
}

// The table holds 64 answers: the 65th access point is not seen, and the ping ends at
// once when the table is full. Names are compared on their 32 bytes.
class FullTableTest : public LabTest {
protected:
    void SetUp() override {
        LabOptions options;
        for (int ap = 2; ap <= 65; ++ap) options.set.push_back("ap." + std::to_string(ap) + ".mode=1");
        startLab(options);
    }
};

TEST_F(FullTableTest, SixtyFiveAccessPointsGiveSixtyFourEntriesAndAnEarlyEnd) {
    const Outcome last = ping(stationId(lab(), 65));
    EXPECT_EQ(last.status, PELLIN_STATUS_FAILED);
    EXPECT_EQ(last.error, ulvo::plat::kWsaEtimedout);
    EXPECT_EQ(pingStatus(stationId(lab(), 1)).address, lab().address(1));
    EXPECT_EQ(pingStatus(stationId(lab(), 64)).address, lab().address(64));
    EXPECT_EQ(packetsReceived(lab(), MGMT_DISCOVER_REQUEST).size(), 1u) << "the ping ended in its first pass";

    // The same 32 bytes of name make one entry, whatever follows them.
    const std::string shared = "TVRA-M470 shared name, 32 bytes";
    ASSERT_EQ(shared.size(), 31u);
    for (int ap = 1; ap <= 65; ++ap) {
        lab().ctl({"ap", "set", std::to_string(ap), "sysName=" + shared + "-" + std::to_string(ap)});
    }
    lab().ctl("mgmt log-clear");
    EXPECT_EQ(ping("shared").address, lab().address(1));
    EXPECT_EQ(packetsReceived(lab(), MGMT_DISCOVER_REQUEST).size(), 3u) << "one entry never fills the table";
}

}  // namespace
