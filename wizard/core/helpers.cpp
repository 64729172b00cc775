/*
 * Converts between the forms the wizards type, show and send. Blank and NUL trimming and a clamped
 * leading-number reader underlie the rest. The other functions turn phone numbers into the access
 * point's A-to-F digit code and back, dotted addresses into four octets and one 32-bit value, a
 * channel list text into numbers, and a version text into FirmwareVersion and its text. The file
 * also probes a configuration file's head for long records and checks the form of a hexadecimal
 * key. No function keeps state of its own; some write fields of the AP_data they are given.
 */
#include "wizard/core/helpers.h"

#include <algorithm>
#include <climits>

#include "platform/whole_file.h"

namespace ulvo::wizard {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view beforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

ui::CodePage AnsiCodePage(const AP_data& data) {
    return data.LanguageBase == kJapaneseBase ? ui::CodePage::kWindows31J : ui::CodePage::kWindows1252;
}

// Only blanks are skipped, so a leading sign or tab gives 0.
int32_t LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        // Clamping at every digit keeps value at or below INT32_MAX, so the 64-bit sum cannot
        // overflow however many digits follow: "99999999999" stops at 2147483647.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(value);
}

std::string TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    // An empty or all-blank text returns an empty string here, before last is looked for.
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string TrimAtNull(std::string_view text) { return std::string(beforeNul(TrimBlanks(text))); }

// Both parentheses encode as D, and every other character is dropped: "(03) 1234-5678" becomes
// "D03D1234E5678".
std::string EncodeDialString(std::string_view text) {
    std::string code;
    for (const char c : text) {
        if (isDigit(c)) {
            code += c;
            continue;
        }
        switch (c) {
        case '*': code += 'A'; break;
        case '#': code += 'B'; break;
        case ',': code += 'C'; break;
        case '(':
        case ')': code += 'D'; break;
        case '-': code += 'E'; break;
        case '.': code += 'F'; break;
        default: break;  // dropped
        }
    }
    return code;
}

// D alternates between opening and closing, so "D03D1234E5678" comes back as "(03)1234-5678". The
// dropped blank does not return. Lower-case letters and letters past F are dropped.
std::string DecodeDialString(std::string_view text) {
    std::string plain;
    bool opening = true;  // the first D of the text opens
    for (const char c : text) {
        if (isDigit(c)) {
            plain += c;
            continue;
        }
        switch (c) {
        case 'A': plain += '*'; break;
        case 'B': plain += '#'; break;
        case 'C': plain += ','; break;
        case 'D':
            plain += opening ? '(' : ')';
            opening = !opening;
            break;
        case 'E': plain += '-'; break;
        case 'F': plain += '.'; break;
        default: break;
        }
    }
    return plain;
}

std::string IpArrayToString(const IpOctets& octets) {
    return std::to_string(octets[0]) + '.' + std::to_string(octets[1]) + '.' + std::to_string(octets[2]) + '.' +
           std::to_string(octets[3]);
}

// Each part between dots reads through LeadingNumber, so "192.168.x.1" gives 192,168,0,1. Parts
// that are missing stay 0, so "10.1" gives 10,1,0,0.
IpOctets IpStringToArray(std::string_view text) {
    IpOctets octets{};
    const std::string trimmed = TrimBlanks(text);
    const std::string_view walk = beforeNul(trimmed);
    size_t next = 0;
    size_t start = 0;
    auto take = [&](std::string_view part) {
        if (next > 3) return;  // a fifth part and beyond are ignored
        const int32_t value = LeadingNumber(part);
        // A value above 255 stores 0 rather than a truncated byte, so "300" reads 0.
        octets[next++] = static_cast<int16_t>(value <= 255 ? value : 0);
    };
    for (size_t i = 0; i < walk.size(); ++i) {
        if (walk[i] != '.') continue;
        take(walk.substr(start, i - start));
        start = i + 1;
    }
    // The text after the last dot is the last part, or the whole text when there is none; an empty
    // text still writes 0 into the first octet.
    take(walk.substr(start));
    return octets;
}

int32_t IpArrayToLong(const IpOctets& octets) {
    const uint32_t value = (static_cast<uint32_t>(octets[0] & 0xFF) << 24) |
                           (static_cast<uint32_t>(octets[1] & 0xFF) << 16) |
                           (static_cast<uint32_t>(octets[2] & 0xFF) << 8) | static_cast<uint32_t>(octets[3] & 0xFF);
    return static_cast<int32_t>(value);
}

