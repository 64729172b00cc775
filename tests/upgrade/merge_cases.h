// Configurations that exercise each step of the merge, each with what the merge must make
// of it, worked out by hand from the rules: the bytes that differ from the configuration
// as given once the image's header and option words are in, or the refusal. The merge's
// own tests run every case; the flow's tests run some of them end to end from the lab's
// access point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/dorvex/config_image.h"
#include "upgrade/firmware_image.h"
#include "upgrade/merge.h"

namespace fennick_test {

// Bytes written at an offset.
struct Poke {
    // Offset from the start of whatever vector apply receives. For configuration pokes that is the
    // configuration image. For image pokes it is the whole carried firmware, whose first
    // kImageSize bytes are its configuration area.
    size_t at;
    // Raw bytes are held in a std::string so that NULs and 0xFE bytes are kept as given. A
    // std::string("ab\0xyz", 6) keeps all six bytes, while a plain literal stops at its first NUL.
    std::string bytes;
};
using Pokes = std::vector<Poke>;

// The low byte goes first, then the high byte, the same order the image test uses to read the mode
// word. For example, W(1096, 0x8201) writes 0x01 at 1096 and 0x82 at 1097.
inline Poke W(size_t at, uint16_t value) {  // a little-endian word
    // The two bytes are built as chars, so values above 0x7F keep their bit pattern in the string.
    return {at, std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}};
}
// A single byte, used for byte-wide fields such as 1098 and the counted slots' length bytes at 182
// and 214.
inline Poke B(size_t at, uint8_t value) { return {at, std::string(1, static_cast<char>(value))}; }
// Writes only the text's bytes, with no terminating NUL, so any longer old text behind it stays.
// Cases pair it with a Z over the whole field when the old tail must go. Literals such as "a\xFE"
// "b" are split because 'b' is a hex digit and would otherwise be swallowed into the escape.
inline Poke T(size_t at, std::string text) { return {at, std::move(text)}; }
// Zeros over count bytes, used to empty a field before a shorter T, or to state that the merge
// cleared a range, as Z(884, 64) does for key slots 0 to 3.
inline Poke Z(size_t at, size_t count) { return {at, std::string(count, '\0')}; }

// Pokes are applied in list order, so a later poke overwrites an earlier one where they overlap.
// Z(150, 32) followed by T(150, ...) therefore leaves the text followed by zeros, while the
// reverse order would leave only zeros.
inline void apply(std::vector<uint8_t>& bytes, const Pokes& pokes) {
    // The offset is cast to a signed difference type for iterator arithmetic. The bytes are copied
    // as they lie in the string.
    for (const Poke& p : pokes) std::copy(p.bytes.begin(), p.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(p.at));
}

// One hand-worked merge. With every member left at its default, the case is the unchanged
// configuration merged from 3.80 to 3.83 outside the reset mode, with the result expected to be
// kMerged. Members must keep this order, because the cases use designated initializers, which C++
// requires in declaration order.
struct MergeCase {
    const char* name;
    // Applied after the setup password and system name that caseConfiguration writes, so a case
    // can overwrite either one, for example Z(150, 32) for an empty community.
    Pokes config{};  // the access point's configuration: the carried default with these
    // Applied to the whole firmware copy. Because the configuration area starts at byte 0, offsets
    // below kImageSize change the image's own configuration and header.
    Pokes image{};   // the carried image's configuration area with these
    // Applied after bytes 0 to 85 have been copied from the case's image. An empty list therefore
    // means the merge changes nothing but the header and option words.
    Pokes merged{};  // beyond the configuration given with the image's bytes 0 to 85
    // kRefused and kFailed are the two outcomes other than a merge that the cases expect.
    fennick::MergeResult result = fennick::MergeResult::kMerged;
    // Version numbers are compared as doubles. The migration cases use 3.6 against 3.7 to sit on
    // either side of the 3.7 threshold named in their comment.
    double from = 3.80;  // the access point's version
    // A case lowers this to 3.69 to show that an image below 3.7 migrates nothing, and sets it to
    // 3.7 to show that an image at exactly 3.7 does.
    double to = 3.83;    // the image's
    // When set, caseMerged also writes the identity fields that the reset mode takes from the ID
    // and the model.
    bool resetMode = false;
};

