/*
 * Implements the token escaping, the argument parsers and the socket path declared in control.h.
 * encodeToken and decodeToken undo each other for any bytes: space, backslash, line feed and tab
 * get letter escapes, other control bytes and DEL get \xHH, and the empty token becomes \e so that
 * it survives splitting on spaces. decodeCommand splits a line on single spaces and decodes each
 * piece. hexText and parseHex are a similar pair, both built on hexDigit, which accepts either
 * letter case.
 */
#include "lab/control.h"

#include <climits>
#include <cstdio>
#include <stdexcept>

#include "platform/machine.h"

// The command line codec and the socket's place: shared by the lab and its client.
namespace lab {
namespace {

// -1 marks a non-hex character; callers reject any negative result.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decodeToken(const std::string& token) {
    // Only a whole token of "\e" is empty text; "a\e" fails as an unknown escape.
    if (token == "\\e") return {};
    std::string out;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '\\') {
            out += token[i];
            continue;
        }
        // A backslash that ends the token throws.
        if (++i == token.size()) throw std::runtime_error("dangling backslash");
        switch (token[i]) {
        case 's': out += ' '; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // Both positions are bounds-checked before they are read, so "\x4" at the end throws
            // rather than reading past the token; "\x0a" gives byte 10.
            const int hi = i + 1 < token.size() ? hexDigit(token[i + 1]) : -1;
            const int lo = i + 2 < token.size() ? hexDigit(token[i + 2]) : -1;
            if (hi < 0 || lo < 0) throw std::runtime_error("bad \\x escape");
            out += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's ++i then moves past the second one.
            i += 2;
            break;
        }
        default: throw std::runtime_error(std::string("unknown escape \\") + token[i]);
        }
    }
    return out;
}

}  // namespace

std::string encodeToken(const std::string& token) {
    if (token.empty()) return "\\e";
    std::string out;
    for (unsigned char c : token) {
        switch (c) {
        case ' ': out += "\\s"; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            // Bytes of 0x80 and above pass unescaped; byte 7 becomes "\x07".
            if (c < 0x20 || c == 0x7f) {
                // Four characters and the terminator.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

std::string encodeCommand(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty()) line += ' ';
        line += encodeToken(a);
    }
    return line;
}

std::vector<std::string> decodeCommand(const std::string& line) {
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t space = line.find(' ', pos);
        const size_t end = space == std::string::npos ? line.size() : space;
        // Consecutive, leading and trailing spaces give empty pieces, which are dropped; an empty
        // argument survives only as "\e".
        if (end > pos) tokens.push_back(decodeToken(line.substr(pos, end - pos)));
        pos = end + 1;
    }
    return tokens;
}

long parseNumber(const std::string& text) {
    size_t used = 0;
    long value = 0;
    try {
        // Base 0: "0x" prefixes hex and a leading 0 prefixes octal, so "010" is 8. Overflow throws
        // and is reported as not a number. For "12a", used is 2 of 3 characters, so it is
        // rejected.
        value = std::stol(text, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (text.empty() || used != text.size()) throw std::runtime_error("not a number: '" + text + "'");
    return value;
}

int parseInt(const std::string& text) {
    const long value = parseNumber(text);
    if (value < INT_MIN || value > INT_MAX) throw std::runtime_error("number out of range: '" + text + "'");
    return static_cast<int>(value);
}

std::string hexText(const uint8_t* bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // High nibble first: 0xa5 gives "a5".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::vector<uint8_t> parseHex(const std::string& text) {
    // Odd lengths are rejected first, so text[i + 1] is always in range; empty text gives no
    // bytes.
    if (text.size() % 2 != 0) throw std::runtime_error("odd hex length: '" + text + "'");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) throw std::runtime_error("not hex: '" + text + "'");
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

std::filesystem::path controlSocketPath() { return ulvo::plat::machineFolder() / "lab.sock"; }

}  // namespace lab
