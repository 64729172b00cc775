// The card-level link test against the lab's card and the stations around it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "src/kavrel/kavrel.h"
#include "tests/support/lab_test.h"

namespace {

using ulvo::test::LabTest;
using Entry = std::map<std::string, std::string>;

// The replies array has kRoom + 2 entries, so the entries just past 64 can be checked for
// untouched 0xEE bytes.
constexpr int kRoom = 64;
constexpr char kOwnMac[] = "005a3c112233";   // the lab card's own address
constexpr char kApMac[] = "00:5a:3c:3a:0b:07";  // the lab's access point 1

// Gives two lowercase hex digits per byte, high nibble first; for example, {0x00, 0x5a} becomes
// "005a".
std::string hexOf(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// The frame of one pass as it must reach the driver, written out byte by byte.
std::string expectedFrame(const std::string& destination, int pass) {
    // The frame holds a 6-byte destination, the 6-byte own address, "0042", 8 fixed bytes, "0000",
    // a 2-byte pass number and 40 pattern bytes: 66 bytes in all, the len the tests expect.
    std::string frame = destination + kOwnMac + "0042" + "aaaa03005a3c0001" + "0000";
    // Pass 2 becomes the bytes 02 00 and is written as "0200" just before the pattern.
    const uint8_t passBytes[2] = {static_cast<uint8_t>(pass), 0};  // little-endian
    frame += hexOf(passBytes, 2);
    uint8_t pattern[40];
    for (int i = 0; i < 40; ++i) pattern[i] = static_cast<uint8_t>(i);
    return frame + hexOf(pattern, sizeof pattern);
}

class LinkTestTest : public LabTest {
protected:
    void SetUp() override {
        startLab();
        // Every byte the link test did not write reads back 0xEE, which the replyMarker checks
        // past the count rely on.
        std::memset(replies, 0xEE, sizeof replies);
    }

    // Returns card log lines with the given code, restricted to one type unless the type is empty.
    std::vector<Entry> requests(const std::string& code, const std::string& type = "") {
        std::vector<Entry> out;
        for (const Entry& e : lab().cardLog())
            if (e.count("code") && e.at("code") == code && (type.empty() || e.at("type") == type))
                out.push_back(e);
        return out;
    }
    std::vector<Entry> frames() { return requests("3"); }
    // RecPoll answers that said "nothing pending": one per poll.
    size_t emptyPolls() {
        size_t n = 0;
        // A 0x0820 read whose answer type is also 0x0820 counts as an empty poll; reads answered
        // with any other type are not counted.
        for (const Entry& e : requests("4", "0x0820"))
            if (e.count("atype") && e.at("atype") == "0x0820") ++n;
        return n;
    }
    // Any code-1 line means the card was closed.
    bool cardClosed() { return !requests("1").empty(); }

    std::string name(int i) const { return replies[i].stationName; }

    LinkTestReply replies[kRoom + 2];
};

// The third argument 1 runs all three passes even after answers arrive. beta answers twice to each
// frame yet is listed once, and the 15 empty polls are five per pass.
TEST_F(LinkTestTest, CollectsOneAnswerPerStationOverThreePassesOfFivePolls) {
    lab().ctl("linktest station 00:5a:3c:00:00:01 alpha");
    lab().ctl("linktest station 00:5a:3c:00:00:02 beta 2");  // answers twice to each frame
    lab().ctl("linktest station 00:5a:3c:00:00:03 gamma");

    ASSERT_EQ(WmpLinkTest(replies, 1, 1), 3);
    EXPECT_EQ(name(0), "alpha");
    EXPECT_EQ(name(1), "beta");
    EXPECT_EQ(name(2), "gamma");
    EXPECT_EQ(hexOf(replies[1].senderMac, 6), "005a3c000002");
    EXPECT_EQ(replies[1].replyMarker, 1);
    // The driver's own bytes pass through: the lab's stations echo the pass and pattern.
    EXPECT_EQ(hexOf(replies[0].driverData, 4), "00000001");
    EXPECT_EQ(replies[3].replyMarker, 0xEE) << "no record past the count is written";

    const std::vector<Entry> sent = frames();
    ASSERT_EQ(sent.size(), 3u);
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(sent[pass].at("len"), "66");
        // With the second argument 1, each frame goes to 015a3c000100.
        EXPECT_EQ(sent[pass].at("value"), expectedFrame("015a3c000100", pass)) << "pass " << pass;
    }
    EXPECT_EQ(emptyPolls(), 15u);
    EXPECT_TRUE(cardClosed());
    // The own address and every poll are read with the whole room, on a zeroed value area.
    for (const char* type : {"0xfc01", "0x0820"}) {
        const std::vector<Entry> reads = requests("4", type);
        ASSERT_FALSE(reads.empty()) << type;
        for (const Entry& e : reads) {
            EXPECT_EQ(e.at("len"), "4096") << type;
            EXPECT_EQ(e.at("zero"), "1") << type;
        }
    }
}

// With the third argument 0, the test stops after the poll that brought answers: one frame and one
// empty poll.
TEST_F(LinkTestTest, StopsAfterThePollThatBroughtTheFirstAnswers) {
    lab().ctl("linktest fill 3");
    ASSERT_EQ(WmpLinkTest(replies, 1, 0), 3);
    EXPECT_EQ(frames().size(), 1u);
    EXPECT_EQ(emptyPolls(), 1u);
    EXPECT_TRUE(cardClosed());

    // With nobody in range every pass runs.
    lab().ctl("linktest clear");
    lab().clearCardLog();
    EXPECT_EQ(WmpLinkTest(replies, 1, 0), 0);
    EXPECT_EQ(frames().size(), 3u);
    EXPECT_EQ(emptyPolls(), 15u);
}

// Of 70 answering stations, the first 64 are kept in order, and replies[64] stays untouched.
TEST_F(LinkTestTest, KeepsTheFirstSixtyFourStations) {
    lab().ctl("linktest fill 70");
    ASSERT_EQ(WmpLinkTest(replies, 1, 0), 64);
    EXPECT_EQ(name(0), "station1");
    EXPECT_EQ(name(63), "station64");
    EXPECT_EQ(replies[64].replyMarker, 0xEE);
}

// Only the 54-character name counts. It is cut to 53 characters so its terminator still fits, and
// the unmarked station and the pushed 0xF101 record are passed over.
TEST_F(LinkTestTest, IgnoresRecordsThatAreNoAnswerAndTerminatesEveryName) {
    const std::string longName(54, 'n');
    lab().ctl("linktest station 00:5a:3c:00:00:01 unmarked 1 0");
    lab().ctl("linktest station 00:5a:3c:00:00:02 " + longName);
    lab().ctl("card push 0xF101 00112233");  // another kind of pending record

    ASSERT_EQ(WmpLinkTest(replies, 1, 0), 1);
    EXPECT_EQ(name(0), longName.substr(0, 53));
}

TEST_F(LinkTestTest, ToTheAccessPointOnlyItAnswers) {
    lab().ctl(std::string("linktest station ") + kApMac + " the-station");
    lab().ctl("linktest station 00:5a:3c:00:00:01 bystander");

    // The second argument 0 sends frames to the access point's address without colons. Only it
    // answers, although a bystander is in range.
    ASSERT_EQ(WmpLinkTest(replies, 0, 1), 1);
    EXPECT_EQ(name(0), "the-station");
    const std::vector<Entry> sent = frames();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].at("value"), expectedFrame("005a3c3a0b07", 2));
    ASSERT_FALSE(requests("4", "0xfd42").empty());
    EXPECT_EQ(requests("4", "0xfd42")[0].at("len"), "5");
}

