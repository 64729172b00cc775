// The lab's card driver, spoken to directly through the device layer as the library
// does: its records, staged configuration, scan, fault rules and log.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "lab/unix_socket.h"
#include "platform/card_driver.h"
#include "platform/card_wire.h"
#include "platform/device.h"
#include "platform/winerror.h"
#include "tests/support/lab_test.h"

namespace {

namespace dev = ulvo::plat::dev;
using namespace ulvo::card;

// The card's device name; RawCard opens it with the "\\.\" prefix.
constexpr const char* kInstanceId = "{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F60}";

// One open handle with its own request buffer.
class RawCard {
public:
    // The device layer opens the name with the "\\.\" prefix; the destructor closes only a valid
    // handle, so a failed open needs no cleanup.
    explicit RawCard(const std::string& name) : handle_(dev::createFile("\\\\.\\" + name)) {}
    ~RawCard() {
        if (handle_ != dev::kInvalidHandle) dev::closeHandle(handle_);
    }
    bool opened() const { return handle_ != dev::kInvalidHandle; }

    // The value is zeroed before the new bytes go in, so nothing from a longer earlier request
    // stays behind; the driver's answer comes back in the same r, which the tests read through
    // word() and r.value.
    bool request(uint16_t code, uint16_t length, uint16_t type, const std::vector<uint8_t>& value = {}) {
        std::memset(r.value, 0, sizeof r.value);
        std::copy(value.begin(), value.end(), r.value);
        r.requestTag = kRequestTag;
        r.requestCode = code;
        r.recordLength = length;
        r.recordType = type;
        return io();
    }
    // r is both the input and the output buffer of one I/O control, after the card request OID;
    // the default code is the statistics query, the only one the driver takes requests on.
    bool io(uint32_t code = kIoctlNdisQueryGlobalStats) {
        const uint32_t oid = kCardRequestOid;
        uint32_t returned = 0;
        return dev::deviceIoControl(handle_, code, &oid, sizeof oid, &r, sizeof r, &returned);
    }
    // room is the record length the caller offers; the driver refuses a record that does not fit
    // in it.
    bool get(uint16_t type, uint16_t room = kLongRecordLength) { return request(kCmdGetRecord, room, type); }
    // The value is a little-endian length word and then the characters: "PC" gives the bytes 02 00
    // 50 43, as the log shows below.
    bool putString(uint16_t type, const std::string& text) {
        std::vector<uint8_t> value{static_cast<uint8_t>(text.size()), 0};
        value.insert(value.end(), text.begin(), text.end());
        return request(kCmdPutRecord, kStringRecordLength, type, value);
    }
    bool apply() { return request(kCmdAction, kLongRecordLength, kActionApplyConfig); }
    // Word i is little-endian, from bytes 2i and 2i+1: bytes 01 02 read as 0x0201.
    uint16_t word(size_t i) const { return static_cast<uint16_t>(r.value[i * 2] | (r.value[i * 2 + 1] << 8)); }

