// The emulated card driver's answers: every record and action of the card's private query
// interface, served from the world. Every request goes to the log, so tests can check
// what the library asked for.
#include "lab/card_driver.h"
#include "lab/control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lab::card {
namespace {

using namespace ulvo::card;

// The log keeps at most this many entries; `log()` drops the oldest once the count goes past it.
constexpr size_t kMaxLogEntries = 100000;
// Each scan entry is 50 bytes: 16 bytes of driver data, a length word at bytes 16–17, and a
// 32-byte SSID field at bytes 18–49.
constexpr size_t kScanEntryBytes = 50;
constexpr size_t kScanSsidRoom = 32;
constexpr uint16_t kComponentId = 0x1f;
// The quality record answers quality q, then the signal kSignalFloor + q, then kSignalFloor. Scan
// entries use the same pair. For example, quality 40 gives a signal word of 0x95 + 40 = 0xBD.
constexpr uint16_t kSignalFloor = 0x95;  // the signal and noise words of the quality record

// The value words of a request or an answer.
uint16_t wordAt(const DriverRequest& r, size_t i) {
    // `i` counts words, not bytes, and each word is read low byte first. For example, value bytes
    // 05 00 give the word 5.
    return static_cast<uint16_t>(r.value[i * 2] | (r.value[i * 2 + 1] << 8));
}

std::string typeText(uint16_t type) {
    char text[8];
    // "0x" plus four hex digits plus the NUL is 7 bytes, so any uint16_t fits in the 8-byte
    // buffer.
    std::snprintf(text, sizeof text, "0x%04x", type);
    return text;
}

bool allZero(const uint8_t* data, size_t size) {
    return std::all_of(data, data + size, [](uint8_t b) { return b == 0; });
}

// Bytes of the record's value: (length - 1) words, within the value area.
size_t recordBytes(uint16_t length) {
    // A record's length counts one word more than its value words, matching the `+ 1` in `give`.
    // For example, length 3 gives 4 bytes and length 1 gives none. The result is also capped at
    // the request's value area.
    return length == 0 ? 0 : std::min<size_t>((length - 1u) * 2u, kDriverValueBytes);
}

// These strings are the keys looked up in DriverState::fails, so a rule only matches when its name
// is spelled exactly this way.
std::string ruleKind(uint16_t code, uint16_t type) {
    switch (code) {
    case kCmdOpenSession: return "open-session";
    case kCmdCloseSession: return "close-session";
    case kCmdSendFrame: return "send-frame";
    case kCmdGetRecord: return "get:" + typeText(type);
    case kCmdPutRecord: return "put:" + typeText(type);
    case kCmdAction: return "action:" + typeText(type);
    default: return "code:" + std::to_string(code);
    }
}

// Consumes the fault rules that match; true when this request is to fail.
bool faultFires(DriverState& s, uint16_t code, uint16_t type) {
    bool fire = false;
    // Two keys are checked: the specific kind, and the bare type, which is used only for get, put
    // and action. If both have rules, both are consumed by the same request.
    const std::string kinds[] = {ruleKind(code, type),
                                 code == kCmdGetRecord || code == kCmdPutRecord || code == kCmdAction
                                     ? typeText(type)
                                     : std::string()};
    for (const std::string& kind : kinds) {
        if (kind.empty()) continue;
        auto it = s.fails.find(kind);
        if (it == s.fails.end()) continue;
        FailRule& rule = it->second;
        // Skipped requests pass first. For example, skip=2 and remaining=1 lets two matching
        // requests through, fails the third, and then lets every later one pass.
        if (rule.skip > 0) {
            --rule.skip;
            continue;
        }
        // A remaining of 0 means the rule is used up. A negative remaining is never decremented,
        // so the rule fails every match after the skips.
        if (rule.remaining == 0) continue;
        if (rule.remaining > 0) --rule.remaining;
        fire = true;
    }
    return fire;
}

// Answer collects the value bytes low byte first, then `give` copies them into the caller's
// request in place.
class Answer {
public:
    explicit Answer(DriverRequest& r) : r_(r) {}
    void word(uint16_t w) {
        bytes_.push_back(static_cast<uint8_t>(w));
        bytes_.push_back(static_cast<uint8_t>(w >> 8));
    }
    void bytes(const uint8_t* data, size_t size) { bytes_.insert(bytes_.end(), data, data + size); }
    void stringRecord(const std::string& text) {
        // Text longer than 32 bytes is cut. The record is always a count word plus a zero-padded
        // 32-byte field: 34 bytes, which `give` reports as length 18.
        const size_t n = std::min(text.size(), kScanSsidRoom);
        word(static_cast<uint16_t>(n));
        uint8_t chars[kScanSsidRoom] = {};
        std::memcpy(chars, text.data(), n);
        bytes(chars, sizeof chars);
    }
    // Writes the record into the buffer when it fits the room the request offered.
    bool give(uint16_t type, uint16_t room) {
        // Pads to a whole word so that the length counts complete words.
        if (bytes_.size() % 2 != 0) bytes_.push_back(0);
        const size_t length = bytes_.size() / 2 + 1;
        // `room` is the recordLength the caller sent. If the answer is too big, the request fails
        // and the caller's type and length stay as they were.
        if (length > room || bytes_.size() > kDriverValueBytes) return false;
        if (!bytes_.empty()) std::memcpy(r_.value, bytes_.data(), bytes_.size());
        r_.recordType = type;
        // A claimed length from `answerLengths` replaces the true one in recordLength, but the
        // value bytes written are still the true ones.
        const auto claimed = state().answerLengths.find(type);
        r_.recordLength = static_cast<uint16_t>(claimed != state().answerLengths.end() ? claimed->second : length);
        return true;
    }

private:
    DriverRequest& r_;
    std::vector<uint8_t> bytes_;
};

void wordsOf(Answer& a, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) a.word(w);
}

