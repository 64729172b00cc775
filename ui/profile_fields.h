// The rules every dialog that edits a stored wireless profile shares: which characters a
// nickname, network name or key may hold, which keys are valid, how a text goes into a
// profile's fixed field, and the distinct network names of a card scan.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/kavrel/kavrel.h"

namespace ulvo::ui {

constexpr size_t kFiveCharacterKey = 5;
constexpr size_t kHexKeyLength = 12;  // "0x" and ten hexadecimal digits
constexpr size_t kMaxScanEntries = 32;

inline bool printableChar(char c) { return c >= 0x20 && c <= 0x7E; }
inline bool printableText(std::string_view text) { return std::all_of(text.begin(), text.end(), printableChar); }

// Empty (no encryption); five printable characters; or "0", "x" or "X" and ten hexadecimal
// digits.
inline bool keyTextValid(std::string_view key) {
    if (key.empty()) return true;
    if (key.size() == kFiveCharacterKey) return printableText(key);
    if (key.size() != kHexKeyLength) return false;
    return key[0] == '0' && (key[1] == 'x' || key[1] == 'X') &&
           std::all_of(key.begin() + 2, key.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The text cut to maxChars and to the field, always terminated.
template <size_t N>
void copyField(char (&field)[N], std::string_view text, size_t maxChars = N - 1) {
    const size_t length = std::min({text.size(), maxChars, N - 1});
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// A field that takes printable text only: a refused change puts back the last text it took.
struct PrintableField {
    std::string text;
    std::string lastGood;

    // The text to show again when changed is refused, else nothing.
    std::optional<std::string> change(const std::string& changed) {
        if (printableText(changed)) {
            text = changed;
            lastGood = changed;
            return std::nullopt;
        }
        text = lastGood;
        return lastGood;
    }
};

// The network names of found scan entries, each once, in the order first heard.
inline std::vector<std::string> distinctNetworkNames(const ScanSsidEntry* entries, int32_t found) {
    std::vector<std::string> names;
    for (int32_t j = 0; j < std::min<int32_t>(found, kMaxScanEntries); ++j) {
        const ScanSsidEntry& entry = entries[j];
        std::string name(entry.ssid, std::min<size_t>(entry.ssidLength, sizeof entry.ssid));
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

}  // namespace ulvo::ui