// The poll fault fires after two reads. The call returns -1, keeps the two answers already stored,
// leaves the third record untouched and still closes the card.
TEST_F(LinkTestTest, APollThatFailsEndsTheTestWithTheAnswersSoFarButNoCount) {
    lab().ctl("linktest fill 3");
    lab().ctl("card fail get:0x0820 1 after 2");

    EXPECT_EQ(WmpLinkTest(replies, 1, 1), -1);
    EXPECT_EQ(name(0), "station1");
    EXPECT_EQ(name(1), "station2");
    EXPECT_EQ(replies[2].replyMarker, 0xEE);
    EXPECT_TRUE(cardClosed());
}

TEST_F(LinkTestTest, EveryOtherFailureIsMinusOne) {
    lab().ctl("linktest fill 3");
    const char* faults[] = {
        "card fail send-frame always",  // a frame that never left is not "nobody answered"
        "card fail get:0xFC01 always",  // RecOwnMacAddress
        "card fail get:0xFD42 always",  // RecCurrentBSSID, asked only for the access point
        "world set card.present 0",
    };
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        lab().ctl("card fail-clear");
        lab().ctl(fault);
        // The 0xFD42 fault needs the access point target, since only that path reads the BSSID.
        EXPECT_EQ(WmpLinkTest(replies, std::strstr(fault, "0xFD42") ? 0 : 1, 1), -1);
    }
    EXPECT_EQ(WmpLinkTest(nullptr, 1, 1), -1);
}

// The poll never comes back empty, yet the call ends with 0 after all three frames, so the polls
// of each pass are bounded.
TEST_F(LinkTestTest, ADriverThatNeverRunsDryDoesNotHoldTheCaller) {
    lab().ctl("card flood 0xF101");
    EXPECT_EQ(WmpLinkTest(replies, 1, 0), 0);
    EXPECT_EQ(frames().size(), 3u);
}

}  // namespace
