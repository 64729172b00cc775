// The card's live state: link quality, rate, channel, encryption, port status, BSSID,
// network name, the access point's station ID, and the network scan.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

#include "src/kavrel/card_channel.h"
#include "src/common/export_guard.h"
#include "src/kavrel/kavrel.h"
#include "src/kavrel/modem_log.h"
#include "platform/clock.h"

namespace kavrel {
namespace {

using namespace ulvo::card;

constexpr uint16_t kShortRecordLength = 3;
constexpr uint16_t kQualityRecordLength = 5;
constexpr uint16_t kIdentityRecordLength = 6;
constexpr int kNewestFirmwareWithoutPeerScan = 604;  // 6.04: no scan inside a peer-to-peer network
constexpr int kRateCode5_5 = 6;
constexpr int32_t kRate5_5 = 55;
constexpr int kLinkWaits = 20;
constexpr auto kLinkWait = std::chrono::milliseconds(50);
constexpr int kScanPasses = 20;
constexpr auto kScanPause = std::chrono::milliseconds(200);
// Records the driver had pending before the scan's result are dropped; a driver that never
// runs dry must not hold the scan for ever, so each pass drops at most this many.
constexpr int kMaxDiscardsPerPass = 256;
constexpr size_t kScanEntries = 32;
constexpr size_t kSsidRoom = sizeof(ScanSsidEntry::ssid);
constexpr size_t kSavedNameBytes = 38;  // recordLength, recordType and 34 value bytes
constexpr size_t kBssidBytes = 6;

static_assert(sizeof(ScanSsidEntry) * kScanEntries <= kDriverValueBytes);

int32_t qualityClass(uint16_t q) {
    if (q <= 1) return 0;
    if (q <= 14) return 1;
    if (q <= 24) return 2;
    return 3;
}

int32_t rateOf(uint16_t code) { return code == kRateCode5_5 ? kRate5_5 : static_cast<int32_t>(code) * 10; }

// Reads one short record; the channel is closed on failure.
bool readWord(CardChannel& card, uint16_t type, uint16_t length, uint16_t* w0) {
    if (!card.readRecord(type, length)) {
        card.close();
        return false;
    }
    *w0 = card.word(0);
    return true;
}

int32_t communicationQuality(int32_t* quality, int32_t* rate, int32_t* channel) {
    if (quality == nullptr || rate == nullptr || channel == nullptr) return -1;
    *rate = 0;
    *quality = -1;  // no card
    CardChannel card;
    if (!card.isOpen()) return -1;
    *quality = 0;
    uint16_t port = 0;
    if (!readWord(card, kRecPortStatus, kShortRecordLength, &port)) return -1;
    if (port < kPortPeerToPeer) {
        card.close();
        return -1;
    }
    if (port != kPortOutOfRange) {
        uint16_t q = 0;
        if (!readWord(card, kRecCommunicationQuality, kQualityRecordLength, &q)) return -1;
        *quality = qualityClass(q);
    }
    uint16_t code = 0;
    if (!readWord(card, kRecCurrentTxRate, kShortRecordLength, &code)) return -1;
    *rate = rateOf(code);
    uint16_t ch = 0;
    if (!readWord(card, kRecCurrentChannel, kShortRecordLength, &ch)) return -1;
    *channel = ch;
    card.close();
    return 0;
}

// The calls that read one short record into *out.
int32_t readShort(uint16_t type, int32_t* out) {
    if (out == nullptr) return -1;
    CardChannel card;
    if (!card.isOpen()) return -1;
    uint16_t w0 = 0;
    if (!readWord(card, type, kShortRecordLength, &w0)) return -1;
    card.close();
    *out = w0;
    return 0;
}

int32_t portStatus(int32_t* status) {
    if (status == nullptr) return -1;
    *status = -1;
    int32_t value = 0;
    if (readShort(kRecPortStatus, &value) != 0) return -1;
    *status = value;
    return modemLogChanged() ? 1 : 0;
}

int32_t currentBssid(uint8_t* bssid) {
    if (bssid == nullptr) return -1;
    CardChannel card;
    if (!card.isOpen()) return -1;
    card.zeroValue();
    if (!card.readRecord(kRecCurrentBSSID, kLongRecordLength)) return -1;
    std::memcpy(bssid, card.buffer().value, kBssidBytes);
    card.close();
    return 0;
}

int32_t currentSsid(char* name) {
    if (name == nullptr) return -1;
    CardChannel card;
    if (!card.isOpen()) return -1;
    card.zeroValue();
    if (!card.readRecord(kRecCurrentSSID, kLongRecordLength)) return -1;
    const size_t n = std::min<size_t>(card.word(0), kSsidRoom);
    std::memcpy(name, card.buffer().value + 2, n);
    name[n] = '\0';
    card.close();
    return 0;
}

int32_t stationId(char* id) {
    if (id == nullptr) return -1;
    uint8_t bssid[kBssidBytes] = {};
    if (currentBssid(bssid) != 0) return -1;
    std::snprintf(id, 7, "%02x%02x%02x", bssid[3], bssid[4], bssid[5]);
    return 0;
}

// ---- The scan ----

// Gives the card time to find its link again after a new configuration; false when a
// request failed.
bool waitForLink(CardChannel& card) {
    for (int i = 0; i < kLinkWaits; ++i) {
        ulvo::plat::sleepFor(kLinkWait);
        if (!card.readRecord(kRecPortStatus, kShortRecordLength)) return false;
        if (card.word(0) == kPortLinked) break;
    }
    return true;
}

// The 38 bytes from recordLength on, as one block of the request buffer.
uint8_t* savedNameArea(CardChannel& card) {
    return reinterpret_cast<uint8_t*>(&card.buffer()) + offsetof(DriverRequest, recordLength);
}

// Puts the desired network name back as it was found; its outcome does not change the
// scan's result.
void restoreDesiredName(CardChannel& card, const uint8_t (&saved)[kSavedNameBytes]) {
    std::memcpy(savedNameArea(card), saved, kSavedNameBytes);
    if (!card.writeRecord(kRecDesiredSSID, card.buffer().recordLength)) return;
    card.zeroValue();
    if (!card.action(kActionApplyConfig, kLongRecordLength)) return;
    waitForLink(card);
}

enum class Poll { Result, Nothing, Failed };

// One pass: drops other pending records until the driver answers the scan or has nothing.
Poll pollScan(CardChannel& card) {
    for (int i = 0; i <= kMaxDiscardsPerPass; ++i) {
        if (!card.readRecord(kRecPoll, kLongRecordLength)) return Poll::Failed;
        const uint16_t type = card.buffer().recordType;
        if (type == kRecScanResult) return Poll::Result;
        if (type == kRecPoll) return Poll::Nothing;
    }
    return Poll::Nothing;
}

size_t copyScanResult(CardChannel& card, ScanSsidEntry* entries) {
    const size_t words = card.buffer().recordLength;
    const size_t bytes = words >= 1 ? (words - 1) * 2 : 0;
    const size_t count = std::min(bytes / sizeof(ScanSsidEntry), kScanEntries);
    std::memcpy(entries, card.buffer().value, count * sizeof(ScanSsidEntry));
    for (size_t i = 0; i < count; ++i) {
        ScanSsidEntry& e = entries[i];
        // A caller reads ssidLength bytes of ssid: never more than the field holds.
        if (e.ssidLength > kSsidRoom) e.ssidLength = kSsidRoom;
        if (e.ssidLength < kSsidRoom) e.ssid[e.ssidLength] = '\0';
    }
    return count;
}

int32_t scanNetworks(ScanSsidEntry* entries) {
    if (entries == nullptr) return -1;
    CardChannel card;
    if (!card.isOpen()) return -1;

    if (!card.readRecord(kRecFirmwareIdentity, kIdentityRecordLength)) return -1;
    if (card.word(2) * 100 + card.word(3) <= kNewestFirmwareWithoutPeerScan) {
        uint16_t port = 0;
        if (!readWord(card, kRecPortStatus, kShortRecordLength, &port)) return -1;
        if (port == kPortPeerToPeer) return 0;
    }

    if (!card.readRecord(kRecDesiredSSID, kStringRecordLength)) return -1;
    uint8_t saved[kSavedNameBytes];
    std::memcpy(saved, savedNameArea(card), kSavedNameBytes);

    // No desired network while scanning; from here on every way out restores the name.
    if (!card.writeString(kRecDesiredSSID, "", 0)) return -1;
    card.zeroValue();
    if (!card.action(kActionApplyConfig, kLongRecordLength) || !waitForLink(card)) {
        restoreDesiredName(card, saved);
        return -1;
    }
    if (!card.action(kActionStartScan, 0)) {
        restoreDesiredName(card, saved);
        return -1;
    }
    int32_t count = 0;
    for (int pass = 0; pass < kScanPasses; ++pass) {
        const Poll p = pollScan(card);
        if (p == Poll::Failed) {
            restoreDesiredName(card, saved);
            return -1;
        }
        if (p == Poll::Result) {
            count = static_cast<int32_t>(copyScanResult(card, entries));
            break;
        }
        ulvo::plat::sleepFor(kScanPause);
    }
    restoreDesiredName(card, saved);
    card.close();
    return count;
}

}  // namespace
}  // namespace kavrel