    DriverRequest r{};

private:
    dev::Handle handle_;
};

class CardDriverTest : public ulvo::test::LabTest {
protected:
    void SetUp() override { startLab({.windows = "xp", .set = {}}); }
    // A key the lab does not show reads as "?", so it fails as a mismatch rather than as an empty
    // value.
    std::string show(const std::string& key) { return ulvo::test::cardShows(lab(), key).value_or("?"); }
};

TEST_F(CardDriverTest, AnswersTheRecordsFromTheWorld) {
    RawCard card(kInstanceId);
    ASSERT_TRUE(card.opened());
    ASSERT_TRUE(card.get(kRecPortStatus, 3));
    // As later tests show, port status 4 comes with a matching SSID, 2 with none and 3 in
    // peer-to-peer.
    EXPECT_EQ(card.word(0), 4);
    ASSERT_TRUE(card.get(kRecCurrentBSSID));
    EXPECT_EQ(std::vector<uint8_t>(card.r.value, card.r.value + 6),
              (std::vector<uint8_t>{0x00, 0x5a, 0x3c, 0x3a, 0x0b, 0x07}));
    // The length counts the value in 16-bit words plus one for the type word: six bytes are three
    // words, so 4, and an offer of 3 is too small.
    EXPECT_EQ(card.r.recordLength, 4);
    EXPECT_EQ(card.r.recordType, kRecCurrentBSSID);
    ASSERT_TRUE(card.get(kRecCurrentSSID));
    EXPECT_EQ(card.word(0), 6);
    // An SSID record is a length word, here 6, with the characters from byte 2.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(card.r.value + 2), 6), "3a0b07");
    ASSERT_TRUE(card.get(kRecCommunicationQuality, 5));
    EXPECT_EQ(card.word(0), 30);
    ASSERT_TRUE(card.get(kRecFirmwareIdentity, 6));
    // Major times 100 plus minor, so 606 is firmware 6.6.
    EXPECT_EQ(card.word(2) * 100 + card.word(3), 606);
    ASSERT_TRUE(card.get(kRecDriverCompatibility, 7));
    EXPECT_EQ(card.word(2), 0x30);
    EXPECT_EQ(card.word(3), 7);
    EXPECT_EQ(card.word(4), 7);
    EXPECT_FALSE(card.get(kRecCurrentBSSID, 3)) << "no room for six bytes";
    EXPECT_FALSE(card.get(0x1234)) << "an unknown record";
}

// A put is only staged; apply makes it the card's configuration. The status then follows whether
// the desired SSID names an access point: "elsewhere" gives 2 and an all-zero BSSID, and "3a0b07",
// the SSID read above, gives 4.
TEST_F(CardDriverTest, ConfigurationWaitsForApplyAndDecidesTheLink) {
    RawCard card(kInstanceId);
    ASSERT_TRUE(card.putString(kRecDesiredSSID, "elsewhere"));
    EXPECT_EQ(show("desiredSsid"), "") << "nothing changes before the apply";
    ASSERT_TRUE(card.apply());
    EXPECT_EQ(show("desiredSsid"), "elsewhere");
    EXPECT_EQ(show("portStatus"), "2");
    EXPECT_EQ(show("bssid"), "00:00:00:00:00:00");

    ASSERT_TRUE(card.putString(kRecDesiredSSID, "3a0b07"));
    ASSERT_TRUE(card.apply());
    EXPECT_EQ(show("portStatus"), "4");

    // Giving the access point a key moves the status to 2 with no new apply, since the link
    // follows the world's state.
    lab().ctl("world set ap.1.key abcde");
    EXPECT_EQ(show("portStatus"), "2") << "the card has no key for it";

    EXPECT_FALSE(card.request(kCmdPutRecord, 17, kRecDesiredSSID, {1, 0, 'x'})) << "a string record has 18 words";
    EXPECT_FALSE(card.request(kCmdPutRecord, 2, kRecCurrentBSSID)) << "a read-only record";
}

// A key spelled with 0x or 0X is its hex digits, in any case; any other key is its own characters,
// with case kept. So "abcde" equals 0x6162636465 but not "ABCDE".
TEST_F(CardDriverTest, KeysMatchByTheirBytesNotTheirSpelling) {
    struct Case {
        const char* apKey;
        const char* cardKey;
        const char* portStatus;
    };
    const Case cases[] = {
        {"abcde", "0x6162636465", "4"},
        {"0X6162636465", "abcde", "4"},
        {"0x6162636465", "0X6162636465", "4"},
        {"0x00ff7f2001", "0x00FF7F2001", "4"},
        {"abcde", "0x6162636466", "2"},
        {"abcde", "ABCDE", "2"},
        {"", "0x", "2"},
    };
    for (const Case& c : cases) {
        lab().ctl({"world", "set", "ap.1.key", c.apKey, "card.key", c.cardKey});
        EXPECT_EQ(show("portStatus"), c.portStatus) << c.apKey << " / " << c.cardKey;
    }
}

TEST_F(CardDriverTest, KnobValuesOutsideIntAreRefused) {
    // Each would have wrapped to a small number the lab then acted on.
    const std::vector<std::vector<std::string>> commands = {
        {"card", "fail", "0xfd40", "4294967297"},
        {"card", "fail", "0xfd40", "1", "after", "4294967296"},
        {"card", "scan", "fill", "4294967298"},
        {"card", "scan", "delay", "-4294967295"},
    };
    for (const auto& command : commands) {
        // command returns the reply instead of taking it as a success, so each refusal and its
        // "out of range" text can be checked.
        const lab::Reply reply = lab().command(command);
        EXPECT_FALSE(reply.ok) << command[3];
        EXPECT_NE(reply.text.find("out of range"), std::string::npos) << reply.text;
    }
    // The card still answers, so none of the refused rules took effect.
    RawCard card(kInstanceId);
    EXPECT_TRUE(card.get(kRecPortStatus, 3)) << "no fault rule was set";
}

// A desired SSID naming no access point gives 2; applying an empty one links to the access point,
// 4, and peer-to-peer mode then gives 3.
TEST_F(CardDriverTest, DesiredSsidEmptyMeansAnyNetwork) {
    lab().ctl("world set card.desiredSsid nothing");
    EXPECT_EQ(show("portStatus"), "2");
    RawCard card(kInstanceId);
    ASSERT_TRUE(card.putString(kRecDesiredSSID, ""));
    ASSERT_TRUE(card.apply());
    EXPECT_EQ(show("portStatus"), "4");
    lab().ctl("world set card.peerToPeer 1");
    EXPECT_EQ(show("portStatus"), "3");
}

TEST_F(CardDriverTest, LogsEveryRequestWithItsBytes) {
    lab().clearCardLog();
    RawCard card(kInstanceId);
    ASSERT_TRUE(card.putString(kRecOwnName, "PC"));
    ASSERT_TRUE(card.get(kRecPortStatus, 3));
    // Only the tag is changed; the rest of the last request stays in r.
    card.r.requestTag = 0x46;
    EXPECT_FALSE(card.io()) << "the request tag is checked";
    EXPECT_FALSE(card.io(0x00170006)) << "only the statistics query carries requests";

    // Five entries: the connection, the put (code 5 with its value bytes in hex), the get, whose
    // answer value 0400 is the word 4, the request with the wrong tag, logged with ok 0, and the
    // other I/O control code, logged as bad-ioctl.
    const auto entries = lab().cardLog();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].at("event"), "connect");
    EXPECT_EQ(entries[1].at("code"), "5");
    EXPECT_EQ(entries[1].at("type"), "0xfc0e");
    EXPECT_EQ(entries[1].at("value"), "02005043" + std::string(60, '0'));
    EXPECT_EQ(entries[1].at("zero"), "0");
    EXPECT_EQ(entries[2].at("avalue"), "0400");
    EXPECT_EQ(entries[3].at("tag"), "0x0046");
    EXPECT_EQ(entries[3].at("ok"), "0");
    EXPECT_EQ(entries[4].at("event"), "bad-ioctl");
}

