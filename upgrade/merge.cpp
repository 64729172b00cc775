/*
 * Checks a configuration read from an access point against the carried image and merges the two
 * into the image's configuration area. checkAndMerge migrates when the version crosses 3.7,
 * normalises the password slots, prunes unoffered service bits, repairs key slots, and runs the
 * checks and the option comparison. It then prepares a copy of the image's area, and merge takes
 * the image's header and options, fills empty password slots, takes the image's interface rows,
 * and repeats pruningPass until it ends or fails. The result is written into the firmware only on
 * success; config itself is changed in place in every case.
 */
#include "upgrade/merge.h"

#include <algorithm>
#include <cstring>

#include "upgrade/versions.h"

namespace fennick {
namespace {

namespace img = dorvex::img;
using dorvex::getWord;
using dorvex::putWord;
using Bytes = std::span<uint8_t>;
using ConstBytes = std::span<const uint8_t>;

// The interface columns any scan looks at, whatever the option count says.
constexpr size_t kMaxInterfaces = 8;
constexpr uint16_t kType80211 = 12, kTypeModem = 2;
// Migration runs only when the access point is below 3.7 and the image is 3.7 or newer.
constexpr double kMigrationVersion = 3.7;
constexpr size_t kCommunityLimit = 255;

// Offsets of this step's words and tables.
constexpr size_t kOptions74 = 74, kOptions76 = 76, kOptions78 = 78, kOptions80 = 80, kOptions82 = 82;
constexpr size_t kServiceFlags = 1096, kServiceFlags2 = 1098;
constexpr size_t kCopiedWords = 1046, kCopiedWordsEnd = 1054;
constexpr size_t kWord1094 = 1094, kWord1128 = 1128, kWord1734 = 1734, kRouteCount = 2384;
constexpr size_t kIpxWords = 1506;
constexpr size_t kTable2344 = 2344, kTable2344Count = 2302;
constexpr size_t kTable4618 = 4618, kTable4618Count = 3976;
constexpr size_t kRowTypes = 0, kRowFlags = 1, kRowAddressMode = 2, kRowEncryption = 6, kRowWireless = 7;
constexpr size_t kRowModemDial = 8, kRowPerInterface = 22, kRowKeySlots = 29;
constexpr size_t kSysNameText = 64;

// Offset of entry r for interface i in the interface table.
size_t row(size_t r, size_t i) { return img::rowWord(r, i); }
bool bitOf(ConstBytes b, size_t word, int bit) { return (getWord(b, word) >> bit) & 1u; }
void clearBit(Bytes b, size_t word, int bit) { putWord(b, word, static_cast<uint16_t>(getWord(b, word) & ~(1u << bit))); }
uint16_t type(ConstBytes b, size_t i) { return getWord(b, row(kRowTypes, i)); }

// The low six bits of byte 74 plus one; 0x02 there gives 3 interfaces.
size_t optionCount(ConstBytes b) { return (b[kOptions74] & 0x3F) + 1u; }

// The interfaces before the first type 0 (at most limit).
size_t usedInterfaces(ConstBytes b, size_t limit = kMaxInterfaces) {
    // Counts leading non-zero types; for example, types 1, 12, 2, 0 give 3.
    size_t n = 0;
    while (n < std::min(limit, kMaxInterfaces) && type(b, n) != 0) ++n;
    return n;
}
// The used interfaces, counted no further than the option count.
size_t configuredInterfaces(ConstBytes b) { return usedInterfaces(b, optionCount(b)); }

// ---- Password slots ----

bool textSlotEmpty(ConstBytes b, size_t slot) {
    // Empty when the first byte is 0, or when the no-password byte appears among the first 31
    // bytes before a NUL.
    if (b[slot] == 0) return true;
    for (size_t k = 0; k < img::kPasswordSlotSize - 1 && b[slot + k] != 0; ++k) {
        if (b[slot + k] == kNoPasswordByte) return true;
    }
    return false;
}

bool countedSlotEmpty(ConstBytes b, size_t slot) {
    // The first byte is the length. Length 0 or the marker byte means empty, as does the marker
    // among the data bytes scanned, which stop after length − 1 bytes and within the slot.
    const size_t length = b[slot];
    if (length == 0 || length == kNoPasswordByte) return true;
    for (size_t k = 0; k + 1 < length && k < img::kPasswordSlotSize - 1; ++k) {
        if (b[slot + 1 + k] == kNoPasswordByte) return true;
    }
    return false;
}

void markNoPassword(Bytes b, size_t slot, bool counted) {
    // Zeroes the whole slot, then writes kNoPasswordLength marker bytes, after a length byte when
    // the slot is counted.
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(slot), img::kPasswordSlotSize, uint8_t{0});
    if (counted) b[slot] = kNoPasswordLength;
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(slot + (counted ? 1 : 0)), kNoPasswordLength, kNoPasswordByte);
}

