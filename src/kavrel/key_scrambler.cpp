/*
 * Turns a stored key record into printable text and back. Each record byte is XORed with the
 * folded setting byte plus its index, then packed six bits per character from a base of 38;
 * descramble undoes both steps. makeKeyRecord and readKeyRecord sit at either end of that path,
 * and keyText and cardKeyText show slot 1 to callers. Text written under one scrambler setting
 * only reads back correctly under the same setting.
 */
#include "src/kavrel/key_scrambler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/card_driver.h"
#include "platform/settings.h"

namespace kavrel {
namespace {

constexpr char kDefaultScramblerKey[] = "3C19E0B4D2F8";
constexpr uint8_t kCharacterBase = 38;
constexpr unsigned kBitsPerCharacter = 6;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

uint8_t foldScramblerKey(std::string_view keyString) {
    uint8_t k = 0;
    for (char ch : keyString) {
        const auto c = static_cast<uint8_t>(ch);
        // Each character is XORed into the running byte and then added to it, both modulo 256; for
        // the string "A", k goes from 0 to (0 ^ 0x41) + 0x41 = 0x82.
        k = static_cast<uint8_t>((k ^ c) + c);
    }
    return k;
}

uint8_t scramblerByte() {
    return foldScramblerKey(ulvo::plat::setting("ULVO_KEY_SCRAMBLER_STRING", kDefaultScramblerKey));
}

std::string scramble(const uint8_t* data, size_t size, uint8_t k) {
    std::string text;
    // Rounds size * 8 / 6 up: 5 bytes give 40 bits, which make six full characters and one more
    // for the 4 bits left over, so 7 characters.
    text.reserve((size * 8 + kBitsPerCharacter - 1) / kBitsPerCharacter);
    uint32_t bits = 0;
    unsigned count = 0;
    for (size_t i = 0; i < size; ++i) {
        // The mask k + i wraps modulo 256. Bits shifted past 32 are lost harmlessly, because count
        // stays under 6 before each byte is added, so at most 13 low bits are ever read.
        bits = (bits << 8) | static_cast<uint8_t>(data[i] ^ static_cast<uint8_t>(k + i));
        count += 8;
        while (count >= kBitsPerCharacter) {
            count -= kBitsPerCharacter;
            text += static_cast<char>(((bits >> count) & 0x3F) + kCharacterBase);
        }
    }
    // A byte left over gives its low bits at the top of one more character.
    if (count > 0) text += static_cast<char>(((bits << (kBitsPerCharacter - count)) & 0x3F) + kCharacterBase);
    return text;
}

std::vector<uint8_t> descramble(std::string_view text, size_t maxBytes, uint8_t k) {
    // Three bytes per four characters, rounded down: 7 characters give 21 / 4 = 5 bytes, so the
    // padding bits of a trailing character never form a byte.
    const size_t total = std::min(text.size() * 3 / 4, maxBytes);
    std::vector<uint8_t> bytes;
    bytes.reserve(total);
    uint32_t bits = 0;
    unsigned count = 0;
    for (char ch : text) {
        if (bytes.size() == total) break;
        // A character outside the scrambler's range still gives six bits, never more.
        bits = (bits << kBitsPerCharacter) | ((static_cast<uint8_t>(ch) - kCharacterBase) & 0x3Fu);
        count += kBitsPerCharacter;
        if (count >= 8) {
            count -= 8;
            const size_t i = bytes.size();
            // The index must match the one the scrambler used for this byte, so that the same k +
            // i mask cancels its XOR.
            bytes.push_back(static_cast<uint8_t>((bits >> count) ^ static_cast<uint8_t>(k + i)));
        }
    }
    return bytes;
}

StoredKeyRecord makeKeyRecord(const std::optional<KeyBytes>& key) {
    StoredKeyRecord record{};
    std::memcpy(record.keyMagic, kKeyMagic, sizeof record.keyMagic);
    record.keyRecordLength = kKeyRecordLength;
    record.keyRecordType = ulvo::card::kRecWepKeys;
    if (key) {
        record.keyEnabled = 1;
        record.keySlots[0].length = static_cast<uint16_t>(key->size());
        std::memcpy(record.keySlots[0].bytes, key->data(), key->size());
    }
    return record;
}

std::string encryptionText(const StoredKeyRecord& record) {
    return scramble(reinterpret_cast<const uint8_t*>(&record), sizeof record, scramblerByte());
}

StoredKeyRecord readKeyRecord(std::string_view text) {
    StoredKeyRecord record{};
    const std::vector<uint8_t> bytes = descramble(text, sizeof record, scramblerByte());
    // A short text fills only the leading bytes; the rest keep the zeros of the value-initialised
    // record.
    if (!bytes.empty()) std::memcpy(&record, bytes.data(), bytes.size());
    return record;
}

size_t slotOneLength(const StoredKeyRecord& record) {
    // The length comes from the registry and may claim more than the slot holds.
    return std::min<size_t>(record.keySlots[0].length, kKeySlotBytes);
}

std::optional<KeyBytes> hexKeyBytes(std::string_view keyText) {
    constexpr size_t kHexKeyLength = 2 + 2 * kKeyBytes;
    if (keyText.size() != kHexKeyLength) return std::nullopt;
    KeyBytes bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexDigit(keyText[2 + 2 * i]);
        const int low = hexDigit(keyText[3 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        // For example, the digits "3f" give 3 * 16 + 15 = 63.
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return bytes;
}

std::string keyText(const StoredKeyRecord& record) {
    const size_t length = slotOneLength(record);
    const uint8_t* bytes = record.keySlots[0].bytes;
    // all_of over an empty range is true, so a zero length returns an empty string rather than a
    // bare "0x".
    if (std::all_of(bytes, bytes + length, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; })) {
        return std::string(reinterpret_cast<const char*>(bytes), length);
    }
    std::string text = "0x";
    for (size_t i = 0; i < length; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string cardKeyText(std::string_view encryptionText) {
    const StoredKeyRecord record = readKeyRecord(encryptionText);
    // A disabled record gives empty text even when slot 1 still holds bytes.
    return record.keyEnabled != 0 ? keyText(record) : std::string();
}

}  // namespace kavrel
