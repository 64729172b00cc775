// The factory defaults of each connection mode, field by field, as the mode table gives
// them (worked out by hand, not from the library's code): the library's mode defaults and
// the lab's factory-fresh access points are both held to it.
#pragma once

#include <vector>

#include "src/dorvex/dorvex.h"
#include "image_bytes.h"

namespace dorvex_test {

// A golden field: its bytes after the defaults, from the zero image and from the 0xFF one.
struct Golden {
    size_t offset;
    Bytes fromZero;
    Bytes fromOnes;
};

inline Golden same(size_t offset, const Bytes& bytes) { return {offset, bytes, bytes}; }
inline Golden word(size_t offset, uint16_t fromZero, uint16_t fromOnes) { return {offset, le16(fromZero), le16(fromOnes)}; }

inline Bytes routes(std::initializer_list<uint16_t> kinds) {
    Bytes table = zeros(50);
    putRoutes(table, "10.0.1.0", "255.255.255.0", kinds);
    return table;
}

// Every field the defaults write, as the mode table gives it; later entries override.
inline std::vector<Golden> goldenDefaults(int mode) {
    const Bytes placeholder = addr(DORVEX_PLACEHOLDER_WAN_ADDRESS), mask = addr("255.255.255.0");
    const Bytes lan = addr("10.0.1.1"), none = addr("0.0.0.0");
    std::vector<Golden> g = {
        same(1130, mode == 4 ? lan : placeholder), same(1140, mask), same(1136, none),
        same(3402, mode >= 1 && mode <= 5 ? none : placeholder), same(3406, mask),
        same(3410, mode == 3 || mode == 4 ? none : lan), same(3414, mask),
        same(3370, mode == 3 || mode == 4 ? none : lan), same(3374, mask),
        same(3314, mode == 3 ? none : addr("10.0.1.2")), same(3318, mode == 3 ? none : addr("10.0.1.17")),
        same(3334, be32(3600)), same(3322, zeros(12)), same(3338, zeros(32)),
        same(16042, zeros(1292)),
        same(1590, le16(mode == 1 ? 2 : mode == 2 || mode == 5 ? 1 : 0)),
        same(1592, mode == 1 ? routes({0, 1}) : mode == 2 || mode == 5 ? routes({1}) : zeros(50)),
        word(266, mode == 1 ? 0x0002 : 0x0000, mode == 1 ? 0xFFFF : 0xFFFD),
        word(262, mode == 5 ? 0x0400 : 0x0000, mode == 5 ? 0xFFFF : 0xFBFF),
        word(280, mode == 3 ? 0x0000 : 0x4000, mode == 3 ? 0x9FFF : 0xDFFF),
        word(282, 0x0000, 0x9FFF),
        word(360, 0x0000, 0xFFBF),
        word(378, 0x0E0C, 0xFF0C),
        same(1084, le16(mode == 1 ? 0x31 : mode == 5 ? 0x2031 : 0)),
        same(1120, le16(mode == 1 ? 3 : mode == 5 ? 1 : 0)),
        word(854, mode == 5 ? 0x0584 : 0x0000, mode == 5 ? 0xFD84 : 0xF800),
        same(838, le16(mode == 5 ? 0x4000 : 0)),
        same(822, le16(mode == 5 ? 0x1403 : 0)),
    };
    // Word 1096: bits 0, 9 and 15.
    switch (mode) {
    case 1: g.push_back(word(1096, 0x8201, 0xFFFF)); break;
    case 3: g.push_back(word(1096, 0x0001, 0x7DFF)); break;
    case 4: g.push_back(word(1096, 0x8001, 0xFDFF)); break;
    default: g.push_back(word(1096, 0x8200, 0xFFFE)); break;
    }
    // Byte 1098 bit 6.
    const bool dhcpClient = !(mode == 1 || mode == 4 || mode == 5);
    g.push_back({1098, {static_cast<uint8_t>(dhcpClient ? 0x40 : 0x00)}, {static_cast<uint8_t>(dhcpClient ? 0xFF : 0xBF)}});
    // Word 278: bits 13 and 14.
    switch (mode) {
    case 1:
    case 4: g.push_back(word(278, 0x4000, 0xDFFF)); break;
    case 5: g.push_back(word(278, 0x0000, 0x9FFF)); break;
    default: g.push_back(word(278, 0x2000, 0xBFFF)); break;
    }
    return g;
}

}  // namespace dorvex_test