// Texts cut to 31 characters, the counted slot to its length, empty slots marked.
void preparePasswordSlots(Bytes b) {
    // Every byte past the first NUL, or past 31 characters, is zeroed, so byte 31 is always NUL;
    // an empty text is marked.
    for (size_t slot : kTextSlots) {
        size_t length = 0;
        while (length < img::kPasswordSlotSize - 1 && b[slot + length] != 0) ++length;
        std::fill(b.begin() + static_cast<std::ptrdiff_t>(slot + length),
                  b.begin() + static_cast<std::ptrdiff_t>(slot + img::kPasswordSlotSize), uint8_t{0});
        if (length == 0) markNoPassword(b, slot, false);
    }
    const size_t counted = kCountedSlots[0];
    const size_t length = b[counted];
    // Only the first counted slot is trimmed. Length 5 keeps bytes 0–5 and zeroes the rest; a
    // length over 31 zeroes the whole slot, which the loop below then marks.
    const size_t keep = length > img::kPasswordSlotSize - 1 ? 0 : 1 + length;
    std::fill(b.begin() + static_cast<std::ptrdiff_t>(counted + keep),
              b.begin() + static_cast<std::ptrdiff_t>(counted + img::kPasswordSlotSize), uint8_t{0});
    for (size_t slot : kCountedSlots) {
        if (b[slot] == 0) markNoPassword(b, slot, true);
    }
}

void putTextSlot(Bytes b, size_t slot, const std::string& text) {
    // At most 31 characters are copied, so the slot always ends in NUL.
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(slot), img::kPasswordSlotSize, uint8_t{0});
    std::copy_n(text.begin(), std::min(text.size(), img::kPasswordSlotSize - 1),
                b.begin() + static_cast<std::ptrdiff_t>(slot));
}

// ---- Migration ----

void migrate(Bytes b) {
    // Mode word value 1 becomes 0. The DHCP client bit is cleared in phone mode, in bridged
    // local-only mode, or when Ethernet addressing lacks DHCP. The modem's DHCP bit is always
    // cleared.
    if (getWord(b, img::kModeWord1122) == 1) putWord(b, img::kModeWord1122, 0);
    const bool phone = bitOf(b, img::kPhoneFlagWord, img::kPhoneModeBit);
    const bool bridged = bitOf(b, kServiceFlags, img::kBridgedBit);
    const bool localOnly = !phone && bridged && bitOf(b, kServiceFlags, img::kLocalOnlyBit);
    if (phone || localOnly || !bitOf(b, img::kAddrModeEthernet, img::kAddrDhcpBit)) {
        // Only the low byte of word 1098 is touched here.
        b[kServiceFlags2] = static_cast<uint8_t>(b[kServiceFlags2] & ~(1u << img::kDhcpClientBit));
    }
    clearBit(b, img::kAddrModeModem, img::kAddrDhcpBit);
}

// ---- Option pruning ----

