// The card driver's side of the stored key: it reads the 76-byte key record back from the
// printable text the library pushes (and the tests build texts the way the driver reads
// them). Written apart from the library's scrambler, so that a fault in either shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lab::keytext {

// The key string the driver expects; the same setting as the library's.
inline constexpr char kKeyStringSetting[] = "ULVO_KEY_SCRAMBLER_STRING";
inline constexpr char kDriverKeyString[] = "3C19E0B4D2F8";

// k: for each character c, k := ((k XOR c) + c) mod 256, from k = 0.
uint8_t fold(std::string_view keyString);
uint8_t driverK();  // the folded key string of the setting

std::string scramble(const std::vector<uint8_t>& bytes, uint8_t k);
std::vector<uint8_t> descramble(std::string_view text, uint8_t k, size_t maxBytes);

// The key the card takes from a pushed text: empty when the record leaves encryption off,
// else slot 1's bytes as they are when all are printable, else "0x" and lower-case hex.
std::string cardKey(std::string_view encryptionText);

// The text a stored key is pushed as, for the key's bytes (at most a slot's); no bytes
// leave encryption off.
std::string encryptionText(std::string_view key);

}  // namespace lab::keytext