// The six characters are used two ways. They follow "TVRA-M470 " in the system name. In the reset
// mode they are also split as "3a", "0b" and "07", and their last five, "a0b07", become key slot
// 0.
inline constexpr char kCaseId[] = "3a0b07";
// Written into the community slot at 150, which holds up to 32 bytes. Its seven characters fit, so
// the cases that leave the community alone keep it unchanged.
inline constexpr char kCaseCommunity[] = "secret1";
// The text the cases expect in the community slot when the access point's community is empty or
// holds a 0xFE byte.
inline constexpr char kCaseTypedPassword[] = "typed-pw";

// The access point's configuration before a case's changes: the carried default with a
// setup password and a system name of its own.
inline std::vector<uint8_t> caseConfiguration(const MergeCase& c) {
    // The configuration is taken as the first kImageSize bytes of the carried firmware, which the
    // image test checks to have a valid header signature and checksum.
    const std::span<const uint8_t> carried = fennick::carriedFirmware();
    std::vector<uint8_t> config(carried.begin(), carried.begin() + dorvex::kImageSize);
    // Both fields are zeroed across their full width before the text goes in, so nothing from the
    // carried default remains behind "secret1" (32 bytes at 150) or "TVRA-M470 3a0b07" (64 bytes
    // at 1228).
    apply(config, {Z(150, 32), T(150, kCaseCommunity), Z(1228, 64), T(1228, std::string("TVRA-M470 ") + kCaseId)});
    // The case's own pokes come after the fixed identity, so they win wherever the two overlap.
    apply(config, c.config);
    // The checksum is stored only after the last poke, so it is computed over every edited byte.
    // An edit made after this call would leave the stored checksum not matching the bytes.
    dorvex::storeImageChecksum(std::span<uint8_t, dorvex::kImageSize>(config.data(), dorvex::kImageSize));
    // Returned by value; each call builds a fresh copy from the carried firmware.
    return config;
}

// The image a case feeds the merge: the carried firmware with the case's image pokes applied.
inline std::vector<uint8_t> caseFirmware(const MergeCase& c) {
    const std::span<const uint8_t> carried = fennick::carriedFirmware();
    // The whole firmware is copied, not just its configuration area, so image pokes may reach any
    // offset inside it.
    std::vector<uint8_t> firmware(carried.begin(), carried.end());
    // No checksum is stored here, so the image's configuration area keeps whatever checksum bytes
    // the carried firmware holds.
    apply(firmware, c.image);
    return firmware;
}

// The merged configuration a case expects.
inline std::vector<uint8_t> caseMerged(const MergeCase& c) {
    // The expectation starts from the case's configuration, so the setup password, system name and
    // config pokes are already in it.
    std::vector<uint8_t> merged = caseConfiguration(c);
    // The case's image is rebuilt here, so image pokes to the header or option words reach the
    // expected bytes.
    const std::vector<uint8_t> firmware = caseFirmware(c);
    // Bytes 0 to 85 hold the header and the option words 74 to 82, and they always come from the
    // image. This is why cases such as "1096 bit 1 with 76 bit 12 stays" set the same option word
    // in both config and image: otherwise the copy would replace the config's value and the
    // expectation would differ.
    std::copy_n(firmware.begin(), 86, merged.begin());
    // Applied after the header copy, so a case can state a different value even inside bytes 0 to
    // 85.
    apply(merged, c.merged);
    if (c.resetMode) {
        // The network name is the ID, two characters in each of the first three pieces of
        // its column; the key is its last five characters; the system name the model's.
        apply(merged, {T(456, "3a"), T(472, "0b"), T(488, "07"), W(884, 5), T(886, "a0b07"), Z(1228, 64),
                       T(1228, std::string("TVRA-M470 ") + kCaseId)});
    }
    // The checksum is stored last, after the reset identity, so it covers those bytes as well.
    dorvex::storeImageChecksum(std::span<uint8_t, dorvex::kImageSize>(merged.data(), dorvex::kImageSize));
    // The caller compares this with what the merge produced for the same configuration and image.
    return merged;
}

using fennick::MergeResult;