struct Prune {
    size_t word;
    uint16_t mask;             // the service bits cleared
    bool (*kept)(ConstBytes);  // unless the access point's options offer them
};

// Each entry clears its mask from its word unless kept accepts; for example, bits 9–12 of word
// 1096 (0x1E00) stay only with bit 4 of word 80.
const Prune kPrunes[] = {
    {kServiceFlags, 1u << 1, [](ConstBytes b) { return bitOf(b, kOptions76, 12); }},
    {kServiceFlags, 1u << 2, [](ConstBytes b) { return bitOf(b, kOptions76, 14); }},
    {kServiceFlags, 1u << 3,
     [](ConstBytes b) { return bitOf(b, kOptions76, 10) || (getWord(b, kOptions78) & 0x0701) != 0; }},
    {kServiceFlags, 1u << 4, [](ConstBytes b) { return bitOf(b, kOptions76, 15); }},
    {kServiceFlags, 1u << 5, [](ConstBytes b) { return bitOf(b, kOptions76, 2); }},
    {kServiceFlags, 1u << 7, [](ConstBytes b) { return bitOf(b, kOptions78, 2); }},
    {kServiceFlags, 1u << 8, [](ConstBytes b) { return bitOf(b, kOptions78, 1); }},
    {kServiceFlags, 0x1E00, [](ConstBytes b) { return bitOf(b, kOptions80, 4); }},
    {kServiceFlags, 1u << 13, [](ConstBytes b) { return bitOf(b, kOptions76, 5); }},
    {kServiceFlags, 1u << 14, [](ConstBytes b) { return bitOf(b, kOptions78, 7); }},
    {kServiceFlags2, 1u << 0, [](ConstBytes b) { return bitOf(b, kOptions80, 8); }},
    {kServiceFlags2, 1u << 1, [](ConstBytes b) { return bitOf(b, kOptions80, 9); }},
    {kServiceFlags2, 1u << 3, [](ConstBytes b) { return bitOf(b, kOptions80, 11); }},
    {kServiceFlags2, 1u << 4, [](ConstBytes b) { return bitOf(b, kOptions80, 10); }},
};

// An 802.11 interface without the option of byte 78 bit 6 drops bits 13 and 12 of its
// wireless word when only 13 is set. True when something changed.
bool pruneWirelessWords(Bytes b) {
    if (bitOf(b, kOptions78, 6)) return false;
    bool changed = false;
    for (size_t i = 0; i < configuredInterfaces(b); ++i) {
        const size_t at = row(kRowWireless, i);
        const uint16_t w = getWord(b, at);
        if (type(b, i) == kType80211 && (w & 0x2000) && !(w & 0x1000)) {
            putWord(b, at, static_cast<uint16_t>(w & ~0x3000u));
            changed = true;
        }
    }
    return changed;
}

void pruneOptions(Bytes b) {
    // Every condition reads the options as they were; the words pruned are others.
    for (const Prune& p : kPrunes) {
        if (!p.kept(b)) putWord(b, p.word, static_cast<uint16_t>(getWord(b, p.word) & ~p.mask));
    }
    // The result is not needed here; pruningPass reuses the same rule.
    pruneWirelessWords(b);
}

// ---- Interface repair ----

void assignKeySlots(Bytes b, size_t i, bool upperGroup) {
    // The lower group writes entries 0x01, 0x11, 0x21 and 0x31, the upper group 0x41 to 0x71. Each
    // entry ÷ 16 is a key slot, so firstSlot 4 matches 0x41. Clearing encryption keeps
    // pruningPass's key rule from failing on the zeroed keys.
    const uint16_t first = upperGroup ? 0x41 : 0x01;
    for (size_t k = 0; k < 4; ++k) putWord(b, row(kRowKeySlots + k, i), static_cast<uint16_t>(first + 0x10 * k));
    const size_t firstSlot = upperGroup ? 4 : 0;
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(img::kKeySlots + img::kKeySlotSize * firstSlot),
                4 * img::kKeySlotSize, uint8_t{0});
    clearBit(b, row(kRowEncryption, i), img::kEncryptionBit);
}