bool answerPoll(World& w, DriverState& s, DriverRequest& r, uint16_t room) {
    Answer a(r);
    // While a flood type is set, every poll answers two zero words of that type. Pending records
    // and a pending scan stay untouched.
    if (s.floodType >= 0) {
        wordsOf(a, {0, 0});
        return a.give(static_cast<uint16_t>(s.floodType), room);
    }
    // The scan result waits until no records are pending, and queued records do not count down the
    // delay. For example, with a delay of 2, the first two polls on an empty queue answer a bare
    // RecPoll and the third answers the result.
    if (w.card.pendingRecords.empty() && s.scanPending) {
        if (s.pollsUntilScan == 0) {
            s.scanPending = false;
            const std::vector<uint8_t> value = scanResult(w);
            a.bytes(value.data(), value.size());
            return a.give(kRecScanResult, room);
        }
        if (s.pollsUntilScan > 0) --s.pollsUntilScan;
    }
    // With nothing queued, the answer is a RecPoll with no value, which has length 1.
    if (w.card.pendingRecords.empty()) {
        return a.give(kRecPoll, room);
    }
    // The record leaves the queue before `give` checks whether it fits the room.
    PendingRecord record = std::move(w.card.pendingRecords.front());
    w.card.pendingRecords.pop_front();
    a.bytes(record.value.data(), record.value.size());
    return a.give(record.type, room);
}

bool answerGet(World& w, DriverState& s, DriverRequest& r) {
    const Card& c = w.card;
    // The room is read before `give` overwrites recordLength with the answer's length.
    const uint16_t room = r.recordLength;
    Answer a(r);
    switch (r.recordType) {
    case kRecPoll: return answerPoll(w, s, r, room);
    case kRecDriverIdentity: wordsOf(a, {kComponentId, 1, static_cast<uint16_t>(c.driverMajor), static_cast<uint16_t>(c.driverMinor)}); break;
    case kRecDriverCompatibility:
        wordsOf(a, {0, 1, c.compatibility[0], c.compatibility[1], c.compatibility[2]});
        break;
    case kRecFirmwareIdentity: wordsOf(a, {kComponentId, 1, static_cast<uint16_t>(c.firmwareMajor), static_cast<uint16_t>(c.firmwareMinor)}); break;
    case kRecOwnMacAddress: a.bytes(c.mac.data(), c.mac.size()); break;
    case kRecDesiredSSID: a.stringRecord(c.desiredSsid); break;
    case kRecEncryptionFlag: a.word(static_cast<uint16_t>(encryptionFlag(w))); break;
    case kRecPortStatus: a.word(portStatus(w)); break;
    case kRecCurrentSSID: a.stringRecord(currentSsid(w)); break;
    case kRecCurrentBSSID: {
        const Mac b = bssid(w);
        a.bytes(b.data(), b.size());
        break;
    }
    case kRecCommunicationQuality: {
        const int q = quality(w);
        wordsOf(a, {static_cast<uint16_t>(q), static_cast<uint16_t>(kSignalFloor + q), kSignalFloor});
        break;
    }
    case kRecCurrentTxRate: a.word(static_cast<uint16_t>(rateCode(w))); break;
    case kRecCurrentChannel: a.word(static_cast<uint16_t>(channel(w))); break;
    // Record types not listed here make the get fail.
    default: return false;
    }
    return a.give(r.recordType, room);
}