TEST_F(CardDriverTest, FaultRulesCountAndSkip) {
    RawCard card(kInstanceId);
    // "2 after 1" lets the first get pass, fails the next two and passes the rest, giving true,
    // false, false, true; "always" fails until "off", and a malformed rule is refused.
    lab().ctl("card fail get:0xfd40 2 after 1");
    std::vector<bool> results;
    for (int i = 0; i < 4; ++i) results.push_back(card.get(kRecPortStatus, 3));
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, true}));
    lab().ctl("card fail 0xfd41 always");
    EXPECT_FALSE(card.get(kRecCurrentSSID));
    EXPECT_FALSE(card.get(kRecCurrentSSID));
    lab().ctl("card fail 0xfd41 off");
    EXPECT_TRUE(card.get(kRecCurrentSSID));
    EXPECT_FALSE(lab().command({"card", "fail", "get:nonsense", "1"}).ok);
}

// With a scan delay of 2, the first two polls after the start still return the poll record itself,
// meaning nothing is pending; the third brings the scan result, and then the queue is empty again.
TEST_F(CardDriverTest, AScanAnswersAfterItsDelay) {
    RawCard card(kInstanceId);
    ASSERT_TRUE(card.get(kRecPoll));
    EXPECT_EQ(card.r.recordType, kRecPoll) << "nothing pending";
    lab().ctl("card scan delay 2");
    ASSERT_TRUE(card.request(kCmdAction, 0, kActionStartScan));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(card.get(kRecPoll));
        EXPECT_EQ(card.r.recordType, kRecPoll);
    }
    ASSERT_TRUE(card.get(kRecPoll));
    EXPECT_EQ(card.r.recordType, kRecScanResult);
    // 26 is the 50-byte entry as 25 words plus the type word.
    EXPECT_EQ(card.r.recordLength, 26);  // one entry of 50 bytes
    EXPECT_EQ(std::string(reinterpret_cast<char*>(card.r.value + 18)), "3a0b07");
    ASSERT_TRUE(card.get(kRecPoll));
    EXPECT_EQ(card.r.recordType, kRecPoll);
}

