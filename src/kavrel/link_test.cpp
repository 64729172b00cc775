// The card-level link test: link-test frames sent straight through the card driver, and the
// answers of the stations that hear them collected from the driver's pending records.
#include <chrono>
#include <cstring>

#include "src/kavrel/card_channel.h"
#include "src/common/export_guard.h"
#include "src/kavrel/kavrel.h"
#include "platform/clock.h"

namespace kavrel {
namespace {

using namespace ulvo::card;

constexpr int kPasses = 3;
constexpr int kPollsPerPass = 5;
constexpr auto kPollPause = std::chrono::milliseconds(200);
constexpr int kMaxReplies = 64;
constexpr uint8_t kGroupAddress[6] = {0x01, 0x5A, 0x3C, 0x00, 0x01, 0x00};
constexpr uint8_t kLlcSnap[8] = {0xAA, 0xAA, 0x03, 0x00, 0x5A, 0x3C, 0x00, 0x01};
constexpr uint16_t kBssidLength = 5;
// A driver that never reports "nothing pending" must not hold the caller forever: one poll
// drains at most this many records, the rest wait for the next poll.
constexpr int kMaxRecordsPerPoll = 256;

LinkTestFrame buildFrame(const uint8_t* destination, const uint8_t* ownMac, int pass) {
    LinkTestFrame frame{};
    std::memcpy(frame.destination, destination, sizeof frame.destination);
    std::memcpy(frame.source, ownMac, sizeof frame.source);
    frame.frameLength[0] = sizeof(LinkTestFrame) >> 8;  // big-endian
    frame.frameLength[1] = sizeof(LinkTestFrame) & 0xFF;
    std::memcpy(frame.llcSnap, kLlcSnap, sizeof frame.llcSnap);
    frame.passNumber[0] = static_cast<uint8_t>(pass);  // little-endian
    frame.passNumber[1] = static_cast<uint8_t>(pass >> 8);
    for (size_t i = 0; i < sizeof frame.pattern; ++i) frame.pattern[i] = static_cast<uint8_t>(i);
    return frame;
}

class Collector {
public:
    explicit Collector(LinkTestReply* replies) : replies_(replies) {}
    int count() const { return count_; }

    // A pending record: an answer to the test frame from a sender not stored yet is kept.
    void take(const DriverRequest& answer) {
        if (answer.recordType != kRecLinkTestResult || count_ >= kMaxReplies) return;
        LinkTestReply reply;
        std::memcpy(&reply, answer.value, sizeof reply);
        if (reply.replyMarker != 1) return;
        for (int i = 0; i < count_; ++i)
            if (std::memcmp(replies_[i].senderMac, reply.senderMac, sizeof reply.senderMac) == 0) return;
        reply.stationName[sizeof reply.stationName - 1] = '\0';
        replies_[count_++] = reply;
    }

private:
    LinkTestReply* replies_;
    int count_ = 0;
};

// Reads RecPoll until the driver has nothing pending. False when a request failed.
bool drainPending(CardChannel& card, Collector& collector) {
    for (int i = 0; i < kMaxRecordsPerPoll; ++i) {
        card.zeroValue();
        if (!card.readRecord(kRecPoll, kLongRecordLength)) return false;
        if (card.buffer().recordType == kRecPoll) return true;
        collector.take(card.buffer());
    }
    return true;
}

int32_t linkTest(LinkTestReply* replies, bool toGroup, bool all) {
    if (!replies) return -1;
    CardChannel card;
    if (!card.isOpen()) return -1;

    card.zeroValue();
    if (!card.readRecord(kRecOwnMacAddress, kLongRecordLength)) {
        card.close();
        return -1;
    }
    uint8_t ownMac[6];
    std::memcpy(ownMac, card.buffer().value, sizeof ownMac);

    uint8_t destination[6];
    if (toGroup) {
        std::memcpy(destination, kGroupAddress, sizeof destination);
    } else {
        if (!card.readRecord(kRecCurrentBSSID, kBssidLength)) {
            card.close();
            return -1;
        }
        std::memcpy(destination, card.buffer().value, sizeof destination);
    }

    Collector collector(replies);
    // The pauses between polls are measured by the machine's clock, so a test that moves it
    // does not wait them out.
    ulvo::plat::ClockWaiter waiter;
    for (int pass = 0; pass < kPasses; ++pass) {
        const LinkTestFrame frame = buildFrame(destination, ownMac, pass);
        std::memcpy(card.buffer().value, &frame, sizeof frame);
        // A frame that never went out would read as "no station answered".
        if (!card.send(kCmdSendFrame, sizeof frame, 0)) {
            card.close();
            return -1;
        }
        for (int poll = 0; poll < kPollsPerPass; ++poll) {
            if (!drainPending(card, collector)) {
                card.close();
                return -1;
            }
            if (collector.count() > 0 && !all) {
                card.close();
                return collector.count();
            }
            waiter.wait({}, kPollPause);
        }
    }
    card.close();
    return collector.count();
}

}  // namespace
}  // namespace kavrel

extern "C" int32_t WmpLinkTest(LinkTestReply* replies, int32_t toGroup, int32_t all) {
    return ulvo::guardedExport<int32_t>(-1, [&] { return kavrel::linkTest(replies, toGroup != 0, all != 0); });
}
