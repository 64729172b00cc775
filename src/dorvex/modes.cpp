/*
 * Writes each connection mode's factory defaults into the image and reads the mode back from its
 * flag bits. A mode's defaults are the common defaults followed by that mode's own changes, so
 * fields a mode does not touch hold the common values. The phone, PPPoE, bridged and local-only
 * bits that the writers set decide what configModeOf reads back.
 */
#include "src/dorvex/modes.h"

#include <arpa/inet.h>

#include <algorithm>

#include "src/dorvex/dorvex.h"

namespace dorvex {
namespace {

namespace i = img;

// The LAN address used by the common defaults and as the local-only interface address; kLanNet is
// its /24 network and the destination of the default routes.
constexpr uint32_t kLan = dotted(10, 0, 1, 1);
constexpr uint32_t kLanNet = dotted(10, 0, 1, 0);

void writeCommonDefaults(ImageSpan image) {
    const uint32_t placeholder = placeholderWanAddress();
    putAddress(image, i::kIfAddress, placeholder);
    putAddress(image, i::kIfMask, kMask24);
    putAddress(image, i::kIfRouter, 0);
    putAddress(image, i::kWanAddress, placeholder);
    putAddress(image, i::kWanMask, kMask24);
    putAddress(image, i::kLanAddress, kLan);
    putAddress(image, i::kLanMask, kMask24);
    putAddress(image, i::kDhcpServerAddress, kLan);
    putAddress(image, i::kDhcpServerMask, kMask24);
    putAddress(image, i::kPoolFirst, dotted(10, 0, 1, 2));
    putAddress(image, i::kPoolLast, dotted(10, 0, 1, 17));
    putU32BigEndian(image, i::kLeaseTime, 3600);
    for (size_t e = 0; e < i::kDnsEntries; ++e) putSplitAddress(image, i::kDnsLow, i::kDnsHigh, e, 0);
    std::fill_n(&image[i::kClearedText], i::kClearedTextSize, 0);
    putWord(image, i::kRouteCount, 0);
    for (size_t e = 0; e < i::kRouteEntries; ++e) putRoute(image, e, 0, 0, 0);
    std::fill_n(&image[i::kPppAccount], i::kPppAccountSize, 0);

    // These bits alone read back as ModeCableRouter: the phone, PPPoE and bridged bits are all
    // clear.
    putBit(image, i::kPhoneFlagWord, i::kPhoneModeBit, false);
    putBit(image, i::kPppoeFlagWord, i::kPppoeModeBit, false);
    putBit(image, i::kModeFlags, i::kBridgedBit, false);
    putBit(image, i::kModeFlags, i::kLanServerBit, true);
    putBit(image, i::kModeFlags, i::kLocalOnlyBit, true);
    putBit(image, i::kServiceFlags, i::kDhcpClientBit, true);
    putBit(image, i::kAddrModeEthernet, i::kAddrDhcpBit, true);
    putBit(image, i::kAddrModeEthernet, i::kAddrOtherBit, false);
    putBit(image, i::kAddrModeWireless, i::kAddrDhcpBit, false);
    putBit(image, i::kAddrModeWireless, i::kAddrOtherBit, true);
    putBit(image, i::kAddrModeModem, i::kAddrDhcpBit, false);
    putBit(image, i::kAddrModeModem, i::kAddrOtherBit, false);
    putBit(image, i::kWirelessFlags, i::kClosedSystemBit, false);

    // 120 s hang-up, tone dialling, no automatic connection; the other high bits stay.
    const uint16_t dial = getWord(image, i::kModemDialWord);
    // Keeps bits 15 to 12 and bit 8 of the old word, sets bits 9 to 11 and puts 12 in the low
    // byte. An old 0xFFFF becomes 0xFF0C, and an old 0 becomes 0x0E0C.
    putWord(image, i::kModemDialWord, static_cast<uint16_t>((dial & 0xF100) | 0x0E00 | 12));

    putWord(image, i::kModeWord1084, 0);
    putWord(image, i::kModeWord1120, 0);
    // Only the low 11 bits are cleared; the top five keep their value.
    putWord(image, i::kPppoeWord854, static_cast<uint16_t>(getWord(image, i::kPppoeWord854) & ~0x07FF));
    putWord(image, i::kPppoeWord838, 0);
    putWord(image, i::kPppoeWord822, 0);
}

void writeCableRouterDefaults(ImageSpan image) {
    putAddress(image, i::kWanAddress, 0);
    putWord(image, i::kRouteCount, 1);
    putRoute(image, 0, kLanNet, kMask24, 1);
}

// The phone bit makes configModeOf answer ModePhone whatever the other mode bits hold. Two LAN
// routes are added, with kinds 0 and 1.
void writePhoneDefaults(ImageSpan image) {
    putAddress(image, i::kWanAddress, 0);
    putWord(image, i::kRouteCount, 2);
    putRoute(image, 0, kLanNet, kMask24, 0);
    putRoute(image, 1, kLanNet, kMask24, 1);
    putBit(image, i::kPhoneFlagWord, i::kPhoneModeBit, true);
    putBit(image, i::kModeFlags, i::kBridgedBit, true);
    putBit(image, i::kServiceFlags, i::kDhcpClientBit, false);
    putBit(image, i::kAddrModeEthernet, i::kAddrDhcpBit, false);
    putBit(image, i::kAddrModeEthernet, i::kAddrOtherBit, true);
    putWord(image, i::kModeWord1084, 0x31);
    putWord(image, i::kModeWord1120, 3);
}

// The bridged bit set and the local-only bit cleared read back as ModeLanBridge. The LAN, DHCP
// server and pool addresses are zeroed.
void writeLanBridgeDefaults(ImageSpan image) {
    putAddress(image, i::kWanAddress, 0);
    putAddress(image, i::kLanAddress, 0);
    putAddress(image, i::kDhcpServerAddress, 0);
    putAddress(image, i::kPoolFirst, 0);
    putAddress(image, i::kPoolLast, 0);
    putBit(image, i::kModeFlags, i::kBridgedBit, true);
    putBit(image, i::kModeFlags, i::kLanServerBit, false);
    putBit(image, i::kModeFlags, i::kLocalOnlyBit, false);
    putBit(image, i::kAddrModeWireless, i::kAddrOtherBit, false);
}

// Keeps the common local-only bit and sets the bridged bit, which reads back as ModeLocalOnly. The
// interface gets the LAN address instead of the placeholder.
void writeLocalOnlyDefaults(ImageSpan image) {
    putAddress(image, i::kIfAddress, kLan);
    putAddress(image, i::kWanAddress, 0);
    putAddress(image, i::kLanAddress, 0);
    putAddress(image, i::kDhcpServerAddress, 0);
    putBit(image, i::kModeFlags, i::kBridgedBit, true);
    putBit(image, i::kModeFlags, i::kLanServerBit, false);
    putBit(image, i::kServiceFlags, i::kDhcpClientBit, false);
    putBit(image, i::kAddrModeEthernet, i::kAddrDhcpBit, false);
    putBit(image, i::kAddrModeEthernet, i::kAddrOtherBit, true);
}

// The bridged bit stays clear here. The image reads back as ModePppoe only because configModeOf
// tests the PPPoE bit before the bridged bit.
void writePppoeDefaults(ImageSpan image) {
    putBit(image, i::kPppoeFlagWord, i::kPppoeModeBit, true);
    putBit(image, i::kServiceFlags, i::kDhcpClientBit, false);
    putBit(image, i::kAddrModeEthernet, i::kAddrDhcpBit, false);
    putWord(image, i::kModeWord1084, 0x2031);
    putWord(image, i::kModeWord1120, 1);
    putWord(image, i::kPppoeWord854,
            static_cast<uint16_t>((getWord(image, i::kPppoeWord854) & ~0x07FF) | 0x584));
    putWord(image, i::kPppoeWord838, 0x4000);
    putWord(image, i::kPppoeWord822, 0x1403);
    // Last, so the WAN address ends as 0 and the route table holds its single LAN route.
    writeCableRouterDefaults(image);
}

}  // namespace

uint32_t placeholderWanAddress() {
    // Parsed once, on the first call.
    static const uint32_t address = ntohl(inet_addr(DORVEX_PLACEHOLDER_WAN_ADDRESS));
    return address;
}

bool validMode(int mode) { return mode >= ModePhone && mode <= ModePppoe; }

// The order decides between bits that may all be set: phone first, then PPPoE, then a clear
// bridged bit, then local-only.
uint16_t configModeOf(ImageView image) {
    if (getBit(image, i::kPhoneFlagWord, i::kPhoneModeBit)) return ModePhone;
    if (getBit(image, i::kPppoeFlagWord, i::kPppoeModeBit)) return ModePppoe;
    if (!getBit(image, i::kModeFlags, i::kBridgedBit)) return ModeCableRouter;
    if (getBit(image, i::kModeFlags, i::kLocalOnlyBit)) return ModeLocalOnly;
    return ModeLanBridge;
}

void writeModeDefaults(ImageSpan image, int mode) {
    writeCommonDefaults(image);
    switch (mode) {
    case ModePhone: writePhoneDefaults(image); break;
    case ModeCableRouter: writeCableRouterDefaults(image); break;
    case ModeLanBridge: writeLanBridgeDefaults(image); break;
    case ModeLocalOnly: writeLocalOnlyDefaults(image); break;
    case ModePppoe: writePppoeDefaults(image); break;
    // An unknown mode leaves only the common defaults, which read back as ModeCableRouter.
    default: break;
    }
}

}  // namespace dorvex