// Writes are held until ActionApplyConfig, as the card takes a new configuration whole.
bool stagePut(DriverState& s, const DriverRequest& r) {
    const uint16_t type = r.recordType;
    const uint16_t length = r.recordLength;
    switch (type) {
    case kRecDesiredSSID:
    case kRecOwnSSID:
    case kRecOwnName:
        // A string record needs exactly the string-record length, and its count word must not
        // exceed the 32-byte field.
        if (length != kStringRecordLength || wordAt(r, 0) > kScanSsidRoom) return false;
        break;
    case kRecCreateIBSS:
    case kRecOwnChannel:
        if (length != 2) return false;
        break;
    case kRecEncryptionText:
        if (length < 1) return false;
        break;
    default: return false;
    }
    // Only (length − 1) × 2 bytes are kept, capped at the value area.
    s.staged[type].assign(r.value, r.value + recordBytes(length));
    return true;
}

std::string stringOf(const std::vector<uint8_t>& v) {
    if (v.size() < 2) return {};
    // The leading word is the character count, clipped to the bytes actually staged.
    const size_t n = std::min<size_t>(v[0] | (v[1] << 8), v.size() - 2);
    return std::string(reinterpret_cast<const char*>(v.data() + 2), n);
}

uint16_t wordOf(const std::vector<uint8_t>& v) {
    return v.size() < 2 ? 0 : static_cast<uint16_t>(v[0] | (v[1] << 8));
}

void applyConfig(World& w, DriverState& s) {
    Card& c = w.card;
    // Staged records apply in ascending type order. All of them are applied before the staging
    // area is cleared and `associate` runs.
    for (const auto& [type, v] : s.staged) {
        switch (type) {
        case kRecDesiredSSID: c.desiredSsid = stringOf(v); break;
        case kRecOwnSSID: c.ownSsid = stringOf(v); break;
        case kRecOwnName: c.ownName = stringOf(v); break;
        case kRecCreateIBSS: c.createIbss = wordOf(v); break;
        case kRecOwnChannel: c.ownChannel = wordOf(v); break;
        case kRecEncryptionText: {
            // The encryption text ends at its first NUL. With no descrambler installed, the key
            // becomes empty, so `encryptionFlag` reports 0.
            const auto nul = std::find(v.begin(), v.end(), 0);
            c.encryptionText.assign(v.begin(), nul);
            c.key = w.descrambleKey ? w.descrambleKey(c.encryptionText) : std::string();
            break;
        }
        default: break;
        }
    }
    s.staged.clear();
    w.associate();
}

bool runAction(World& w, DriverState& s, const DriverRequest& r) {
    switch (r.recordType) {
    case kActionApplyConfig: applyConfig(w, s); return true;
    case kActionStartScan:
        // A delay of −1 leaves no scan pending, so no result ever comes. Starting a scan again
        // restarts the countdown.
        s.scanPending = s.scanDelay >= 0;
        s.pollsUntilScan = std::max(s.scanDelay, 0);
        return true;
    default: return false;
    }
}

bool dispatch(World& w, DriverState& s, DriverRequest& r) {
    switch (r.requestCode) {
    case kCmdOpenSession:
    // Open and close always succeed here; the session bookkeeping is done in `handleIoctl`.
    case kCmdCloseSession: return true;
    case kCmdGetRecord: return answerGet(w, s, r);
    case kCmdPutRecord: return stagePut(s, r);
    case kCmdAction: return runAction(w, s, r);
    case kCmdSendFrame: {
        // For a send-frame request, recordLength is a byte count, not a word count.
        if (r.recordLength > kDriverValueBytes) return false;
        const std::vector<uint8_t> frame(r.value, r.value + r.recordLength);
        if (w.onSendFrame) w.onSendFrame(w, frame);
        return true;
    }
    default: return false;
    }
}

