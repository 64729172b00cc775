// The access point's configuration image: its layout, its checksum and the chunk stream
// in which it (and any other upload) travels over SNMP. Shared by the configuration
// library, the lab's access point and the upgrade utility, so that all of them agree on
// every byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dorvex {

inline constexpr size_t kImageSize = 17336;

// The chunk stream: the data, its TransferSum (little-endian), zeros up to a multiple of
// kChunkSize. Chunk n (1-based) is stream bytes kChunkSize*(n-1) .. kChunkSize*n-1.
inline constexpr size_t kChunkSize = 256;
inline constexpr size_t kTransferSumSize = 2;

constexpr size_t streamSize(size_t dataBytes) {
    return (dataBytes + kTransferSumSize + kChunkSize - 1) / kChunkSize * kChunkSize;
}
constexpr int chunkCount(size_t dataBytes) { return static_cast<int>(streamSize(dataBytes) / kChunkSize); }

// How many data bytes chunk n carries (the rest of the last chunks is sum and padding).
constexpr size_t chunkDataBytes(size_t dataBytes, int n) {
    const size_t start = kChunkSize * static_cast<size_t>(n - 1);
    if (n < 1 || start >= dataBytes) return 0;
    return dataBytes - start < kChunkSize ? dataBytes - start : kChunkSize;
}

inline constexpr int kImageChunks = chunkCount(kImageSize);
inline constexpr size_t kImageStreamSize = streamSize(kImageSize);
inline constexpr size_t kLastChunkImageBytes = chunkDataBytes(kImageSize, kImageChunks);
static_assert(kImageChunks == 68);
static_assert(kImageStreamSize == 17408);
static_assert(kLastChunkImageBytes == 184);

// The load asks for this many chunks per GET (the last request asks for the rest).
inline constexpr int kChunksPerRead = 5;

// Offsets inside the image. Addresses are 4 bytes in network order, flag words
// little-endian u16, texts NUL-padded fields of fixed width.
namespace img {

inline constexpr size_t kHeader = 0, kHeaderSize = 74;
inline constexpr size_t kOptionWords = 74, kOptionWordsSize = 12;
// The header: the firmware's format signature, then its makers' two fixed texts, which
// every genuine image carries.
inline constexpr uint8_t kSignature[] = {0xE9, 0xB5, 0x43, 0x00, 0x0D, 0x00};
inline constexpr size_t kMakerText1At = 6, kMakerText2At = 30;
inline constexpr char kMakerText1[] = "Ulvo Station Config.";                          // 20 characters
inline constexpr char kMakerText2[] = "Configuration block of the Ulvo Station AP.."; // 44 characters
static_assert(sizeof kMakerText1 - 1 == 20 && sizeof kMakerText2 - 1 == 44);

// Five 32-byte password slots; the one at 150 is the read-write community.
inline constexpr size_t kPasswordArea = 86, kPasswordAreaSize = 160;
inline constexpr size_t kPasswordSlotSize = 32;
inline constexpr size_t kCommunitySlot = 150;

// Rows of eight u16 entries, entry i belonging to interface i (0 Ethernet, 1 wireless,
// 2 modem); the word of interface i in the row at offset r is at r + 2i.
inline constexpr size_t kRowsStart = 246, kRowsEnd = 870, kRowSize = 16;
constexpr size_t rowWord(size_t row, size_t iface) { return kRowsStart + kRowSize * row + 2 * iface; }
inline constexpr size_t kIfEthernet = 0, kIfWireless = 1, kIfModem = 2;

inline constexpr size_t kInterfaceType = rowWord(0, 0);             // 246
inline constexpr size_t kPppoeFlagWord = rowWord(1, kIfEthernet);   // 262, bit 10
inline constexpr size_t kPhoneFlagWord = rowWord(1, kIfModem);      // 266, bit 1
inline constexpr size_t kAddrModeEthernet = rowWord(2, kIfEthernet);  // 278, bits 13, 14
inline constexpr size_t kAddrModeWireless = rowWord(2, kIfWireless);  // 280
inline constexpr size_t kAddrModeModem = rowWord(2, kIfModem);        // 282
inline constexpr size_t kEncryptionWord = rowWord(6, kIfWireless);    // 344, bit 3
inline constexpr size_t kWirelessFlags = rowWord(7, kIfWireless);     // 360, bit 6 closed, bit 7 encryption
inline constexpr size_t kChannel = rowWord(8, kIfWireless);           // 376
inline constexpr size_t kModemDialWord = rowWord(8, kIfModem);        // 378
inline constexpr size_t kChannelMask = rowWord(9, kIfWireless);       // 392
inline constexpr size_t kDialLength1 = rowWord(9, kIfModem);          // 394
inline constexpr size_t kDialLength2 = kDialLength1 + 1;              // 395
// The modem's dial block: byte 410 the prefix length, 411 the first block byte, then two
// block bytes in each later row (426 + 16k, 427 + 16k).
inline constexpr size_t kDialPrefixLength = rowWord(10, kIfModem);    // 410
inline constexpr size_t kDialBlockFirst = kDialPrefixLength + 1;      // 411
inline constexpr size_t kDialBlockRows = rowWord(11, kIfModem);       // 426
inline constexpr size_t kDialBlockMax = 128;
// The network name in 16 two-byte pieces, one per row.
inline constexpr size_t kSsidColumn = rowWord(13, kIfWireless);       // 456
inline constexpr size_t kSsidSize = 32;
inline constexpr size_t kPppoeWord822 = 822, kPppoeWord838 = 838, kPppoeWord854 = 854;

// Eight key slots: u16 length, 14 key bytes. The record uses slot 0.
inline constexpr size_t kKeySlots = 884, kKeySlotSize = 16, kKeySlotCount = 8;
inline constexpr size_t kKeyLength = 884, kKeyBytes = 886, kKeyBytesMax = 14;

inline constexpr size_t kModeWord1084 = 1084;
inline constexpr size_t kModeFlags = 1096;      // bits 0, 7, 9, 15
inline constexpr size_t kServiceFlags = 1098;   // bit 6
inline constexpr size_t kModeWord1120 = 1120, kModeWord1122 = 1122;
inline constexpr size_t kIfAddress = 1130, kIfRouter = 1136, kIfMask = 1140;

inline constexpr size_t kAdministrator = 1164, kAdministratorSize = 64;
inline constexpr size_t kSysName = 1228, kSysNameSize = 64;
inline constexpr size_t kLocation = 1292, kLocationSize = 128;
inline constexpr size_t kDhcpClientId = 1462, kDhcpClientIdSize = 64;

// Route table of five entries; each address split into a column of low halves (the first
// two bytes) and a column of high halves.
inline constexpr size_t kRouteCount = 1590, kRouteEntries = 5;
inline constexpr size_t kRouteDestLow = 1592, kRouteDestHigh = 1602;
inline constexpr size_t kRouteMaskLow = 1612, kRouteMaskHigh = 1622, kRouteKind = 1632;

inline constexpr size_t kPoolFirst = 3314, kPoolLast = 3318;
inline constexpr size_t kDnsLow = 3322, kDnsHigh = 3328, kDnsEntries = 3;
inline constexpr size_t kLeaseTime = 3334;  // u32 big-endian, seconds
inline constexpr size_t kClearedText = 3338, kClearedTextSize = 32;
inline constexpr size_t kDhcpServerAddress = 3370, kDhcpServerMask = 3374;
inline constexpr size_t kWanAddress = 3402, kWanMask = 3406;
inline constexpr size_t kLanAddress = 3410, kLanMask = 3414;
inline constexpr size_t kPppAccount = 16042, kPppAccountSize = 1292;

// Bits of the flag words above.
inline constexpr int kPhoneModeBit = 1;      // kPhoneFlagWord
inline constexpr int kPppoeModeBit = 10;     // kPppoeFlagWord
inline constexpr int kBridgedBit = 0;        // kModeFlags: bridge and local-only (also phone)
inline constexpr int kRecordWrittenBit = 7;  // kModeFlags
inline constexpr int kLanServerBit = 9;      // kModeFlags: the DHCP pool lives on the LAN address
inline constexpr int kLocalOnlyBit = 15;     // kModeFlags
inline constexpr int kDhcpClientBit = 6;     // kServiceFlags (bit 6 of byte 1098)
inline constexpr int kAddrDhcpBit = 13;      // kAddrMode* words
inline constexpr int kAddrOtherBit = 14;     // kAddrMode* words
inline constexpr int kEncryptionBit = 3;     // kEncryptionWord
inline constexpr int kClosedSystemBit = 6;   // kWirelessFlags
inline constexpr int kEncryptionOnBit = 7;   // kWirelessFlags

inline constexpr size_t kChecksum = 17334;
static_assert(kPppAccount + kPppAccountSize == kChecksum);
static_assert(kChecksum + 2 == kImageSize);

}  // namespace img