// A device defined outside the lab cannot be opened until the lab marks it unusable; it then opens
// but refuses a session and a get. Taking the card away likewise makes its name fail to open.
TEST_F(CardDriverTest, RefusingAndAbsentDevices) {
    ASSERT_EQ(dev::defineDosDevice("OTHER1", "\\Device\\OTHER1"), ulvo::plat::kErrorSuccess);
    EXPECT_FALSE(RawCard("OTHER1").opened());
    lab().ctl("card unusable OTHER1");
    {
        RawCard other("OTHER1");
        ASSERT_TRUE(other.opened());
        EXPECT_FALSE(other.request(kCmdOpenSession, 0, 0));
        EXPECT_FALSE(other.get(kRecPortStatus, 3));
    }
    lab().ctl("world set card.present 0");
    EXPECT_FALSE(RawCard(kInstanceId).opened());
    lab().ctl("world set card.present 1");
    EXPECT_TRUE(RawCard(kInstanceId).opened());
}

// b's session is open when a makes its get, so the lab counts one overlap; a's session, closed
// before b opened, counted none.
TEST_F(CardDriverTest, TellsWhenTwoSessionsInterleave) {
    RawCard a(kInstanceId), b(kInstanceId);
    ASSERT_TRUE(a.request(kCmdOpenSession, 0, 0));
    ASSERT_TRUE(a.request(kCmdCloseSession, 0, 0));
    ASSERT_TRUE(b.request(kCmdOpenSession, 0, 0));
    EXPECT_EQ(show("overlaps"), "0") << "one after the other";
    ASSERT_TRUE(a.get(kRecPortStatus, 3));
    EXPECT_EQ(show("overlaps"), "1");
}

// Pushed records come out of polls in the order they were pushed: "0102" reads as the word 0x0201,
// and an unknown type is passed through as it is.
TEST_F(CardDriverTest, PushedRecordsComeOutInOrder) {
    lab().ctl("card push 0x0822 0102");
    lab().ctl("card push 0x0999 ff");
    RawCard card(kInstanceId);
    ASSERT_TRUE(card.get(kRecPoll));
    EXPECT_EQ(card.r.recordType, kRecLinkTestResult);
    EXPECT_EQ(card.word(0), 0x0201);
    ASSERT_TRUE(card.get(kRecPoll));
    EXPECT_EQ(card.r.recordType, 0x0999);
    ASSERT_TRUE(card.get(kRecPoll));
    EXPECT_EQ(card.r.recordType, kRecPoll);
}

// The bytes of one I/O control as the device layer frames it: a port status read.
std::vector<uint8_t> portStatusRequest() {
    namespace wire = ulvo::wire;
    DriverRequest r{};
    r.requestTag = kRequestTag;
    r.requestCode = kCmdGetRecord;
    r.recordLength = 3;
    r.recordType = kRecPortStatus;
    const uint32_t oid = kCardRequestOid;
    // The head carries the magic, the I/O control code and the sizes of the OID and the request,
    // which then follow it in that order.
    const wire::IoctlRequest head{wire::kIoctlMagic, kIoctlNdisQueryGlobalStats, sizeof oid, sizeof r};
    std::vector<uint8_t> bytes(sizeof head + sizeof oid + sizeof r);
    std::memcpy(bytes.data(), &head, sizeof head);
    std::memcpy(bytes.data() + sizeof head, &oid, sizeof oid);
    std::memcpy(bytes.data() + sizeof head + sizeof oid, &r, sizeof r);
    return bytes;
}