void repairInterfaces(Bytes b) {
    // Acts only when at most one 802.11 interface already has key slots and at least one lacks
    // them. With none assigned, the first gets the lower group and a second gets the upper group.
    // With one assigned, the other takes the group that one does not use.
    std::vector<size_t> assigned, unassigned;
    for (size_t i = 0; i < configuredInterfaces(b); ++i) {
        if (type(b, i) != kType80211) continue;
        (getWord(b, row(kRowKeySlots, i)) != 0 ? assigned : unassigned).push_back(i);
    }
    if (assigned.size() > 1 || unassigned.empty()) return;
    if (assigned.empty()) {
        assignKeySlots(b, unassigned[0], false);
        if (unassigned.size() > 1) assignKeySlots(b, unassigned[1], true);
    } else {
        assignKeySlots(b, unassigned[0], getWord(b, row(kRowKeySlots, assigned[0])) == 1);
    }
}

// ---- Checks ----

bool configurationChecksPass(ConstBytes b) {
    // Service bit 2 needs a non-zero route count. Bit 13 needs a non-zero low nibble in the word
    // at 1506 + 2i for every configured interface.
    if (bitOf(b, kServiceFlags, 2) && getWord(b, kRouteCount) == 0) return false;
    if (bitOf(b, kServiceFlags, 13)) {
        for (size_t i = 0; i < configuredInterfaces(b); ++i) {
            if ((b[kIpxWords + 2 * i] & 0x0F) == 0) return false;
        }
    }
    return true;
}

// One option test: a bit set, or a bit set together with another bit set or clear.
struct OptionTest {
    size_t word;
    int bit;
    size_t withWord = 0;  // 0: the bit alone
    int withBit = 0;
    bool withSet = true;

    bool answer(ConstBytes b) const {
        // With no second word, the bit alone decides; for example, {74, 12, 74, 13, false} holds
        // when bit 12 is set and bit 13 is clear.
        if (!bitOf(b, word, bit)) return false;
        return withWord == 0 || bitOf(b, withWord, withBit) == withSet;
    }
};

// The build's interfaces, protocols, filters and encryption kinds.
const OptionTest kOptionTests[] = {
    // interfaces
    {kOptions74, 9}, {kOptions74, 10}, {kOptions74, 11}, {kOptions74, 12}, {kOptions74, 13},
    {kOptions74, 12, kOptions74, 13, false},
    // protocols and services
    {kOptions76, 2}, {kOptions76, 4}, {kOptions76, 5}, {kOptions76, 6}, {kOptions76, 12}, {kOptions76, 14},
    {kOptions76, 15}, {kOptions78, 1}, {kOptions78, 2}, {kOptions78, 7}, {kOptions80, 4},
    // filters
    {kOptions78, 4}, {kOptions78, 6}, {kOptions80, 8}, {kOptions80, 9}, {kOptions80, 10}, {kOptions80, 11},
    // encryption kinds
    {kOptions76, 10}, {kOptions78, 0}, {kOptions78, 8}, {kOptions78, 9}, {kOptions78, 10},
    {kOptions78, 8, kOptions78, 0, true},
};

bool optionsCompatible(ConstBytes config, ConstBytes image) {
    if ((getWord(image, kOptions80) & 0x000F) > (getWord(config, kOptions80) & 0xF000)) return false;
    // Every test must give the same answer on both sides, then the interface counts and bits 8–11
    // of word 82 must match.
    for (const OptionTest& test : kOptionTests) {
        if (test.answer(config) != test.answer(image)) return false;
    }
    if (optionCount(config) != optionCount(image)) return false;
    return (getWord(config, kOptions82) & 0x0F00) == (getWord(image, kOptions82) & 0x0F00);
}

// ---- Interface preparation and merge ----

