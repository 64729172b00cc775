// The key record that a stored profile keeps in its "Encryption" value, scrambled into
// printable text. The card's driver receives the same text and reads the record from it,
// so its layout is fixed; the lab's card driver reads the same layout.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kavrel {

constexpr char kKeyMagic[4] = {'w', 'h', 'W', 'H'};
constexpr uint16_t kKeyRecordLength = 33;
// The key bytes a slot has room for, and the bytes of the one key the suite uses.
constexpr size_t kKeySlotBytes = 14;
constexpr size_t kKeyBytes = 5;
constexpr size_t kKeySlotCount = 4;

#pragma pack(push, 1)
struct KeySlot {
    uint16_t length;
    uint8_t bytes[kKeySlotBytes];
};

struct StoredKeyRecord {
    char keyMagic[4];
    uint16_t zero;
    uint16_t keyEnabled;
    uint16_t keyRecordLength;
    uint16_t keyRecordType;  // RecWepKeys
    KeySlot keySlots[kKeySlotCount];
};
#pragma pack(pop)

// The record is scrambled byte for byte as it lies in memory, little-endian.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(KeySlot) == 16);
static_assert(sizeof(StoredKeyRecord) == 76);
static_assert(offsetof(StoredKeyRecord, keyMagic) == 0);
static_assert(offsetof(StoredKeyRecord, zero) == 4);
static_assert(offsetof(StoredKeyRecord, keyEnabled) == 6);
static_assert(offsetof(StoredKeyRecord, keyRecordLength) == 8);
static_assert(offsetof(StoredKeyRecord, keyRecordType) == 10);
static_assert(offsetof(StoredKeyRecord, keySlots) == 12);

// A record of 76 bytes scrambles into this many characters.
constexpr size_t kEncryptionTextLength = 102;

}  // namespace kavrel
