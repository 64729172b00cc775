// The mode layouts of the record: addresses, DHCP pool, dial block, PPP account and the
// connection words of each connection mode.
#include <algorithm>
#include <cstring>
#include <string>

#include "src/dorvex/modes.h"
#include "src/dorvex/record.h"

namespace dorvex {
namespace {

namespace i = img;


// Word 378 (modem) and the high byte of word 838 (PPPoE) share these codes.
constexpr uint16_t kToneBit = 1u << 11;
// The connect field is bits 9 and 10: kAutoConnect is bit 10 alone (0x0400) and kNoConnect is both
// bits (0x0600). kAlwaysConnected, bit 14, is used only in the PPPoE word.
constexpr uint16_t kConnectBits = 0x0600;
constexpr uint16_t kAutoConnect = 0x0400;
constexpr uint16_t kNoConnect = 0x0600;
constexpr uint16_t kAlwaysConnected = 0x4000;

// 2559 / 10 gives 255, the largest byte value. withinLimits rejects longer hang-ups before
// anything is written.
constexpr uint16_t kMaxHangupSeconds = 2559;  // the image keeps tens of seconds in a byte
constexpr uint16_t kMaxConnectMode = 2;

constexpr size_t kDialStringMax = 31;
// The prefix is a five-character country string followed by a four-character dial-tone string, 5 +
// 4 = 9 bytes.
constexpr size_t kDialPrefixLength = 9;
constexpr char kDialToneOn[] = "W2X1";
constexpr char kDialToneOff[] = "W2X4";
constexpr char kCountryPrefixDomestic[] = "*NC43";  // country setting 1
constexpr char kCountryPrefixOther[] = "*NC22";     // country setting 0

constexpr size_t kPppAccountMax = 40, kPppPasswordMax = 32, kPppServiceMax = 32;
// Five bytes written between the password and the service name; the reader skips exactly this many
// without looking at them.
constexpr uint8_t kPppSeparator[] = {1, 0, 0, 0, 0};

// Rounds up to an even count: 0 gives 0, 3 gives 4, 4 gives 4. This lets each dial string fill
// whole bytes of two digits.
size_t roundEven(size_t n) { return (n + 1) & ~size_t{1}; }

// Any character that is not a hex digit packs as nibble 0, so punctuation or other letters in a
// dial string are stored as 0.
uint8_t nibbleOf(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
}

// Unpacking always yields upper-case digits, so a dial string written with a to f reads back in
// upper case.
char charOfNibble(uint8_t n) { return "0123456789ABCDEF"[n & 0xF]; }

// Byte 0 sits at kDialBlockFirst, and the rest go two per row from kDialBlockRows. For example, j
// = 1 and j = 2 land in columns 0 and 1 of the first row, and j = 3 starts the next row.
size_t dialBlockOffset(size_t j) {
    return j == 0 ? i::kDialBlockFirst : i::kDialBlockRows + i::kRowSize * ((j - 1) / 2) + (j - 1) % 2;
}

// The address of the record field into the image field.
void putText(ImageSpan image, size_t offset, char* text16) { addressTextToImage(text16, image, offset); }
void getText(ImageView image, size_t offset, char* text16) { addressTextFromImage(image, offset, text16); }

void putDns(ImageSpan image, size_t entry, char* text16) {
    putSplitAddress(image, i::kDnsLow, i::kDnsHigh, entry, addressFromText(text16));
}
void getDns(ImageView image, size_t entry, char* text16) {
    addressToText(getSplitAddress(image, i::kDnsLow, i::kDnsHigh, entry), text16);
}

void putLease(ImageSpan image, uint32_t seconds) { putU32BigEndian(image, i::kLeaseTime, seconds); }
uint32_t getLease(ImageView image) { return getU32BigEndian(image, i::kLeaseTime); }

// The DHCP server serves the LAN side at the given address.
void putDhcpServer(ImageSpan image, size_t address, size_t mask) {
    // Copies whatever address and mask the image already holds at those offsets, so callers must
    // write those fields first.
    putAddress(image, i::kDhcpServerAddress, getAddress(image, address));
    putAddress(image, i::kDhcpServerMask, getAddress(image, mask));
}

// Routes to the LAN's own network, one of each kind asked.
void putLanRoutes(ImageSpan image, std::initializer_list<uint16_t> kinds) {
    const uint32_t net = getAddress(image, i::kLanAddress) & getAddress(image, i::kLanMask);
    putWord(image, i::kRouteCount, static_cast<uint16_t>(kinds.size()));
    size_t e = 0;
    for (uint16_t kind : kinds) putRoute(image, e++, net, getAddress(image, i::kLanMask), kind);
}

// The interface address of an access point that learns it later.
void putPlaceholderInterface(ImageSpan image) {
    putAddress(image, i::kIfAddress, placeholderWanAddress());
    putAddress(image, i::kIfMask, kMask24);
    putAddress(image, i::kIfRouter, 0);
}

// The same for the interface and the WAN address.
void putPlaceholderWan(ImageSpan image) {
    putPlaceholderInterface(image);
    putAddress(image, i::kWanAddress, placeholderWanAddress());
    putAddress(image, i::kWanMask, kMask24);
}

void putStaticInterface(ImageSpan image, char* address16, char* mask16, char* router16) {
    putText(image, i::kIfAddress, address16);
    putText(image, i::kIfMask, mask16);
    putText(image, i::kIfRouter, router16);
}

void putDhcpClient(ImageSpan image, bool dhcpClient) {
    putBit(image, i::kServiceFlags, i::kDhcpClientBit, dhcpClient);
    putBit(image, i::kAddrModeEthernet, i::kAddrDhcpBit, dhcpClient);
}

// A clear DHCP bit in the Ethernet address-mode word means the address is static.
bool staticAddressOf(ImageView image) { return !getBit(image, i::kAddrModeEthernet, i::kAddrDhcpBit); }

// Word 378: tone bit, hang-up in tens of seconds, and the connect bits.
void putModemDialWord(ImageSpan image, const PhoneConfig& p) {
    // Only the tone bit, the low byte and the connect bits change; every other bit of the existing
    // word is kept.
    uint16_t w = getWord(image, i::kModemDialWord);
    w = p.dialingMode ? static_cast<uint16_t>(w | kToneBit) : static_cast<uint16_t>(w & ~kToneBit);
    // Hang-up seconds are truncated to tens, so 125 s stores 12 and reads back as 120 s.
    w = static_cast<uint16_t>((w & 0xFF00) | (p.hangupSeconds / 10));
    w = static_cast<uint16_t>((w & ~kConnectBits) | (p.autoConnect ? kAutoConnect : kNoConnect));
    putWord(image, i::kModemDialWord, w);
}

void getModemDialWord(ImageView image, PhoneConfig& p) {
    const uint16_t w = getWord(image, i::kModemDialWord);
    p.hangupSeconds = static_cast<uint16_t>((w & 0xFF) * 10);
    p.dialingMode = (w & kToneBit) ? 1 : 0;
    // Auto-connect reads as set only when the two connect bits are exactly 10; the patterns 00, 01
    // and 11 all read as off.
    p.autoConnect = (w & kConnectBits) == kAutoConnect ? 1 : 0;
}

void putPppoeWord(ImageSpan image, const PppoeConfig& p) {
    // Indexed by connectMode 0, 1 or 2, after withinLimits has rejected values above 2. The whole
    // word is replaced, with the hang-up tens in the low byte.
    static constexpr uint16_t kCodes[] = {kAlwaysConnected, kAutoConnect, kNoConnect};
    putWord(image, i::kPppoeWord838, static_cast<uint16_t>(kCodes[p.connectMode] | (p.hangupSeconds / 10)));
}

void getPppoeWord(ImageView image, PppoeConfig& p) {
    const uint16_t w = getWord(image, i::kPppoeWord838);
    p.hangupSeconds = static_cast<uint16_t>((w & 0xFF) * 10);
    const uint16_t high = w & 0xFF00;
    // Any high byte other than the two connect codes, 0x4000 included, reads as mode 0.
    p.connectMode = high == kAutoConnect ? 1 : high == kNoConnect ? 2 : 0;
}

// ---- image -> record, per mode ----

void readPhone(ImageView image, PhoneConfig& p) {
    getText(image, i::kLanAddress, p.lanIp);
    getText(image, i::kLanMask, p.lanMask);
    p.poolSize = readPool(image);
    p.leaseTime = getLease(image);
    // Phone mode keeps no service name, so only the account and the password are read.
    pppAccountFromImage(image, p.accountId, p.password, nullptr);
    dialBlockFromImage(image, p);
    getDns(image, 0, p.dns1);
    getDns(image, 1, p.dns2);
    getModemDialWord(image, p);
}

void readCableRouter(ImageView image, CableRouterConfig& c) {
    c.staticWanIp = staticAddressOf(image) ? 1 : 0;
    getText(image, i::kIfAddress, c.wanIp);
    getText(image, i::kIfMask, c.wanMask);
    getText(image, i::kIfRouter, c.wanGateway);
    getDns(image, 0, c.dns1);
    getDns(image, 1, c.dns2);
    getText(image, i::kLanAddress, c.lanIp);
    getText(image, i::kLanMask, c.lanMask);
    c.poolSize = readPool(image);
    c.leaseTime = getLease(image);
}

void readLanBridge(ImageView image, LanBridgeConfig& b) {
    b.staticIp = staticAddressOf(image) ? 1 : 0;
    getText(image, i::kIfAddress, b.ipAddress);
    getText(image, i::kIfMask, b.subnetMask);
    getText(image, i::kIfRouter, b.gateway);
}

void readLocalOnly(ImageView image, LocalOnlyConfig& l) {
    getText(image, i::kIfAddress, l.ipAddress);
    getText(image, i::kIfMask, l.subnetMask);
    l.poolSize = readPool(image);
    l.leaseTime = getLease(image);
}

void readPppoe(ImageView image, PppoeConfig& p) {
    getText(image, i::kLanAddress, p.lanIp);
    getText(image, i::kLanMask, p.lanMask);
    p.poolSize = readPool(image);
    p.leaseTime = getLease(image);
    pppAccountFromImage(image, p.accountId, p.password, p.serviceName);
    getDns(image, 0, p.dns1);
    getDns(image, 1, p.dns2);
    getPppoeWord(image, p);
    p.ethernetBridge = getBit(image, i::kModeFlags, i::kBridgedBit) ? 1 : 0;
}

// ---- record -> image, per mode; false when the pool does not fit ----

bool writePhone(ImageSpan image, PhoneConfig& p, int countrySetting) {
    // Order matters here. writePool reads back the LAN or interface addresses chosen by the
    // LAN-server bit, and putDhcpServer and putLanRoutes copy the LAN fields, so those addresses
    // are written before all three.
    putAddress(image, i::kIfAddress, placeholderWanAddress());
    putText(image, i::kLanAddress, p.lanIp);
    putText(image, i::kLanMask, p.lanMask);
    // When the pool does not fit, the image keeps everything written so far, including the common
    // part.
    if (!writePool(image, p.poolSize)) return false;
    putAddress(image, i::kWanAddress, placeholderWanAddress());
    putLease(image, p.leaseTime);
    putDhcpServer(image, i::kLanAddress, i::kLanMask);
    // Phone mode writes two LAN routes, of kinds 0 and 1; the cable-router and PPPoE modes write
    // only kind 1.
    putLanRoutes(image, {0, 1});
    pppAccountToImage(p.accountId, p.password, nullptr, image);
    dialBlockToImage(p, countrySetting, image);
    putDns(image, 0, p.dns1);
    putDns(image, 1, p.dns2);
    putModemDialWord(image, p);
    return true;
}

bool writeCableRouter(ImageSpan image, CableRouterConfig& c) {
    // With a static WAN address, the WAN fields mirror the interface just written and DNS comes
    // from the record. Otherwise the DHCP client is on, placeholders fill the addresses and DNS
    // entries 0 and 1 are zeroed.
    if (c.staticWanIp) {
        putDhcpClient(image, false);
        putStaticInterface(image, c.wanIp, c.wanMask, c.wanGateway);
        putAddress(image, i::kWanAddress, getAddress(image, i::kIfAddress));
        putAddress(image, i::kWanMask, getAddress(image, i::kIfMask));
        putDns(image, 0, c.dns1);
        putDns(image, 1, c.dns2);
    } else {
        putDhcpClient(image, true);
        putPlaceholderWan(image);
        putSplitAddress(image, i::kDnsLow, i::kDnsHigh, 0, 0);
        putSplitAddress(image, i::kDnsLow, i::kDnsHigh, 1, 0);
    }
    putText(image, i::kLanAddress, c.lanIp);
    putText(image, i::kLanMask, c.lanMask);
    if (!writePool(image, c.poolSize)) return false;
    putLease(image, c.leaseTime);
    putDhcpServer(image, i::kLanAddress, i::kLanMask);
    putLanRoutes(image, {1});
    return true;
}

void writeLanBridge(ImageSpan image, LanBridgeConfig& b) {
    // This mode writes no pool, DHCP server or routes, so writeRecord's fit check always passes
    // for it.
    putDhcpClient(image, b.staticIp == 0);
    if (b.staticIp) {
        putStaticInterface(image, b.ipAddress, b.subnetMask, b.gateway);
    } else {
        putPlaceholderInterface(image);
    }
}

bool writeLocalOnly(ImageSpan image, LocalOnlyConfig& l) {
    // The DHCP server follows the interface fields. The pool follows whichever pair the LAN-server
    // bit picks.
    putText(image, i::kIfAddress, l.ipAddress);
    putText(image, i::kIfMask, l.subnetMask);
    if (!writePool(image, l.poolSize)) return false;
    putLease(image, l.leaseTime);
    putDhcpServer(image, i::kIfAddress, i::kIfMask);
    return true;
}

bool writePppoe(ImageSpan image, PppoeConfig& p) {
    pppAccountToImage(p.accountId, p.password, p.serviceName, image);
    putPppoeWord(image, p);
    putBit(image, i::kModeFlags, i::kBridgedBit, p.ethernetBridge != 0);
    // Bridging sets the mode flag and the Ethernet address-mode bit together; readPppoe reports
    // only the mode flag.
    putBit(image, i::kAddrModeEthernet, i::kAddrOtherBit, p.ethernetBridge != 0);
    putPlaceholderWan(image);
    putDns(image, 0, p.dns1);
    putDns(image, 1, p.dns2);
    putText(image, i::kLanAddress, p.lanIp);
    putText(image, i::kLanMask, p.lanMask);
    if (!writePool(image, p.poolSize)) return false;
    putLease(image, p.leaseTime);
    putDhcpServer(image, i::kLanAddress, i::kLanMask);
    putLanRoutes(image, {1});
    return true;
}

// Runs before anything is written, so a rejected record leaves the image untouched. Modes without
// hang-up or connect fields always pass.
bool withinLimits(int mode, const AccessPointConfig& r) {
    switch (mode) {
    case ModePhone: return r.mode.phone.hangupSeconds <= kMaxHangupSeconds;
    case ModePppoe:
        return r.mode.pppoe.hangupSeconds <= kMaxHangupSeconds && r.mode.pppoe.connectMode <= kMaxConnectMode;
    default: return true;
    }
}

}  // namespace

// The size is last - first + 1, truncated to 16 bits; for example, .2 to .254 gives 253.
uint16_t readPool(ImageView image) {
    return static_cast<uint16_t>(getAddress(image, i::kPoolLast) - getAddress(image, i::kPoolFirst) + 1);
}

bool writePool(ImageSpan image, uint16_t poolSize) {
    // The pool lies in the LAN subnet when the LAN-server bit is set, and in the interface subnet
    // otherwise.
    const bool onLan = getBit(image, i::kModeFlags, i::kLanServerBit);
    const uint32_t base = getAddress(image, onLan ? i::kLanAddress : i::kIfAddress);
    const uint32_t mask = getAddress(image, onLan ? i::kLanMask : i::kIfMask);
    const int64_t m = ~mask;
    const int64_t h = base & ~mask;
    // m is the largest host number (255 for a /24) and h is the base's host part. A base that is
    // already the broadcast host leaves no room for a first pool address.
    if (h + 1 > m) return false;
    const uint32_t first = base + 1;
    // The first address is written before the size check, so it stays in the image even when the
    // pool is refused.
    putAddress(image, i::kPoolFirst, first);
    // An empty or negative pool has no last address inside the subnet either.
    const int64_t size = static_cast<int16_t>(poolSize);
    // The size is taken as signed 16-bit, so values above 32767 count as negative. The last
    // address must stay below the broadcast host: with base .1 in a /24 the first address is .2, a
    // size of 253 ends at .254, and 254 would reach .255 and fail.
    if (size < 1 || static_cast<int64_t>(first & ~mask) + size - 1 >= m) return false;
    putAddress(image, i::kPoolLast, static_cast<uint32_t>(first + size - 1));
    return true;
}

void dialBlockToImage(PhoneConfig& p, int countrySetting, ImageSpan image) {
    trailingCut(p.dialString1, sizeof p.dialString1);
    trailingCut(p.dialString2, sizeof p.dialString2);
    // trailingCut works on the record's own buffers. Each length is then capped at 31 digits and
    // stored in its own length byte.
    const size_t l1 = std::min(fieldLength(p.dialString1, sizeof p.dialString1), kDialStringMax);
    const size_t l2 = std::min(fieldLength(p.dialString2, sizeof p.dialString2), kDialStringMax);
    image[i::kDialLength1] = static_cast<uint8_t>(l1);
    image[i::kDialLength2] = static_cast<uint8_t>(l2);

    // Each string is padded with NULs to an even length, so string 2 always starts on a byte
    // boundary; a NUL packs as nibble 0.
    std::string digits(p.dialString1, l1);
    digits.resize(roundEven(l1), '\0');
    digits.append(p.dialString2, l2);
    digits.resize(roundEven(l1) + roundEven(l2), '\0');

    // The 9-byte prefix comes first: the country string (setting 1 picks one string, any other
    // value the other), then the on or off dial-tone string.
    std::string block = countrySetting == 1 ? kCountryPrefixDomestic : kCountryPrefixOther;
    block += p.dialToneDetect == 1 ? kDialToneOn : kDialToneOff;
    image[i::kDialPrefixLength] = static_cast<uint8_t>(kDialPrefixLength);
    for (size_t k = 0; k < digits.size(); k += 2) {
        // Two digits go into each byte, the first in the high nibble; 555 pads with a NUL to four
        // digits and packs as 0x55, 0x50.
        block += static_cast<char>((nibbleOf(digits[k]) << 4) | nibbleOf(digits[k + 1]));
    }
    // Only bytes of this block are written, so a shorter block leaves older bytes past its end in
    // place.
    for (size_t j = 0; j < block.size(); ++j) image[dialBlockOffset(j)] = static_cast<uint8_t>(block[j]);
}

void dialBlockFromImage(ImageView image, PhoneConfig& p) {
    std::memset(p.dialString1, 0, sizeof p.dialString1);
    std::memset(p.dialString2, 0, sizeof p.dialString2);
    const size_t l1 = image[i::kDialLength1], l2 = image[i::kDialLength2];
    const size_t p1 = roundEven(l1), p2 = roundEven(l2);
    const size_t prefix = image[i::kDialPrefixLength];
    // The stored lengths and the prefix length give the byte count: the prefix plus half the
    // padded digit count, capped at kDialBlockMax.
    const size_t length = std::min(prefix + (p1 + p2) / 2, i::kDialBlockMax);
    if (length == 0) return;

    std::string block(length, '\0');
    for (size_t j = 0; j < length; ++j) block[j] = static_cast<char>(image[dialBlockOffset(j)]);
    // Dial-tone detection reads as on when W2X1 appears anywhere in the prefix. With no digits,
    // both strings stay empty.
    p.dialToneDetect = block.substr(0, std::min(prefix, length)).find(kDialToneOn) != std::string::npos ? 1 : 0;
    if (p1 + p2 == 0) return;

    std::string digits;
    // Unpacking starts at the byte after the prefix, so digit k of the padded stream sits at index
    // k here.
    for (size_t j = prefix; j < length; ++j) {
        const auto b = static_cast<uint8_t>(block[j]);
        digits += charOfNibble(b >> 4);
        digits += charOfNibble(b);
    }
    // Copies at most count digits, and never more than 31, starting at from. A stream cut short by
    // the cap yields fewer digits or none, and the rest of the buffer stays zero from the memset.
    auto take = [&](size_t from, size_t count, char* out) {
        if (from >= digits.size()) return;
        const std::string part = digits.substr(from, std::min(count, kDialStringMax));
        std::memcpy(out, part.data(), part.size());
    };
    take(0, l1, p.dialString1);
    // String 2 starts at p1, the padded length of string 1, matching the writer's layout.
    take(p1, l2, p.dialString2);
}

void pppAccountToImage(char* account40, char* password32, char* service32, ImageSpan image) {
    trailingCut(account40, kPppAccountMax);
    trailingCut(password32, kPppPasswordMax);
    if (service32) trailingCut(service32, kPppServiceMax);
    // The area is zeroed first. Then come a length byte and characters for the account, the same
    // for the password, the separator, and the service name when one is given. For example,
    // account ab with password x gives 2 a b 1 x 1 0 0 0 0 0.
    std::fill_n(&image[i::kPppAccount], i::kPppAccountSize, 0);
    size_t at = i::kPppAccount;
    auto put = [&](const char* text, size_t width) {
        const size_t n = fieldLength(text, width);
        image[at++] = static_cast<uint8_t>(n);
        std::memcpy(&image[at], text, n);
        at += n;
    };
    put(account40, kPppAccountMax);
    put(password32, kPppPasswordMax);
    std::memcpy(&image[at], kPppSeparator, sizeof kPppSeparator);
    at += sizeof kPppSeparator;
    if (service32) put(service32, kPppServiceMax);
    image[at] = 0;  // already clear: the area ends with a zero byte
}

void pppAccountFromImage(ImageView image, char* account40, char* password32, char* service32) {
    const size_t end = i::kPppAccount + i::kPppAccountSize;
    size_t at = i::kPppAccount;
    // Each text: a length byte, then its characters; a length that runs past the area or
    // past the record's field is cut.
    auto take = [&](char* out, size_t width) {
        // The output is cleared first, so an area that ends early leaves empty texts.
        std::memset(out, 0, width);
        if (at >= end) return;
        const size_t n = image[at++];
        const size_t avail = std::min(n, end - at);
        // At most width - 1 characters are copied, keeping a NUL, but at moves past the full
        // stored length so the next text is still found. For example, a stored length of 45 gives
        // a 39-character account and skips all 45 bytes.
        std::memcpy(out, &image[at], std::min(avail, width - 1));
        at += avail;
    };
    take(account40, kPppAccountMax);
    take(password32, kPppPasswordMax);
    // The separator is skipped by size without being checked.
    at += sizeof kPppSeparator;
    if (service32) take(service32, kPppServiceMax);
}

void readRecord(ImageView image, int mode, AccessPointConfig& r) {
    // The record is zeroed first, so an unknown mode leaves the mode part all zero.
    std::memset(&r, 0, sizeof r);
    readCommon(image, r);
    switch (mode) {
    case ModePhone: readPhone(image, r.mode.phone); break;
    case ModeCableRouter: readCableRouter(image, r.mode.cableRouter); break;
    case ModeLanBridge: readLanBridge(image, r.mode.lanBridge); break;
    case ModeLocalOnly: readLocalOnly(image, r.mode.localOnly); break;
    case ModePppoe: readPppoe(image, r.mode.pppoe); break;
    default: break;
    }
}

bool writeRecord(ImageSpan image, int mode, const WriteContext& context, AccessPointConfig& r) {
    if (!withinLimits(mode, r)) return false;
    // The common part is written before the mode part, and the mode part's pool can still fail
    // after it.
    writeCommon(r, image);
    bool fits = true;
    switch (mode) {
    case ModePhone: fits = writePhone(image, r.mode.phone, context.countrySetting); break;
    case ModeCableRouter: fits = writeCableRouter(image, r.mode.cableRouter); break;
    case ModeLanBridge: writeLanBridge(image, r.mode.lanBridge); break;
    case ModeLocalOnly: fits = writeLocalOnly(image, r.mode.localOnly); break;
    case ModePppoe: fits = writePppoe(image, r.mode.pppoe); break;
    default: break;
    }
    if (!fits) return false;
    // Only after a successful mode write is DNS entry 2 zeroed and the kClearedText area cleared,
    // whatever the mode.
    putSplitAddress(image, i::kDnsLow, i::kDnsHigh, 2, 0);
    std::fill_n(&image[i::kClearedText], i::kClearedTextSize, 0);
    return true;
}

}  // namespace dorvex