using ulvo::guardedExport;

KAVREL_API int32_t CommunicationQuality(int32_t* quality, int32_t* rate, int32_t* channel) {
    return guardedExport<int32_t>(-1, [&] { return kavrel::communicationQuality(quality, rate, channel); });
}

KAVREL_API int32_t GetEncryption(int32_t* flag) {
    return guardedExport<int32_t>(-1, [&] { return kavrel::readShort(ulvo::card::kRecEncryptionFlag, flag); });
}

KAVREL_API int32_t GetCurChannel(int32_t* channel) {
    return guardedExport<int32_t>(-1, [&] { return kavrel::readShort(ulvo::card::kRecCurrentChannel, channel); });
}

KAVREL_API int32_t GetPortStatus(int32_t* status) {
    return guardedExport<int32_t>(-1, [&] { return kavrel::portStatus(status); });
}

KAVREL_API int32_t GetCurrentBSSID(uint8_t* bssid) {
    return guardedExport<int32_t>(-1, [&] { return kavrel::currentBssid(bssid); });
}

KAVREL_API int32_t GetCurrentSSID(char* name) {
    return guardedExport<int32_t>(-1, [&] { return kavrel::currentSsid(name); });
}

KAVREL_API int32_t GetCurSSID(char* id) {
    return guardedExport<int32_t>(-1, [&] { return kavrel::stationId(id); });
}

KAVREL_API int32_t ScanSSID(ScanSsidEntry* entries) {
    return guardedExport<int32_t>(-1, [&] { return kavrel::scanNetworks(entries); });
}
