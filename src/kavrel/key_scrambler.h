// The scrambled form of a stored encryption key: the key record, the printable text it
// scrambles into, and the key texts the callers give and see. The library writes this
// text into the registry and to the card; the lab's card driver reads the key back from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/common/stored_key.h"

namespace kavrel {

using KeyBytes = std::array<uint8_t, kKeyBytes>;

// The byte that the scrambler's key string folds into. The key string is a setting
// (ULVO_KEY_SCRAMBLER_STRING) whose default is the one the card's driver expects.
uint8_t scramblerByte();
uint8_t foldScramblerKey(std::string_view keyString);

// Six bits per printable character, three bytes to four characters.
std::string scramble(const uint8_t* data, size_t size, uint8_t k);
// At most maxBytes bytes; characters beyond what they give are ignored.
std::vector<uint8_t> descramble(std::string_view text, size_t maxBytes, uint8_t k);

// A record with the key in slot 1, or a disabled record without one.
StoredKeyRecord makeKeyRecord(const std::optional<KeyBytes>& key);
std::string encryptionText(const StoredKeyRecord& record);
// The record that a stored text gives: missing bytes stay zero.
StoredKeyRecord readKeyRecord(std::string_view encryptionText);
// Slot 1's length as far as the slot holds bytes.
size_t slotOneLength(const StoredKeyRecord& record);

// The five bytes that "0x" and ten hexadecimal digits stand for (the first two characters
// are not examined); nothing when the text has another length or a digit is not hex.
std::optional<KeyBytes> hexKeyBytes(std::string_view keyText);

// A stored key as text: its bytes when all are printable, else "0x" and two lower-case
// hexadecimal digits per byte; empty when slot 1 holds no key.
std::string keyText(const StoredKeyRecord& record);
// The key the card takes from a pushed encryption text, in the same form; empty when the
// record switches encryption off.
std::string cardKeyText(std::string_view encryptionText);

}  // namespace kavrel