void prepareInterfaces(Bytes config, Bytes image) {
    // Bytes 1046–1053 go from the configuration into the image copy. The image's types are cleared
    // for as many interfaces as the configuration uses, so merge takes only image types beyond
    // those.
    std::copy(config.begin() + kCopiedWords, config.begin() + kCopiedWordsEnd, image.begin() + kCopiedWords);
    for (size_t i = 0; i < configuredInterfaces(config); ++i) {
        if (type(config, i) == kTypeModem) putWord(config, row(kRowPerInterface, i), 0);
    }
    for (size_t i = 0; i < usedInterfaces(config); ++i) putWord(image, row(kRowTypes, i), 0);
}

void takeEntry(Bytes config, ConstBytes image, size_t r, size_t i) {
    putWord(config, row(r, i), getWord(image, row(r, i)));
}

// A table of 16-bit entries whose count another word holds, kept inside the image.
size_t tableCount(ConstBytes b, size_t table, size_t countWord) {
    // Clamps the stored count so the table's last entry stays before the checksum.
    return std::min<size_t>(getWord(b, countWord), (img::kChecksum - table) / 2);
}

enum class Pass { kChanged, kFatal, kEnd };

// Each call applies the first rule that fires. kChanged makes merge run another pass on the fixed
// image, so later rules are reached only once earlier ones are quiet; kFatal stops the merge and
// kEnd finishes the passes.
Pass pruningPass(Bytes b) {
    const size_t used = usedInterfaces(b);
    // 1: an interface kind the build does not have.
    for (size_t i = 0; i < used; ++i) {
        const uint16_t t = type(b, i);
        // Type 1 needs bit 12 or 13 of word 74, type 2 bit 9, type 3 bit 11 and type 4 bit 10;
        // other types pass.
        if ((t == 1 && !bitOf(b, kOptions74, 12) && !bitOf(b, kOptions74, 13)) || (t == 2 && !bitOf(b, kOptions74, 9)) ||
            (t == 3 && !bitOf(b, kOptions74, 11)) || (t == 4 && !bitOf(b, kOptions74, 10))) {
            return Pass::kFatal;
        }
    }
    // 2: encryption on without a key slot that holds a key.
    for (size_t i = 0; i < used; ++i) {
        if (type(b, i) != kType80211 || !bitOf(b, row(kRowEncryption, i), img::kEncryptionBit)) continue;
        const uint16_t slot = getWord(b, row(kRowKeySlots, i));
        // The entry ÷ 16 names the slot, so 0x21 is slot 2. The rule fails on entry 0, on an index
        // past the slots, or on a slot whose first word is 0.
        if (slot == 0 || slot / 16 >= img::kKeySlotCount ||
            getWord(b, img::kKeySlots + img::kKeySlotSize * (slot / 16)) == 0) {
            return Pass::kFatal;
        }
    }
    // 3: more interfaces than the build has.
    if (used > optionCount(b)) {
        // After this, the next pass sees no more interfaces than the option count.
        for (size_t i = optionCount(b); i < kMaxInterfaces; ++i) putWord(b, row(kRowTypes, i), 0);
        return Pass::kChanged;
    }
    // 4.
    if (!bitOf(b, kOptions76, 15)) {
        bool changed = false;
        for (size_t k = 0; k < tableCount(b, kTable2344, kTable2344Count); ++k) {
            if (getWord(b, kTable2344 + 2 * k) == 2) {
                putWord(b, kTable2344 + 2 * k, 1);
                changed = true;
            }
        }
        if (getWord(b, kWord1734) != 0) {
            putWord(b, kWord1734, 0);
            changed = true;
        }
        if (bitOf(b, kServiceFlags, 4)) {
            clearBit(b, kServiceFlags, 4);
            changed = true;
        }
        if (changed) return Pass::kChanged;
    }
    // 5: routing the build does not have ends the passes.
    if (!bitOf(b, kOptions76, 14) && (bitOf(b, kServiceFlags, 2) || getWord(b, kRouteCount) != 0)) {
        clearBit(b, kServiceFlags, 2);
        putWord(b, kRouteCount, 0);
        return Pass::kEnd;
    }
    // 6: encryption the build does not offer.
    const bool encryptionOffered = bitOf(b, kOptions76, 10) || (getWord(b, kOptions78) & 0x0701) != 0;
    if (!encryptionOffered) {
        bool changed = false;
        if (getWord(b, kWord1128) != 0) {
            putWord(b, kWord1128, 0);
            changed = true;
        }
        // The table's bit 0 is cleared only when one of these filter options is set.
        if (bitOf(b, kOptions80, 8) || bitOf(b, kOptions80, 9) || bitOf(b, kOptions80, 11)) {
            for (size_t k = 0; k < tableCount(b, kTable4618, kTable4618Count); ++k) {
                if (bitOf(b, kTable4618 + 2 * k, 0)) {
                    clearBit(b, kTable4618 + 2 * k, 0);
                    changed = true;
                }
            }
        }
        if (bitOf(b, kServiceFlags, 3)) {
            clearBit(b, kServiceFlags, 3);
            changed = true;
        }
        if (changed) return Pass::kChanged;
    }
    // 7.
    if (!bitOf(b, kOptions76, 6) && getWord(b, kWord1094) != 0) {
        putWord(b, kWord1094, 0);
        return Pass::kChanged;
    }
    // 8: a modem with options the build does not have.
    if (!bitOf(b, kOptions76, 4)) {
        for (size_t i = 0; i < used; ++i) {
            const size_t at = row(kRowEncryption, i);
            // A modem whose word has bit 6 or 7 set has it zeroed, and the merge fails.
            if (type(b, i) == kTypeModem && (getWord(b, at) & 0x00C0) != 0) {
                putWord(b, at, 0);
                return Pass::kFatal;
            }
        }
    }
    // 9.
    pruneWirelessWords(b);
    return Pass::kEnd;
}