// The driver serves every handle of the machine; one whose program stops in the middle of
// a request, or sends requests and never takes the answers, holds up no other. The
// answers it did not take wait for it, in order.
TEST_F(CardDriverTest, AHandleThatStallsHoldsUpNoOther) {
    // The lab's driver takes connections on a Unix socket named after the instance id in the lab's
    // devices folder.
    const std::filesystem::path socketPath = lab().folder() / "devices" / kInstanceId;
    const std::vector<uint8_t> request = portStatusRequest();
    lab().clearCardLog();
    lab::Fd halfway = lab::connectUnix(socketPath);
    ASSERT_TRUE(halfway);
    // Only the first half is sent, so the driver holds a partial request on this connection.
    ASSERT_TRUE(lab::writeAll(halfway.get(), request.data(), request.size() / 2));
    lab::Fd flooding = lab::connectUnix(socketPath);
    ASSERT_TRUE(flooding);
    // An answer that never comes fails the test instead of holding it.
    const timeval patience{20, 0};
    // With a 20-second receive timeout, a read that gets no answer fails instead of blocking the
    // test.
    for (int fd : {halfway.get(), flooding.get()}) setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    // More answers than the sockets between the two hold.
    constexpr int kFlood = 64;
    // The sender writes 64 requests and reads nothing; once the socket buffers fill, its writes
    // block until the main thread reads below, which is why it runs on its own thread.
    std::thread sender([&] {
        for (int i = 0; i < kFlood; ++i) {
            if (!lab::writeAll(flooding.get(), request.data(), request.size())) return;
        }
    });
    // Its first answers are on their way before the other handles ask.
    auto answered = [&] {
        std::vector<std::string> opened;  // connections, in the order the driver took them
        int count = 0;
        for (const auto& entry : lab().cardLog()) {
            if (entry.count("event") != 0 && entry.at("event") == "connect") opened.push_back(entry.at("conn"));
            count += opened.size() == 2 && entry.count("ok") != 0 && entry.at("conn") == opened[1];
        }
        return count;
    };
    // Waits up to 1000 times 10 ms, ten seconds, for 16 answers.
    for (int wait = 0; wait < 1000 && answered() < 16; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(answered(), 16);

    // A third handle must be answered three times while the two stalled connections are still
    // open.
    RawCard card(kInstanceId);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(card.get(kRecPortStatus, 3)) << "request " << i;
    }

    namespace wire = ulvo::wire;
    std::vector<uint8_t> answer(sizeof(wire::IoctlReply) + sizeof(DriverRequest));
    // Each answer is the reply head followed by the request. Reading all 64 lets the sender's
    // blocked writes finish before the join.
    for (int i = 0; i < kFlood; ++i) {
        ASSERT_TRUE(lab::readExact(flooding.get(), answer.data(), answer.size())) << "answer " << i;
        wire::IoctlReply head{};
        std::memcpy(&head, answer.data(), sizeof head);
        EXPECT_EQ(head.magic, wire::kReplyMagic);
        EXPECT_EQ(head.success, 1u) << "answer " << i;
    }
    sender.join();

    // Sends the rest of the half request; the driver joins the two pieces and answers it.
    ASSERT_TRUE(lab::writeAll(halfway.get(), request.data() + request.size() / 2, request.size() - request.size() / 2));
    ASSERT_TRUE(lab::readExact(halfway.get(), answer.data(), answer.size()));
    wire::IoctlReply head{};
    std::memcpy(&head, answer.data(), sizeof head);
    EXPECT_EQ(head.success, 1u) << "the request that came in two pieces";
}

// With card.nt4Index=3, TSLAN413 opens and takes a session, TSLAN411 opens but refuses one, and
// TSLAN414 cannot be opened.
TEST(CardDriverFamilies, Nt4ServesEarlierServicesThatRefuse) {
    ulvo::test::LabMachine lab({.windows = "nt4", .set = {"card.nt4Index=3"}});
    for (const char* name : {"TSLAN411", "TSLAN412", "TSLAN413", "TSLAN414"}) {
        dev::defineDosDevice(name, std::string("\\Device\\") + name);
    }
    RawCard first("TSLAN411"), card("TSLAN413"), missing("TSLAN414");
    ASSERT_TRUE(first.opened());
    EXPECT_FALSE(first.request(kCmdOpenSession, 0, 0));
    ASSERT_TRUE(card.opened());
    EXPECT_TRUE(card.request(kCmdOpenSession, 0, 0));
    EXPECT_FALSE(missing.opened());
}

// Only the VxD named by card.vxd opens; naming the other one makes it open.
TEST(CardDriverFamilies, Win9xServesTheChosenVxd) {
    ulvo::test::LabMachine lab({.windows = "95", .set = {"card.vxd=wuhal48.vxd"}});
    EXPECT_FALSE(RawCard("wutav48.vxd").opened());
    RawCard card("wuhal48.vxd");
    ASSERT_TRUE(card.opened());
    EXPECT_TRUE(card.request(kCmdOpenSession, 0, 0));
    lab.ctl("world set card.vxd wutav48.vxd");
    EXPECT_TRUE(RawCard("wutav48.vxd").opened());
}

}  // namespace