using Image = std::array<uint8_t, kImageSize>;

// The 16-bit sum of bytes 0..17333 with the password area counted as zero: changing a
// password alone leaves it unchanged.
uint16_t ImageChecksum(std::span<const uint8_t, kImageSize> image);
void storeImageChecksum(std::span<uint8_t, kImageSize> image);
bool imageChecksumValid(std::span<const uint8_t, kImageSize> image);

// Writes the signature and the makers' texts; whether an image's header carries them.
void putHeaderSignature(std::span<uint8_t, kImageSize> image);
bool headerSignatureValid(std::span<const uint8_t, kImageSize> image);

// The 16-bit sum of every byte as sent.
uint16_t TransferSum(std::span<const uint8_t> data);

// The whole chunk stream of an upload, streamSize(data.size()) bytes.
std::vector<uint8_t> buildChunkStream(std::span<const uint8_t> data);

// Chunk n (1-based) of data's stream into out, kChunkSize bytes. False when n is outside
// 1..chunkCount(data.size()).
bool chunkOfStream(std::span<const uint8_t> data, int n, std::span<uint8_t, kChunkSize> out);

// Whether a received stream carries dataBytes of data followed by their TransferSum.
bool streamSumValid(std::span<const uint8_t> stream, size_t dataBytes);

// Little-endian words and network-order addresses inside the image.
uint16_t getWord(std::span<const uint8_t> image, size_t offset);
void putWord(std::span<uint8_t> image, size_t offset, uint16_t value);
bool getBit(std::span<const uint8_t> image, size_t wordOffset, int bit);
void putBit(std::span<uint8_t> image, size_t wordOffset, int bit, bool on);
// An address as the four bytes at offset (first octet first) read into a host-order number.
uint32_t getAddress(std::span<const uint8_t> image, size_t offset);
void putAddress(std::span<uint8_t> image, size_t offset, uint32_t hostOrder);
uint32_t getU32BigEndian(std::span<const uint8_t> image, size_t offset);
void putU32BigEndian(std::span<uint8_t> image, size_t offset, uint32_t value);

}  // namespace dorvex
