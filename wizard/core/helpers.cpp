#include "wizard/core/helpers.h"

#include <algorithm>
#include <climits>
#include <fstream>

namespace ulvo::wizard {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view beforeNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

int32_t LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(value);
}

std::string TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

std::string TrimAtNull(std::string_view text) { return std::string(beforeNul(TrimBlanks(text))); }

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

IpOctets IpStringToArray(std::string_view text) {
    IpOctets octets{};
    const std::string trimmed = TrimBlanks(text);
    const std::string_view walk = beforeNul(trimmed);
    size_t next = 0;
    size_t start = 0;
    auto take = [&](std::string_view part) {
        if (next > 3) return;  // a fifth part and beyond are ignored
        const int32_t value = LeadingNumber(part);
        octets[next++] = static_cast<int16_t>(value <= 255 ? value : 0);
    };
    for (size_t i = 0; i < walk.size(); ++i) {
        if (walk[i] != '.') continue;
        take(walk.substr(start, i - start));
        start = i + 1;
    }
    take(walk.substr(start));
    return octets;
}

int32_t IpArrayToLong(const IpOctets& octets) {
    const uint32_t value = (static_cast<uint32_t>(octets[0] & 0xFF) << 24) |
                           (static_cast<uint32_t>(octets[1] & 0xFF) << 16) |
                           (static_cast<uint32_t>(octets[2] & 0xFF) << 8) | static_cast<uint32_t>(octets[3] & 0xFF);
    return static_cast<int32_t>(value);
}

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
    // A name with blanks in it ("Ulvo Station V3.83") would put the first blank before
    // the wrong word: the version is the last word that reads as one.
    size_t a = std::string::npos;
    for (size_t end = t.size(); end > 0;) {
        const size_t blank = t.rfind(' ', end - 1);
        const size_t begin = blank == std::string::npos ? 0 : blank + 1;
        std::string_view word = std::string_view(t).substr(begin, end - begin);
        if (!word.empty() && word.front() == 'V') word.remove_prefix(1);
        if (!word.empty() && isDigit(word.front()) && word.find('.') != std::string_view::npos) {
            a = begin;
            break;
        }
        if (blank == std::string::npos) break;
        end = blank;
    }
    if (a == std::string::npos) {
        const size_t blank = t.find(' ');
        a = blank == std::string::npos ? 0 : blank + 1;
    }
    const size_t p = std::min(t.find('.', a), t.size());
    const size_t majorStart = a < t.size() && t[a] == 'V' ? a + 1 : a;
    const int32_t major =
        majorStart < p ? LeadingNumber(std::string_view(t).substr(majorStart, p - majorStart)) : 0;
    const int32_t minor = p < t.size() ? LeadingNumber(std::string_view(t).substr(p + 1, 2)) : 0;
    // A version beyond the 16-bit range stays the newest there is, never a small one.
    data.FirmwareVersion = static_cast<int16_t>(std::min<int64_t>(int64_t{major} * 100 + minor, INT16_MAX));
    data.FirmwareVersionText = std::to_string(major) + '.' + std::to_string(minor);
}

void ExtractApIdFromName(std::string_view name, AP_data& data) {
    const std::string t = TrimBlanks(name);
    const std::string_view prefix = std::string_view(t).substr(0, 10);
    if (prefix != "TVRA-M470 " && prefix != "TVRA-M480 ") return;
    data.ApId = t.substr(10, 6);
}

std::optional<bool> IsLongRecordCfg(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // Record 27 of 130 bytes holds a text with a 16-bit length in front; a file that
    // ends before it reads as an empty text.
    constexpr std::streamoff kRecordLength = 130;
    in.seekg(26 * kRecordLength);
    unsigned char length[2] = {};
    if (!in.read(reinterpret_cast<char*>(length), 2)) return false;
    return (length[0] | (length[1] << 8)) != 0;
}

bool CheckHexKey(std::string_view key) {
    if (key.size() != 12) return true;
    const std::string t = TrimBlanks(key);
    if (t.size() < 2 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X')) return false;
    if (t.size() < 12) return false;
    bool nonZero = false;
    for (size_t i = 2; i < 12; ++i) {
        if (!isHexDigit(t[i])) return false;
        nonZero = nonZero || t[i] != '0';
    }
    return nonZero;
}

}  // namespace ulvo::wizard