bool merge(Bytes config, Bytes image, const MergeInput& input) {
    // A setup password over 255 characters fails before anything is written; a shorter one is
    // still cut to 31 when placed.
    if (input.setupPassword.size() > kCommunityLimit) return false;
    preparePasswordSlots(config);
    if (!dorvex::headerSignatureValid(std::span<const uint8_t, dorvex::kImageSize>(image.data(), dorvex::kImageSize))) {
        return false;
    }
    // From here on, every option test reads the new build's header and option words.
    std::copy_n(image.begin(), img::kHeaderSize + img::kOptionWordsSize, config.begin());

    // Slots at or past the first counted slot are counted. Outside reset mode, an empty community
    // slot takes the setup password; every other empty slot takes the image's bytes.
    for (size_t slot : {size_t{118}, size_t{150}, size_t{86}, size_t{182}, size_t{214}}) {
        const bool counted = slot >= kCountedSlots[0];
        if (!(counted ? countedSlotEmpty(config, slot) : textSlotEmpty(config, slot))) continue;
        if (slot == img::kCommunitySlot && !input.resetMode) {
            putTextSlot(config, slot, input.setupPassword);
        } else {
            std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(slot), img::kPasswordSlotSize,
                        config.begin() + static_cast<std::ptrdiff_t>(slot));
        }
    }

    for (size_t i = 0; i < configuredInterfaces(config); ++i) {
        // A modem with a zero dial entry takes the image's rows 8–11.
        if (type(config, i) != kTypeModem || getWord(config, row(kRowModemDial, i)) != 0) continue;
        for (size_t r = kRowModemDial; r <= kRowModemDial + 3; ++r) takeEntry(config, image, r, i);
    }
    // Runs while either side has a type. A non-zero image type that differs replaces the
    // configuration's type and brings rows 1, 3, 4 and 6–37 with it.
    for (size_t i = 0; i < kMaxInterfaces && (type(config, i) != 0 || type(image, i) != 0); ++i) {
        const uint16_t t = type(image, i);
        if (t != 0 && t != type(config, i)) {
            putWord(config, row(kRowTypes, i), t);
            for (size_t r : {kRowFlags, size_t{3}, size_t{4}}) takeEntry(config, image, r, i);
            for (size_t r = kRowEncryption; r <= 37; ++r) takeEntry(config, image, r, i);
        }
        const size_t at = row(kRowEncryption, i);
        // With bit 0 of byte 82 set, a modem whose word has all of 0x5200 loses bit 14.
        if ((config[kOptions82] & 1u) && type(config, i) == kTypeModem && (getWord(config, at) & 0x5200) == 0x5200) {
            clearBit(config, at, 14);
        }
    }

    for (int passes = 0;; ++passes) {
        const Pass pass = pruningPass(config);
        if (pass == Pass::kFatal) return false;
        if (pass == Pass::kEnd) break;
        if (passes > 64) return false;  // every rule undoes its own cause; this never comes
    }

    // Reset mode writes the ID into the configuration. For example, "AB12CD34" puts "AB", "12" and
    // "CD" into the three SSID rows and "B12CD" into the key; missing characters become 0, and the
    // system name becomes the model text, a space and the ID, cut to 63 characters.
    if (input.resetMode) {
        const std::string& id = input.accessPointId;
        for (size_t k = 0; k < 3; ++k) {
            for (size_t c = 0; c < 2; ++c) {
                config[img::kSsidColumn + img::kRowSize * k + c] =
                    2 * k + c < id.size() ? static_cast<uint8_t>(id[2 * k + c]) : 0;
            }
        }
        putWord(config, img::kKeyLength, 5);
        for (size_t k = 0; k < 5; ++k) config[img::kKeyBytes + k] = k + 1 < id.size() ? static_cast<uint8_t>(id[k + 1]) : 0;
        const std::string name = std::string(kModelText) + " " + id;
        std::fill_n(config.begin() + img::kSysName, img::kSysNameSize, uint8_t{0});
        std::copy_n(name.begin(), std::min(name.size(), kSysNameText - 1), config.begin() + img::kSysName);
    }
    // The checksum is stored after every edit, so it covers the final bytes.
    dorvex::storeImageChecksum(std::span<uint8_t, dorvex::kImageSize>(config.data(), dorvex::kImageSize));
    return true;
}

}  // namespace