std::string requestText(const DriverRequest& r) {
    size_t shown = 0;
    // Value bytes are shown only for put and send-frame. For other requests, the zero flag alone
    // tells whether the whole value area was empty.
    if (r.requestCode == kCmdPutRecord) shown = recordBytes(r.recordLength);
    if (r.requestCode == kCmdSendFrame) shown = std::min<size_t>(r.recordLength, kDriverValueBytes);
    std::string text = "code=" + std::to_string(r.requestCode) + " type=" + typeText(r.recordType) +
                       " len=" + std::to_string(r.recordLength);
    // The tag is logged only when it differs from the expected one, and such a request is then
    // refused.
    if (r.requestTag != kRequestTag) text += " tag=" + typeText(r.requestTag);
    text += std::string(" zero=") + (allZero(r.value, kDriverValueBytes) ? "1" : "0");
    text += " value=" + hexText(r.value, shown);
    return text;
}

}  // namespace

DriverState& state() {
    // A function-local static gives one DriverState per process, built on the first call.
    static DriverState s;
    return s;
}

void log(std::string line) {
    DriverState& s = state();
    // Sequence numbers keep rising after old entries are dropped, so they stay unique and a reader
    // can spot trimmed history.
    const uint64_t seq = s.nextSeq++;
    s.log.push_back(LogEntry{seq, "seq=" + std::to_string(seq) + " " + line});
    if (s.log.size() > kMaxLogEntries) s.log.pop_front();
}

bool handleIoctl(int conn, const std::string& dev, bool refusing, uint32_t code,
                 const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    World& w = world();
    DriverState& s = state();
    const std::string who = "conn=" + std::to_string(conn) + " dev=" + dev + " ";
    uint32_t oid = 0;
    // `oid` is read only when the input is exactly its 4 bytes; otherwise it stays 0 for the check
    // and the log.
    if (in.size() == sizeof oid) std::memcpy(&oid, in.data(), sizeof oid);
    // All four conditions must hold. Any other control is logged as bad-ioctl and fails with `out`
    // untouched.
    if (code != kIoctlNdisQueryGlobalStats || in.size() != sizeof oid || oid != kCardRequestOid ||
        out.size() != sizeof(DriverRequest)) {
        char text[96];
        std::snprintf(text, sizeof text, "event=bad-ioctl code=0x%08x in=%zu oid=0x%08x out=%zu", code,
                      in.size(), oid, out.size());
        log(who + text);
        return false;
    }
    DriverRequest r;
    // The request comes in through the output buffer, and the answer goes back out through that
    // same buffer.
    std::memcpy(&r, out.data(), sizeof r);
    const std::string request = requestText(r);

    // A session runs from its first request to CmdCloseSession (or the handle's close); a
    // request of another connection in between means two card operations interleaved.
    // Devices that refuse everything hold no session.
    if (!refusing && s.activeConn >= 0 && s.activeConn != conn) {
        ++s.overlaps;
        log(who + "event=overlap with=" + std::to_string(s.activeConn));
    }

    bool ok = false;
    // Fault rules are consulted before the tag check, so a matching rule is consumed even when the
    // tag is wrong. Refusing devices consume no rules.
    if (!refusing && !faultFires(s, r.requestCode, r.recordType) && r.requestTag == kRequestTag) {
        ok = dispatch(w, s, r);
    }
    // A failed open-session starts no session. Any other request from a serving device, failed or
    // not, takes the session.
    if (!refusing && (ok || r.requestCode != kCmdOpenSession)) s.activeConn = conn;
    // A close from the session's own connection ends it; a close from another connection leaves
    // the session with that caller.
    if (r.requestCode == kCmdCloseSession && s.activeConn == conn) s.activeConn = -1;

    std::string answer = std::string(" -> ok=") + (ok ? "1" : "0");
    if (ok && r.requestCode == kCmdGetRecord) {
        answer += " atype=" + typeText(r.recordType) + " alen=" + std::to_string(r.recordLength) +
                  " avalue=" + hexText(r.value, recordBytes(r.recordLength));
    }
    log(who + request + answer);
    // The caller's buffer is rewritten only on success, so a failed request leaves its bytes
    // exactly as sent.
    if (ok) std::memcpy(out.data(), &r, sizeof r);
    return ok;
}

void connectionClosed(int conn, const std::string& dev) {
    DriverState& s = state();
    // Closing the handle ends that connection's session, just as CmdCloseSession does.
    if (s.activeConn == conn) s.activeConn = -1;
    log("conn=" + std::to_string(conn) + " dev=" + dev + " event=disconnect");
}

