/*
 * Scrambles and unscrambles texts by adding or subtracting a table entry to each byte. The key and
 * the field index choose the entry's row, and the byte's position chooses its column.
 * BuildFieldScrambleTable fills the table from a fixed text. ScrambleText and UnscrambleText share
 * one routine that differs only in the sign of the shift.
 */
#include "wizard/core/scrambler.h"

namespace ulvo::wizard {
namespace {

// The shifts come from this text, read cyclically; its letters give shifts of 1 to 26.
constexpr std::string_view kShiftSource = "ostrelquenbywirelessaccesspointsetupfieldtablevendelo";

// Sums the key's bytes, adds the index and takes the sum mod 10. Key bytes summing to 195 with
// index 3 give 198, which is class 8. A running sum past 32767 gives nothing, and so does a
// negative total: 5 with index -12 leaves remainder -7.
std::optional<int> keyClass(int16_t index, std::string_view key) {
    int32_t sum = 0;
    for (const char c : key) {
        sum += static_cast<unsigned char>(c);
        if (sum > INT16_MAX) return std::nullopt;
    }
    const int32_t withIndex = sum + index;
    if (withIndex > INT16_MAX || withIndex < INT16_MIN) return std::nullopt;
    const int k = withIndex % 10;
    if (k < 0) return std::nullopt;
    return k;
}

std::optional<std::string> shift(const ScrambleTable& table, int16_t index, std::string_view text,
                                 std::string_view key, int direction) {
    const std::optional<int> k = keyClass(index, key);
    if (!k) return std::nullopt;
    std::string result(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // Positions run 1 to 31 and then 0, so byte 0 uses column 1 and byte 31 uses column 0.
        const int position = static_cast<int>((i + 1) % 32);
        const int code = static_cast<unsigned char>(text[i]) + direction * table[*k][position];
        // Byte 250 scrambled by a shift of 10 would give 260, so the whole text fails instead of
        // wrapping.
        if (code < 0 || code > 255) return std::nullopt;
        result[i] = static_cast<char>(code);
    }
    return result;
}

}  // namespace

ScrambleTable BuildFieldScrambleTable() {
    ScrambleTable table{};
    for (size_t k = 0; k < table.size(); ++k) {
        for (size_t p = 0; p < table[k].size(); ++p) {
            // Row 1, column 2 reads index 13 of the text. Letter 'a' gives shift 1 and 'z' gives
            // shift 26.
            table[k][p] = static_cast<uint8_t>(kShiftSource[(k * 7 + p * 3) % kShiftSource.size()] - 'a' + 1);
        }
    }
    return table;
}

std::optional<std::string> ScrambleKeyFromUtf8(std::string_view utf8, ui::CodePage page) {
    return ui::utf8ToAnsiExactly(utf8, page);
}

std::optional<std::string> ScrambleText(const ScrambleTable& table, int16_t index, std::string_view text,
                                        std::string_view key) {
    return shift(table, index, text, key, +1);
}

std::optional<std::string> UnscrambleText(const ScrambleTable& table, int16_t index, std::string_view text,
                                          std::string_view key) {
    return shift(table, index, text, key, -1);
}

}  // namespace ulvo::wizard