MergeResult checkAndMerge(dorvex::Image& config, std::span<uint8_t> firmware, const MergeInput& input) {
    // A firmware shorter than a configuration image fails before config is touched.
    if (firmware.size() < dorvex::kImageSize) return MergeResult::kFailed;
    const Bytes b(config);
    // Reset mode skips the signature check, migration, key repair and the option comparison.
    if (!input.resetMode) {
        if (!dorvex::headerSignatureValid(config)) return MergeResult::kRefused;
        if (input.accessPointVersion < kMigrationVersion && input.imageVersion >= kMigrationVersion) migrate(b);
    }
    preparePasswordSlots(b);
    pruneOptions(b);
    if (!input.resetMode) repairInterfaces(b);
    if (!configurationChecksPass(b)) return MergeResult::kRefused;
    if (!input.resetMode && !optionsCompatible(b, firmware.first(dorvex::kImageSize))) return MergeResult::kRefused;

    // The image's own configuration area is prepared and merged in a copy: the carried
    // image changes only once everything has passed.
    dorvex::Image image;
    // The working copy starts as the carried image's own configuration area.
    std::copy_n(firmware.begin(), dorvex::kImageSize, image.begin());
    prepareInterfaces(b, image);
    if (!merge(b, image, input)) return MergeResult::kFailed;
    // Only here does the firmware change: the merged configuration replaces its first kImageSize
    // bytes. On kRefused or kFailed the firmware stays as it was, though config may already have
    // changed.
    std::copy(config.begin(), config.end(), firmware.begin());
    return MergeResult::kMerged;
}

}  // namespace fennick
