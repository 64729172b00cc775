// The common part of the record: radio, key, texts and network name.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "src/dorvex/record.h"

namespace dorvex {
namespace {

namespace i = img;

constexpr size_t kKeyTextPositions = 14;
constexpr size_t kKeyTextMax = 13;    // the slot keeps a NUL behind the text
constexpr size_t kHexKeyBytes = 5;
constexpr char kBlankKey[] = "-----";  // a key whose bytes are all zero

bool keyByteIsText(uint8_t b) { return b >= 0x21 && b <= 0x7E && b != '-' && b != '*'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The hex form of a key, as the read direction shows keys that are not plain text.
bool isHexKeyText(const char* text, size_t n) {
    return n == 2 + 2 * kHexKeyBytes && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

void ssidToImage(char* ssid, ImageSpan image) {
    trailingCut(ssid, i::kSsidSize);
    char padded[i::kSsidSize] = {};
    std::memcpy(padded, ssid, fieldLength(ssid, i::kSsidSize));
    for (size_t k = 0; k < i::kSsidSize / 2; ++k) {
        image[i::kSsidColumn + i::kRowSize * k] = static_cast<uint8_t>(padded[2 * k]);
        image[i::kSsidColumn + i::kRowSize * k + 1] = static_cast<uint8_t>(padded[2 * k + 1]);
    }
}

void ssidFromImage(ImageView image, char* ssid) {
    for (size_t k = 0; k < i::kSsidSize / 2; ++k) {
        ssid[2 * k] = static_cast<char>(image[i::kSsidColumn + i::kRowSize * k]);
        ssid[2 * k + 1] = static_cast<char>(image[i::kSsidColumn + i::kRowSize * k + 1]);
    }
}

}  // namespace

void channelListText(uint16_t mask, char* text64) {
    std::string list;
    for (int n = 1; n <= 16; ++n) {
        if (!(mask & (1u << (n - 1)))) continue;
        if (!list.empty()) list += ',';
        list += std::to_string(n);
    }
    std::memset(text64, 0, 64);
    std::memcpy(text64, list.data(), list.size());  // at most 38 characters
}

void keyTextFromImage(ImageView image, char* text32) {
    std::memset(text32, 0, 32);
    if (!getBit(image, i::kEncryptionWord, i::kEncryptionBit)) return;
    const int length = std::min<int>(static_cast<int16_t>(getWord(image, i::kKeyLength)), i::kKeyBytesMax);
    const uint8_t* key = &image[i::kKeyBytes];
    if (length <= 0 || std::all_of(key, key + length, [](uint8_t b) { return b == 0; })) {
        std::memcpy(text32, kBlankKey, sizeof kBlankKey - 1);
    } else if (std::all_of(key, key + length, keyByteIsText)) {
        std::memcpy(text32, key, static_cast<size_t>(length));
    } else {
        char hex[2 + 2 * kHexKeyBytes + 1];
        std::snprintf(hex, sizeof hex, "0x%02x%02x%02x%02x%02x", key[0], key[1], key[2], key[3], key[4]);
        std::memcpy(text32, hex, sizeof hex - 1);
    }
}

void keyTextToImage(char* text32, ImageSpan image) {
    trailingCut(text32, kKeyTextPositions);
    size_t n = fieldLength(text32, 32);
    // The wizards fill the field with blanks, and the cut over the key's positions leaves
    // those that follow a key of all 14 characters.
    if (n > kKeyTextPositions && std::all_of(text32 + kKeyTextPositions, text32 + n, [](char c) { return c == ' '; })) {
        n = kKeyTextPositions;
    }

    // A key written back as the very text the image shows stays as it is: the text form
    // shows only the first five bytes of a key that is not plain text, so rewriting it
    // would lose the rest.
    char shown[32];
    keyTextFromImage(image, shown);
    if (std::string(text32, n) == std::string(shown, fieldLength(shown, sizeof shown))) return;

    uint16_t length;
    uint8_t* key = &image[i::kKeyBytes];
    if (isHexKeyText(text32, n)) {
        length = kHexKeyBytes;
        for (size_t b = 0; b < kHexKeyBytes; ++b) {
            const int hi = hexDigit(text32[2 + 2 * b]);
            const int lo = hexDigit(text32[3 + 2 * b]);
            if (hi < 0 || lo < 0) break;
            key[b] = static_cast<uint8_t>(hi * 16 + lo);
        }
    } else {
        length = static_cast<uint16_t>(std::min(n, kKeyTextMax));
        std::memcpy(key, text32, length);
        key[length] = 0;
        if (std::string(text32, n) == kBlankKey) std::fill_n(key, length, 0);
    }
    putWord(image, i::kKeyLength, length);
    putBit(image, i::kEncryptionWord, i::kEncryptionBit, length != 0);
    putBit(image, i::kWirelessFlags, i::kEncryptionOnBit, length != 0);
}

void readCommon(ImageView image, AccessPointConfig& r) {
    r.channel = getWord(image, i::kChannel);
    r.closedSystem = getBit(image, i::kWirelessFlags, i::kClosedSystemBit) ? 1 : 0;
    channelListText(getWord(image, i::kChannelMask), r.channelList);
    keyTextFromImage(image, r.encryptionKey);
    textFromImage(image, i::kAdministrator, i::kAdministratorSize, r.administrator);
    textFromImage(image, i::kLocation, i::kLocationSize, r.location);
    textFromImage(image, i::kCommunitySlot, i::kPasswordSlotSize, r.community);
    ssidFromImage(image, r.ssid);
    textFromImage(image, i::kDhcpClientId, i::kDhcpClientIdSize, r.dhcpClientId);
}

void writeCommon(AccessPointConfig& r, ImageSpan image) {
    putWord(image, i::kChannel, r.channel);
    putBit(image, i::kWirelessFlags, i::kClosedSystemBit, r.closedSystem != 0);
    keyTextToImage(r.encryptionKey, image);
    textToImage(r.administrator, sizeof r.administrator, image, i::kAdministrator);
    textToImage(r.location, sizeof r.location, image, i::kLocation);
    textToImage(r.community, sizeof r.community, image, i::kCommunitySlot);
    textToImage(r.dhcpClientId, sizeof r.dhcpClientId, image, i::kDhcpClientId);
    ssidToImage(r.ssid, image);
    putBit(image, i::kModeFlags, i::kRecordWrittenBit, true);
    putWord(image, i::kModeWord1122, 0);
}

}  // namespace dorvex