// Offsets: option words 74 to 82; service words 1096 and 1098; row r of interface i at
// 246 + 16r + 2i (types in row 0, encryption in row 6 bit 3, the wireless word in row 7,
// the key-slot names in rows 29 to 32); key slot k at 884 + 16k. The carried image: word
// 74 0x1202 (three interfaces: Ethernet 1, 802.11 12, modem 2), word 76 0, word 78 0x0005,
// word 80 0x0010, word 82 0; word 1096 0x8201; its 802.11 interface names slots 0 to 3.
inline const Poke kKey0[] = {W(884, 5), T(886, "k3y42")};
// Key slot 4 lies at 884 + 16·4 = 948: a length word of 5 at 948, then its five bytes at 950. Like
// kKey0, it is exactly two pokes.
inline const Poke kKey4[] = {W(948, 5), T(950, "s4key")};
// Appends each group's first two pokes after the given ones, so every group passed here must hold
// at least two. For example, with({W(344, 0x0008)}, {kKey0}) gives three pokes: encryption on in
// row 6 of interface 1 (246 + 16·6 + 2·1 = 344, bit 3), then key slot 0.
inline Pokes with(Pokes pokes, std::initializer_list<const Poke*> groups) {
    // Groups are read through raw pointers, so only their first two elements are taken.
    for (const Poke* g : groups) pokes.insert(pokes.end(), g, g + 2);
    return pokes;
}
// Clears rows 29 to 32 of interface 1 (712 = 246 + 16·29 + 2), which name its key slots. This
// leaves the carried 802.11 interface naming no slot. The repair cases then expect 0x01, 0x11,
// 0x21, 0x31 for slots 0 to 3, or 0x41 to 0x71 for slots 4 to 7.
inline const Pokes kNoSlots = {W(712, 0), W(728, 0), W(744, 0), W(760, 0)};
// Concatenates two lists with b last, so b's pokes override a's where they overlap. This is how
// kNoSlots is laid over pokes built with with().
inline Pokes plus(Pokes a, const Pokes& b) {
    // a is taken by value, so the caller's list is left unchanged.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Built once on the first call, as a function-local static, and returned by reference. The merge's
// tests and the flow's tests therefore read the same cases.
inline const std::vector<MergeCase>& mergeCases() {
    // Cases are grouped in the merge's order of steps: header, migration, password slots, option
    // pruning, interface repair, routing checks, compatibility, interface preparation, pruning
    // passes and the reset identity. Each group begins with its own comment.
    static const std::vector<MergeCase> cases = {
        // The header.
        {.name = "header byte 5 differs", .config = {B(5, 0x01)}, .result = MergeResult::kRefused},
        {.name = "makers text at byte 6 differs", .config = {B(6, '?')}, .result = MergeResult::kRefused},
        {.name = "makers text at byte 73 differs", .config = {B(73, '?')}, .result = MergeResult::kRefused},
        {.name = "bytes 26 to 29 are not checked and become the images", .config = {B(27, 0x55)}, .merged = {B(27, 0)}},

        // Migration from below 3.7: word 1122 1 to 0, byte 1098 bit 6 by mode, word 282 bit 13.
        {.name = "from 3.6 a cable router with a static address loses DHCP client",
         .config = {W(1096, 0x8200), B(1098, 0x40), W(1122, 1), W(282, 0x2000)},
         .merged = {B(1098, 0), W(1122, 0), W(282, 0)}, .from = 3.6},
        {.name = "from 3.6 a cable router with a DHCP address keeps it",
         .config = {W(1096, 0x8200), B(1098, 0x40), W(1122, 1), W(282, 0x2000), W(278, 0x2000)},
         .merged = {W(1122, 0), W(282, 0)}, .from = 3.6},
        {.name = "from 3.6 a bridge with a DHCP address keeps it",
         .config = {W(1096, 0x0201), B(1098, 0x40), W(278, 0x2000)}, .from = 3.6},
        {.name = "from 3.6 a bridge with a static address loses it",
         .config = {W(1096, 0x0201), B(1098, 0x40)}, .merged = {B(1098, 0)}, .from = 3.6},
        {.name = "from 3.6 local only loses it whatever its address",
         .config = {B(1098, 0x40), W(278, 0x2000)}, .merged = {B(1098, 0)}, .from = 3.6},
        {.name = "from 3.6 phone loses it whatever its address",
         .config = {W(266, 0x0002), W(1096, 0x0200), B(1098, 0x40), W(278, 0x2000)}, .merged = {B(1098, 0)},
         .from = 3.6},
        {.name = "from 3.6 a mode word 2 stays", .config = {W(1122, 2), W(278, 0x2000), W(282, 0x2001), W(1096, 0x8200)},
         .merged = {W(282, 0x0001)}, .from = 3.6},
        {.name = "from 3.7 nothing migrates", .config = {W(1096, 0x8200), B(1098, 0x40), W(1122, 1), W(282, 0x2000)},
         .from = 3.7},
        {.name = "to an image below 3.7 nothing migrates",
         .config = {W(1096, 0x8200), B(1098, 0x40), W(1122, 1), W(282, 0x2000)}, .from = 3.6, .to = 3.69},
        {.name = "to an image of 3.7 it migrates", .config = {W(1096, 0x8200), B(1098, 0x40), W(1122, 1), W(282, 0x2000)},
         .merged = {B(1098, 0), W(1122, 0), W(282, 0)}, .from = 3.6, .to = 3.7},

        // Password slots: texts at 86, 118, 150 (the community), counted slots at 182, 214.
        {.name = "an empty community takes the typed password", .config = {Z(150, 32)},
         .merged = {T(150, kCaseTypedPassword)}},
        {.name = "a community of 32 characters is cut to 31", .config = {T(150, std::string(32, 'p'))},
         .merged = {B(181, 0)}},
        {.name = "bytes after a texts end are cleared", .config = {T(86, std::string("ab\0xyz", 6))}, .merged = {Z(89, 3)}},
        {.name = "an empty text slot takes the images", .image = {T(86, "imgpw")}, .merged = {T(86, "imgpw")}},
        {.name = "a text with a no password byte takes the images", .config = {T(118, "a\xFE" "b")},
         .image = {T(118, "imgpw")}, .merged = {Z(118, 3), T(118, "imgpw")}},
        {.name = "a text with a no password byte after a byte 1 takes the images", .config = {T(86, "a\x01\xFE" "b")},
         .image = {T(86, "imgpw")}, .merged = {T(86, "imgpw")}},
        {.name = "a text starting with a no password byte takes the images", .config = {T(86, "\xFE" "ab")},
         .image = {T(86, "imgpw")}, .merged = {T(86, "imgpw")}},
        {.name = "a community with a no password byte takes the typed password", .config = {T(150, "se\xFE" "ret")},
         .merged = {Z(150, 32), T(150, kCaseTypedPassword)}},
        {.name = "the counted slot at 182 keeps its length in bytes", .config = {B(182, 3), T(183, "abcZZ")},
         .merged = {Z(186, 2)}},
        {.name = "a counted slot at 182 longer than 31 is empty", .config = {B(182, 40), T(183, "xyz")},
         .image = {B(182, 4), T(183, "imgk")}, .merged = {Z(182, 32), B(182, 4), T(183, "imgk")}},
        {.name = "the counted slot at 214 is not cut", .config = {B(214, 2), T(215, "hiZZ")}},
        {.name = "a no password byte within a counted length makes it empty", .config = {B(214, 3), T(215, "a\xFE" "c")},
         .image = {B(214, 3), T(215, "img")}, .merged = {T(215, "img")}},
        {.name = "a no password byte first in a counted slot makes it empty", .config = {B(214, 3), T(215, "\xFE" "bc")},
         .image = {B(214, 3), T(215, "img")}, .merged = {T(215, "img")}},
        {.name = "a no password byte in the last byte of a counted slot longer than its room makes it empty",
         .config = {B(214, 40), T(215, "abc"), B(245, 0xFE)}, .image = {B(214, 3), T(215, "img")},
         .merged = {B(214, 3), T(215, "img"), B(245, 0)}},
        {.name = "a no password byte at a counted slots last byte does not", .config = {B(214, 3), T(215, "ab\xFE")}},
        {.name = "a no password length byte makes a counted slot empty", .config = {B(214, 0xFE), T(215, "zz")},
         .image = {B(214, 2), T(215, "im")}, .merged = {B(214, 2), T(215, "im")}},

        // Option pruning by the access point's own option words.
        {.name = "1096 bit 1 without 76 bit 12 is pruned", .config = {W(1096, 0x8203)}, .merged = {W(1096, 0x8201)}},
        {.name = "1096 bit 1 with 76 bit 12 stays", .config = {W(76, 0x1000), W(1096, 0x8203)}, .image = {W(76, 0x1000)}},
        {.name = "1096 bit 2 without 76 bit 14 is pruned before the route check", .config = {W(1096, 0x8205)},
         .merged = {W(1096, 0x8201)}},
        {.name = "1096 bit 2 with 76 bit 14 stays", .config = {W(76, 0x4000), W(1096, 0x8205), W(2384, 1)},
         .image = {W(76, 0x4000)}},
        {.name = "1096 bit 3 with 78 bit 0 stays", .config = {W(1096, 0x8209)}},
        {.name = "1096 bit 3 without any encryption option is pruned", .config = {W(78, 0x0004), W(1096, 0x8209)},
         .image = {W(78, 0x0004)}, .merged = {W(1096, 0x8201)}},
        {.name = "1096 bit 3 with 76 bit 10 stays", .config = {W(76, 0x0400), W(78, 0x0004), W(1096, 0x8209)},
         .image = {W(76, 0x0400), W(78, 0x0004)}},
        {.name = "1096 bit 3 with 78 bit 8 stays", .config = {W(78, 0x0104), W(1096, 0x8209)}, .image = {W(78, 0x0104)}},
        {.name = "1096 bit 3 with 78 bit 9 stays", .config = {W(78, 0x0204), W(1096, 0x8209)}, .image = {W(78, 0x0204)}},
        {.name = "1096 bit 3 with 78 bit 10 stays", .config = {W(78, 0x0404), W(1096, 0x8209)}, .image = {W(78, 0x0404)}},
        {.name = "1096 bit 4 without 76 bit 15 is pruned", .config = {W(1096, 0x8211)}, .merged = {W(1096, 0x8201)}},
        {.name = "1096 bit 4 with 76 bit 15 stays", .config = {W(76, 0x8000), W(1096, 0x8211)}, .image = {W(76, 0x8000)}},
        {.name = "1096 bit 5 without 76 bit 2 is pruned", .config = {W(1096, 0x8221)}, .merged = {W(1096, 0x8201)}},
        {.name = "1096 bit 5 with 76 bit 2 stays", .config = {W(76, 0x0004), W(1096, 0x8221)}, .image = {W(76, 0x0004)}},
        {.name = "1096 bit 7 with 78 bit 2 stays", .config = {W(1096, 0x8281)}},
        {.name = "1096 bit 7 without 78 bit 2 is pruned", .config = {W(78, 0x0001), W(1096, 0x8281)},
         .image = {W(78, 0x0001)}, .merged = {W(1096, 0x8201)}},
        {.name = "1096 bit 8 without 78 bit 1 is pruned", .config = {W(1096, 0x8301)}, .merged = {W(1096, 0x8201)}},
        {.name = "1096 bit 8 with 78 bit 1 stays", .config = {W(78, 0x0007), W(1096, 0x8301)}, .image = {W(78, 0x0007)}},
        {.name = "1096 bits 9 to 12 with 80 bit 4 stay", .config = {W(1096, 0x9E01)}},
        {.name = "1096 bits 9 to 12 without 80 bit 4 are pruned", .config = {W(80, 0), W(1096, 0x9E01)},
         .image = {W(80, 0)}, .merged = {W(1096, 0x8001)}},
        {.name = "1096 bit 13 without 76 bit 5 is pruned", .config = {W(1096, 0xA201)}, .merged = {W(1096, 0x8201)}},
        {.name = "1096 bit 13 with 76 bit 5 stays",
         .config = {W(76, 0x0020), W(1096, 0xA201), B(1506, 1), B(1508, 1), B(1510, 1)}, .image = {W(76, 0x0020)}},
        {.name = "1096 bit 14 without 78 bit 7 is pruned", .config = {W(1096, 0xC201)}, .merged = {W(1096, 0x8201)}},
        {.name = "1096 bit 14 with 78 bit 7 stays", .config = {W(78, 0x0085), W(1096, 0xC201)}, .image = {W(78, 0x0085)}},
        {.name = "1098 bit 0 without 80 bit 8 is pruned", .config = {B(1098, 0x01)}, .merged = {B(1098, 0)}},
        {.name = "1098 bit 0 with 80 bit 8 stays", .config = {W(80, 0x0110), B(1098, 0x01)}, .image = {W(80, 0x0110)}},
        {.name = "1098 bit 1 without 80 bit 9 is pruned", .config = {B(1098, 0x02)}, .merged = {B(1098, 0)}},
        {.name = "1098 bit 1 with 80 bit 9 stays", .config = {W(80, 0x0210), B(1098, 0x02)}, .image = {W(80, 0x0210)}},
        {.name = "1098 bit 3 without 80 bit 11 is pruned", .config = {B(1098, 0x08)}, .merged = {B(1098, 0)}},
        {.name = "1098 bit 3 with 80 bit 11 stays", .config = {W(80, 0x0810), B(1098, 0x08)}, .image = {W(80, 0x0810)}},
        {.name = "1098 bit 4 without 80 bit 10 is pruned", .config = {B(1098, 0x10)}, .merged = {B(1098, 0)}},
        {.name = "1098 bit 4 with 80 bit 10 stays", .config = {W(80, 0x0410), B(1098, 0x10)}, .image = {W(80, 0x0410)}},
        {.name = "service bits the table does not name stay", .config = {W(1096, 0x8241), B(1098, 0xA4)}},
        {.name = "an 802.11 row 7 word loses bit 13 without bit 12", .config = {W(360, 0x2001)}, .merged = {W(360, 0x0001)}},
        {.name = "an 802.11 row 7 word with bits 13 and 12 stays", .config = {W(360, 0x3000)}},
        {.name = "an 802.11 row 7 word with 78 bit 6 stays", .config = {W(78, 0x0045), W(360, 0x2000)},
         .image = {W(78, 0x0045)}},
        {.name = "another interfaces row 7 word stays", .config = {W(358, 0x2000)}},

        // Interface repair: 802.11 interfaces without key slots.
        {.name = "one 802.11 interface without slots gets slots 0 to 3",
         .config = plus(with({W(344, 0x0008)}, {kKey0, kKey4}), kNoSlots),
         .merged = {W(712, 0x01), W(728, 0x11), W(744, 0x21), W(760, 0x31), Z(884, 64), W(344, 0)}},
        {.name = "two without slots get slots 0 to 3 and 4 to 7",
         .config = plus(with({W(246, 12), W(342, 0x0008), W(344, 0x0008)}, {kKey0, kKey4}), kNoSlots),
         .merged = {W(710, 0x01), W(726, 0x11), W(742, 0x21), W(758, 0x31), W(712, 0x41), W(728, 0x51), W(744, 0x61),
                    W(760, 0x71), Z(884, 128), W(342, 0), W(344, 0)}},
        {.name = "beside one with slot 1 the other gets slots 4 to 7",
         .config = with({W(246, 12), W(342, 0x0008)}, {kKey0, kKey4}),
         .merged = {W(710, 0x41), W(726, 0x51), W(742, 0x61), W(758, 0x71), Z(948, 64), W(342, 0)}},
        {.name = "beside one with slot 0x41 the other gets slots 0 to 3",
         .config = with({W(246, 12), W(712, 0x41), W(342, 0x0008)}, {kKey0, kKey4}),
         .merged = {W(710, 0x01), W(726, 0x11), W(742, 0x21), W(758, 0x31), Z(884, 64), W(342, 0)}},
        {.name = "beside two with slots a third is not repaired and its encryption fails",
         .config = with({W(246, 12), W(710, 0x41), W(250, 12), W(346, 0x0008)}, {kKey0, kKey4}),
         .result = MergeResult::kFailed},
        {.name = "an 802.11 interface beyond the option count is not repaired but cut",
         .config = with({W(252, 12)}, {kKey0, kKey4}), .merged = {W(252, 0)}},
        {.name = "the reset mode repairs nothing", .config = kNoSlots, .resetMode = true},

        // The IP routing and IPX checks.
        {.name = "IP routing without a route is refused", .config = {W(76, 0x4000), W(1096, 0x8205)},
         .image = {W(76, 0x4000)}, .result = MergeResult::kRefused},
        {.name = "IPX with each configured interfaces low bits merges",
         .config = {W(76, 0x0020), W(1096, 0xA201), B(1506, 0x01), B(1508, 0x0F), B(1510, 0x31)},
         .image = {W(76, 0x0020)}},
        {.name = "IPX with a configured interfaces low bits 0 is refused",
         .config = {W(76, 0x0020), W(1096, 0xA201), B(1506, 0x01), B(1508, 0x0F), B(1510, 0x30)},
         .image = {W(76, 0x0020)}, .result = MergeResult::kRefused},
        {.name = "the reset mode checks the route too", .config = {W(76, 0x4000), W(1096, 0x8205)},
         .image = {W(76, 0x4000)}, .result = MergeResult::kRefused, .resetMode = true},

        // Option compatibility with the image.
        {.name = "image word 80 low bits above the configurations high bits are refused", .image = {W(80, 0x0011)},
         .result = MergeResult::kRefused},
        {.name = "image word 80 low bits within the configurations high bits merge", .config = {W(80, 0x1010)},
         .image = {W(80, 0x0011)}},
        {.name = "an interface kind only the image has is refused", .image = {W(74, 0x3202)},
         .result = MergeResult::kRefused},
        {.name = "an option only the configuration has is refused", .config = {W(78, 0x0015)},
         .result = MergeResult::kRefused},
        {.name = "another interface count is refused", .image = {B(74, 0x03)}, .result = MergeResult::kRefused},
        {.name = "word 82 bits 8 to 11 that differ are refused", .image = {W(82, 0x0100)},
         .result = MergeResult::kRefused},
        {.name = "word 82 bits outside 8 to 11 may differ", .image = {W(82, 0x0002)}},

        {.name = "an image whose header is not the firmwares fails the merge", .image = {B(5, 0x01)},
         .result = MergeResult::kFailed},

        // Interface preparation and the modem and type merges.
        {.name = "a modems row 22 entry is cleared and others kept", .config = {W(600, 7), W(602, 7)},
         .merged = {W(602, 0)}},
        {.name = "an interface only the image has comes with its rows",
         .config = {W(250, 0), W(266, 0x0040), W(282, 0x2000), W(298, 0x1234), W(314, 0x0055), W(330, 0x0077),
                    W(842, 0x0099), W(858, 0x0066)},
         .image = {W(298, 0x0A0A), W(842, 0x0B0B)},
         .merged = {W(250, 2), W(266, 0), W(298, 0x0A0A), W(314, 0), W(842, 0x0B0B)}},
        {.name = "with word 82 bit 0 a modems row 6 bits 14 12 9 lose 14", .config = {W(346, 0x5200)},
         .image = {W(82, 0x0001)}, .merged = {W(346, 0x1200)}},
        {.name = "with word 82 bit 0 a modems row 6 without bit 12 stays", .config = {W(346, 0x4200)},
         .image = {W(82, 0x0001)}},
        {.name = "without word 82 bit 0 a modems row 6 stays", .config = {W(346, 0x5200)}},
        {.name = "a modem without a dial entry takes the images rows 8 to 11",
         .image = {W(394, 5), W(410, 3), W(426, 9)}, .merged = {W(394, 5), W(410, 3), W(426, 9)}},
        {.name = "a modem with a dial entry keeps its rows 8 to 11", .config = {W(378, 1), W(394, 2)},
         .image = {W(394, 5), W(410, 3), W(426, 9)}},

        // Pruning passes on the image's option words.
        {.name = "rule 1 an Ethernet port without 74 bits 12 and 13 fails", .config = {W(74, 0x0202)},
         .image = {W(74, 0x0202)}, .result = MergeResult::kFailed},
        {.name = "rule 1 an Ethernet port with 74 bit 13 merges", .config = {W(74, 0x2202)}, .image = {W(74, 0x2202)}},
        {.name = "rule 1 a modem without 74 bit 9 fails", .config = {W(74, 0x1002)}, .image = {W(74, 0x1002)},
         .result = MergeResult::kFailed},
        {.name = "rule 1 type 3 without 74 bit 11 fails", .config = {W(250, 3)}, .result = MergeResult::kFailed},
        {.name = "rule 1 type 3 with 74 bit 11 merges", .config = {W(74, 0x1A02), W(250, 3)}, .image = {W(74, 0x1A02)}},
        {.name = "rule 1 type 4 without 74 bit 10 fails", .config = {W(250, 4)}, .result = MergeResult::kFailed},
        {.name = "rule 1 type 4 with 74 bit 10 merges", .config = {W(74, 0x1602), W(250, 4)}, .image = {W(74, 0x1602)}},
        {.name = "rule 1 a kind beyond the count fails before the count cuts it", .config = {W(252, 3)},
         .result = MergeResult::kFailed},
        {.name = "rule 2 encryption on with slot 0 holding a key merges", .config = with({W(344, 0x0008)}, {kKey0})},
        {.name = "rule 2 encryption on in the first place naming an empty slot fails",
         .config = with({W(246, 12), W(710, 0x41), W(342, 0x0008)}, {kKey0}), .result = MergeResult::kFailed},
        {.name = "rule 2 encryption on with an empty slot fails", .config = {W(344, 0x0008)},
         .result = MergeResult::kFailed},
        {.name = "rule 2 encryption on naming an empty slot 4 fails", .config = with({W(344, 0x0008), W(712, 0x41)}, {kKey0}),
         .result = MergeResult::kFailed},
        {.name = "rule 2 encryption on naming slot 4 with a key merges",
         .config = with({W(344, 0x0008), W(712, 0x41)}, {kKey4})},
        {.name = "rule 2 in the reset mode encryption without a slot fails", .config = {W(344, 0x0008), W(712, 0)},
         .result = MergeResult::kFailed, .resetMode = true},
        {.name = "rule 3 eight interfaces the count allows are kept with their own rows",
         .config = {W(74, 0x1207), W(252, 1), W(254, 1), W(256, 1), W(258, 1), W(260, 1), W(262, 3)},
         .image = {W(74, 0x1207), W(262, 5)}},
        {.name = "rule 3 a fourth interface is cut", .config = {W(252, 1)}, .merged = {W(252, 0)}},
        {.name = "rule 3 a fourth to sixth are cut", .config = {W(252, 1), W(254, 1), W(256, 12)},
         .merged = {W(252, 0), W(254, 0), W(256, 0)}},
        {.name = "rule 4 entries 2 within the tables count become 1",
         .config = {W(2302, 3), W(2344, 2), W(2346, 5), W(2348, 2), W(2350, 2)}, .merged = {W(2344, 1), W(2348, 1)}},
        // Words the rules clear hold both bytes set, so that a neighbouring word cleared instead shows.
        {.name = "rule 4 word 1734 is cleared", .config = {W(1734, 0x0309)}, .merged = {W(1734, 0)}},
        {.name = "rule 4 with 76 bit 15 nothing changes", .config = {W(76, 0x8000), W(2302, 3), W(2344, 2), W(1734, 9)},
         .image = {W(76, 0x8000)}},
        {.name = "rule 5 a route without IP routing is cleared and the passes end", .config = {W(2384, 4), W(1094, 3)},
         .merged = {W(2384, 0)}},
        {.name = "rule 5 after rule 4 has changed", .config = {W(2384, 4), W(1734, 9), W(1094, 3)},
         .merged = {W(2384, 0), W(1734, 0)}},
        {.name = "rule 5 with 76 bit 14 the route stays", .config = {W(76, 0x4000), W(2384, 4)}, .image = {W(76, 0x4000)}},
        {.name = "rule 6 without encryption word 1128 is cleared", .config = {W(78, 0x0004), W(1128, 0x0307)},
         .image = {W(78, 0x0004)}, .merged = {W(1128, 0)}},
        {.name = "rule 6 with 80 bit 8 the tables bit 0 is cleared within its count",
         .config = {W(78, 0x0004), W(80, 0x0110), W(3976, 2), W(4618, 3), W(4620, 1), W(4622, 1)},
         .image = {W(78, 0x0004), W(80, 0x0110)}, .merged = {W(4618, 2), W(4620, 0)}},
        {.name = "rule 6 with 80 bit 9 the same", .config = {W(78, 0x0004), W(80, 0x0210), W(3976, 1), W(4618, 1)},
         .image = {W(78, 0x0004), W(80, 0x0210)}, .merged = {W(4618, 0)}},
        {.name = "rule 6 with 80 bit 11 the same", .config = {W(78, 0x0004), W(80, 0x0810), W(3976, 1), W(4618, 1)},
         .image = {W(78, 0x0004), W(80, 0x0810)}, .merged = {W(4618, 0)}},
        {.name = "rule 6 with 80 bit 10 alone the table stays",
         .config = {W(78, 0x0004), W(80, 0x0410), W(3976, 1), W(4618, 1)}, .image = {W(78, 0x0004), W(80, 0x0410)}},
        {.name = "rule 6 with 78 bit 8 word 1128 stays", .config = {W(78, 0x0104), W(1128, 7)}, .image = {W(78, 0x0104)}},
        {.name = "rule 6 with 76 bit 10 word 1128 stays", .config = {W(76, 0x0400), W(78, 0x0004), W(1128, 7)},
         .image = {W(76, 0x0400), W(78, 0x0004)}},
        {.name = "rule 7 word 1094 is cleared", .config = {W(1094, 3)}, .merged = {W(1094, 0)}},
        {.name = "rule 7 with 76 bit 6 word 1094 stays", .config = {W(76, 0x0040), W(1094, 3)}, .image = {W(76, 0x0040)}},
        {.name = "rule 8 a modems row 6 bit 6 fails", .config = {W(346, 0x0040)}, .result = MergeResult::kFailed},
        {.name = "rule 8 a modems row 6 bit 7 fails", .config = {W(346, 0x0080)}, .result = MergeResult::kFailed},
        {.name = "rule 8 with 76 bit 4 a modems row 6 bits stay", .config = {W(76, 0x0010), W(346, 0x00C0)},
         .image = {W(76, 0x0010)}},
        {.name = "rule 8 a modem in the first place fails too", .config = {W(246, 2), W(250, 1), W(342, 0x0040)},
         .result = MergeResult::kFailed},
        {.name = "rule 8 another interfaces row 6 bit 6 stays", .config = {W(344, 0x0040)}},
        {.name = "rule 9 an 802.11 interface from the image loses row 7 bit 13", .config = {W(248, 0), W(250, 0)},
         .image = {W(360, 0x2001)}, .merged = {W(248, 12), W(250, 2), W(360, 0x0001)}},

        // The reset mode's identity.
        {.name = "the reset mode gives the image the access points identity", .resetMode = true},
    };
    // The reference stays valid for the whole program, since the vector is static.
    return cases;
}

}  // namespace fennick_test