uint16_t portStatus(const World& w) {
    // Each override applies only when it is 0 or more; −1 falls back to the computed value.
    return w.card.portOverride >= 0 ? static_cast<uint16_t>(w.card.portOverride) : w.card.portStatus;
}

int quality(const World& w) {
    if (w.card.qualityOverride >= 0) return w.card.qualityOverride;
    if (const AccessPoint* ap = w.linkedAp()) return ap->quality;
    // With no linked access point, a peer-to-peer port reports a fixed 20 and any other port
    // reports 0.
    return w.card.portStatus == kPortPeerToPeer ? 20 : 0;
}

int rateCode(const World& w) {
    if (w.card.rateOverride >= 0) return w.card.rateOverride;
    if (const AccessPoint* ap = w.linkedAp()) return ap->rateCode;
    return w.card.portStatus == kPortPeerToPeer ? 11 : 0;
}

int channel(const World& w) {
    if (w.card.channelOverride >= 0) return w.card.channelOverride;
    if (const AccessPoint* ap = w.linkedAp()) return ap->channel;
    return w.card.portStatus == kPortPeerToPeer ? w.card.ownChannel : 0;
}

Mac bssid(const World& w) {
    if (const AccessPoint* ap = w.linkedAp()) return ap->mac;
    if (w.card.portStatus == kPortPeerToPeer) {
        // A peer-to-peer network's BSSID is a locally administered address.
        Mac id = w.card.mac;
        // Setting bit 1 of the first byte marks the address as locally administered. For example,
        // 00:... becomes 02:...
        id[0] |= 0x02;
        return id;
    }
    return Mac{};
}

std::string currentSsid(const World& w) {
    if (const AccessPoint* ap = w.linkedAp()) return ap->ssid;
    if (w.card.portStatus == kPortPeerToPeer) {
        // The own SSID takes precedence; the desired one stands in when the own SSID is empty.
        return w.card.ownSsid.empty() ? w.card.desiredSsid : w.card.ownSsid;
    }
    return {};
}

int encryptionFlag(const World& w) {
    if (w.card.encryptionOverride >= 0) return w.card.encryptionOverride;
    // The flag is 1 whenever a key was derived at the last apply.
    return w.card.key.empty() ? 0 : 1;
}

std::vector<uint8_t> scanResult(const World& w) {
    const DriverState& s = state();
    std::vector<ScanEntryFault> entries;
    // Injected entries replace the access points entirely, even when the injected list is empty.
    if (s.scanInjected) {
        entries = s.scanEntries;
    } else {
        for (const AccessPoint& ap : w.aps) {
            if (!ap.inRange) continue;
            ScanEntryFault e;
            e.ssid = ap.ssid;
            // channel, noise, signal, BSSID, beacon interval, capabilities (ESS, privacy)
            auto put = [&e](uint16_t v) {
                e.driverData.push_back(static_cast<uint8_t>(v));
                e.driverData.push_back(static_cast<uint8_t>(v >> 8));
            };
            put(static_cast<uint16_t>(ap.channel));
            put(kSignalFloor);
            put(static_cast<uint16_t>(kSignalFloor + ap.quality));
            e.driverData.insert(e.driverData.end(), ap.mac.begin(), ap.mac.end());
            put(100);
            put(static_cast<uint16_t>(0x0001 | (ap.key.empty() ? 0 : 0x0010)));
            entries.push_back(e);
        }
    }
    std::vector<uint8_t> value;
    for (const ScanEntryFault& e : entries) {
        uint8_t entry[kScanEntryBytes] = {};
        // Only the first 16 driver-data bytes are used; shorter data leaves the rest zero.
        std::copy_n(e.driverData.begin(), std::min<size_t>(e.driverData.size(), 16), entry);
        // An `ssidLength` of 0 or more lets the length word disagree with the SSID bytes, which
        // are still clipped to 32.
        const size_t length = e.ssidLength >= 0 ? static_cast<size_t>(e.ssidLength) : e.ssid.size();
        entry[16] = static_cast<uint8_t>(length);
        entry[17] = static_cast<uint8_t>(length >> 8);
        std::memcpy(entry + 18, e.ssid.data(), std::min(e.ssid.size(), kScanSsidRoom));
        // Entries are concatenated, so the value is 50 bytes per entry. `give` then fails the poll
        // if this exceeds the value area or the caller's room.
        value.insert(value.end(), entry, entry + sizeof entry);
    }
    return value;
}

}  // namespace lab::card
