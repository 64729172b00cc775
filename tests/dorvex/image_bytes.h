// Helpers of the library's tests: images filled with one byte, and the byte forms of the
// values the image holds.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "src/dorvex/config_image.h"

namespace dorvex_test {

using Bytes = std::vector<uint8_t>;

inline dorvex::Image filledImage(uint8_t value) {
    dorvex::Image image;
    image.fill(value);
    return image;
}

inline Bytes addr(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    Bytes out(4);
    std::memcpy(out.data(), &a, 4);
    return out;
}

inline Bytes le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

inline Bytes be32(uint32_t v) {
    return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

inline Bytes zeros(size_t n) { return Bytes(n, 0); }

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes at(const dorvex::Image& image, size_t offset, size_t n) {
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(offset),
                 image.begin() + static_cast<std::ptrdiff_t>(offset + n));
}

// Writes route entries 0, 1, ... (one per kind) to net/mask into the 50 bytes of a route
// table: destination low halves, high halves, mask low halves, high halves and kinds, five
// entries each.
inline void putRoutes(Bytes& table, const char* net, const char* mask, std::initializer_list<uint16_t> kinds) {
    const Bytes n = addr(net), m = addr(mask);
    size_t e = 0;
    for (uint16_t kind : kinds) {
        table[2 * e] = n[0], table[2 * e + 1] = n[1];
        table[10 + 2 * e] = n[2], table[10 + 2 * e + 1] = n[3];
        table[20 + 2 * e] = m[0], table[20 + 2 * e + 1] = m[1];
        table[30 + 2 * e] = m[2], table[30 + 2 * e + 1] = m[3];
        table[40 + 2 * e] = static_cast<uint8_t>(kind), table[40 + 2 * e + 1] = static_cast<uint8_t>(kind >> 8);
        ++e;
    }
}

inline void put(dorvex::Image& image, size_t offset, const Bytes& bytes) {
    std::memcpy(&image[offset], bytes.data(), bytes.size());
}

}  // namespace dorvex_test