// Every non-digit ends an entry, so "1,6,11" writes 1, 6 and 11. "1, 6" writes 1, 0 and 6, because
// the blank after the comma closes an empty entry. Entries past the array's size are dropped, and
// each value is capped at INT16_MAX.
void SplitChannelList(std::string_view text, std::array<int16_t, kChannelListEntries>& list) {
    const std::string s = TrimAtNull(text);
    size_t k = 0;
    size_t start = 0;
    auto write = [&](std::string_view entry) {
        if (k >= list.size()) return;
        list[k++] = static_cast<int16_t>(std::min<int32_t>(LeadingNumber(entry), INT16_MAX));
    };
    for (size_t i = 0; i < s.size(); ++i) {
        if (isDigit(s[i])) continue;
        write(std::string_view(s).substr(start, i - start));
        start = i + 1;
    }
    write(std::string_view(s).substr(start));
}

void ParseFirmwareVersion(std::string_view text, AP_data& data) {
    const std::string t = TrimBlanks(text);
    // The model comes first and the version word right after it; later words ("rev 1.0",
    // "boot V2.1") describe other parts and must not decide the firmware gate.
    const size_t blank = t.find(' ');
    const size_t a = blank == std::string::npos ? 0 : blank + 1;
    // For "TVRA-M470 V3.83" the blank at 9 puts a at 10 and the point at 12. The V moves
    // majorStart to 11, so major reads "3" and minor reads "83", giving 383. Without a point, p is
    // the end and minor is 0.
    const size_t p = std::min(t.find('.', a), t.size());
    const size_t majorStart = a < t.size() && t[a] == 'V' ? a + 1 : a;
    const int32_t major =
        majorStart < p ? LeadingNumber(std::string_view(t).substr(majorStart, p - majorStart)) : 0;
    // At most two characters after the point are read.
    const int32_t minor = p < t.size() ? LeadingNumber(std::string_view(t).substr(p + 1, 2)) : 0;
    // A version beyond the 16-bit range stays the newest there is, never a small one.
    data.FirmwareVersion = static_cast<int16_t>(std::min<int64_t>(int64_t{major} * 100 + minor, INT16_MAX));
    // The text is rebuilt from the numbers, so "V3.05" shows "3.5" while FirmwareVersion holds
    // 305.
    data.FirmwareVersionText = std::to_string(major) + '.' + std::to_string(minor);
}

void ExtractApIdFromName(std::string_view name, AP_data& data) {
    const std::string t = TrimBlanks(name);
    const std::string_view prefix = std::string_view(t).substr(0, 10);
    // A name shorter than ten characters gives a shorter prefix that matches neither model, so
    // ApId keeps its value.
    if (prefix != "TVRA-M470 " && prefix != "TVRA-M480 ") return;
    // A name that ends before sixteen characters gives an ApId of fewer than six.
    data.ApId = t.substr(10, 6);
}

namespace {

// Record 27 of 130 bytes holds a text with a 16-bit length in front; a file that ends
// before it reads as an empty text.
constexpr size_t kLongRecordLength = 130;
// 26 records of 130 bytes put record 27's length word at offset 3380.
constexpr size_t kProbeAt = 26 * kLongRecordLength;

}  // namespace

std::optional<bool> IsLongRecordCfg(const std::filesystem::path& file) {
    // Reading two bytes past kProbeAt covers exactly the length word.
    const std::optional<std::string> head = ReadFileHead(file, kProbeAt + 2);
    if (!head) return std::nullopt;
    return IsLongRecordHead(*head);
}

bool IsLongRecordHead(std::string_view head) {
    // The file reads as if zeros followed its end: one that ends between the two bytes
    // has its first.
    auto at = [head](size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0u; };
    // A nonzero length in either byte means long records. A file ending before kProbeAt reads as
    // zeros and gives false.
    return (at(kProbeAt) | at(kProbeAt + 1)) != 0;
}

std::optional<std::string> ReadFileHead(const std::filesystem::path& file, size_t limit) {
    // The user picked the file, so a link is followed to it.
    return ulvo::plat::readRegularFile(file, limit, ulvo::plat::Links::kFollowed);
}

bool CheckHexKey(std::string_view key) {
    // Only a key of exactly 12 characters is checked; every other length passes here.
    if (key.size() != 12) return true;
    const std::string t = TrimBlanks(key);
    if (t.size() < 2 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X')) return false;
    // The check runs after trimming, so a key padded with blanks falls short: " 0x123456789" trims
    // to 11 characters and fails.
    if (t.size() < 12) return false;
    bool nonZero = false;
    for (size_t i = 2; i < 12; ++i) {
        if (!isHexDigit(t[i])) return false;
        nonZero = nonZero || t[i] != '0';
    }
    // "0x0000000000" has the right form but returns false.
    return nonZero;
}

}  // namespace ulvo::wizard
