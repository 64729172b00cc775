// The configuration record against the image: the key forms, the channel list, the DHCP
// pool, the dial block, the connection words and what a record write refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "src/dorvex/dorvex.h"
#include "src/dorvex/library_state.h"
#include "src/dorvex/record.h"
#include "image_bytes.h"
#include "tests/support/case_names.h"

using namespace dorvex;
using namespace dorvex_test;

namespace {

// Every test works on this one shared image buffer inside the library state, which is why SetUp
// clears it before each test.
Image& image() { return libraryState().image; }

class Record : public ::testing::Test {
protected:
    // Each test starts from an all-zero image with country setting 1. The refusal test relies on
    // that 1 staying put after a refused write that carries CountryPrefixFlag.
    void SetUp() override {
        image().fill(0);
        libraryState().countrySetting = 1;
    }

    // The record of the current image for mode.
    AccessPointConfig read(uint16_t mode) {
        AccessPointConfig r;
        // Prefilling with 0xAA marks every byte the read does not set. So when a check expects
        // zeros, as in the mode-7 test, it proves the read cleared those bytes rather than leaving
        // them.
        std::memset(&r, 0xAA, sizeof r);
        EXPECT_EQ(GetAccessPointConfig(&mode, &r), 0);
        return r;
    }

    // Switches the image to mode and returns its record.
    AccessPointConfig defaults(uint16_t mode) {
        // SetConfigMode loads that mode's defaults into the image;
        // PhoneDefaultsReadAsTheFactorySetting reads them back from an image that SetUp had
        // zeroed. Tests that start here therefore edit a full default record.
        EXPECT_EQ(SetConfigMode(&mode), 0);
        return read(mode);
    }

    // The result is 0 on success or DORVEX_RECORD_REFUSED. The mode goes by pointer because
    // SetAccessPointConfig may rewrite it, as the dial test shows when CountryPrefixFlag comes
    // back cleared.
    uint16_t write(uint16_t mode, AccessPointConfig& r) { return SetAccessPointConfig(&mode, &r); }
};

// Clears the whole field first, then copies at most width bytes. A value as long as the field
// leaves no NUL, which is how tests fill a field completely, for example 32 's' into the 32-byte
// ssid.
void setText(char* field, size_t width, const std::string& value) {
    std::memset(field, 0, width);
    std::memcpy(field, value.data(), std::min(value.size(), width));
}

// ---- common part ----

TEST_F(Record, ChannelListShowsEveryAllowedChannel) {
    // Bit n of the mask allows channel n+1. So 0x1E00 (bits 9 to 12) lists 10,11,12,13, 0x8001
    // lists 1 and 16, and a zero mask gives an empty string.
    struct Case {
        uint16_t mask;
        const char* list;
    } cases[] = {
        {0x3FFF, "1,2,3,4,5,6,7,8,9,10,11,12,13,14"},
        {0x1E00, "10,11,12,13"},
        {0x0000, ""},
        {0x8001, "1,16"},
        {0xFFFF, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
    };
    for (const Case& c : cases) {
        put(image(), img::kChannelMask, le16(c.mask));
        EXPECT_STREQ(read(2).channelList, c.list) << c.mask;
    }
}

// One stored key state: the encryption switch, the signed stored length, the bytes at the key
// slot, and the text the read should produce.
struct KeyImage {
    bool encryption;
    int16_t length;
    Bytes bytes;  // key bytes from 886
    const char* text;
};

TEST_F(Record, KeyReadsInItsTextForms) {
    // The cases show these reading rules. Encryption off reads empty. Encryption on with all-zero
    // bytes, or a length of zero or less, reads "-----". Printable bytes read as text of the
    // stored length, capped at 14. Bytes holding '*', '-' or a non-printable value read as "0x"
    // plus the first five bytes in lowercase hex, whatever the length.
    const KeyImage cases[] = {
        {false, 5, text("abcde"), ""},
        {true, 5, zeros(5), "-----"},
        {true, 0, text("abcde"), "-----"},
        {true, -3, text("abcde"), "-----"},
        {true, 5, text("abcde"), "abcde"},
        {true, 13, text("ABCDEFGHIJKLM"), "ABCDEFGHIJKLM"},
        {true, 40, text("ABCDEFGHIJKLMN"), "ABCDEFGHIJKLMN"},  // the slot holds 14 bytes
        {true, 5, text("ab*de"), "0x61622a6465"},
        {true, 5, text("ab-de"), "0x61622d6465"},
        {true, 13, Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "0x0102030405"},
        {true, 2, Bytes{0xFF, 0x20, 0x30, 0x31, 0x32}, "0xff20303132"},  // five bytes whatever the length
    };
    for (const KeyImage& c : cases) {
        image().fill(0);
        // Only bit 3 (0x0008) of the encryption word is set here, and that bit alone turns the key
        // on in these cases.
        put(image(), img::kEncryptionWord, le16(c.encryption ? 0x0008 : 0));
        // A negative length is stored as its 16-bit two's complement, for example -3 as 0xFFFD,
        // and the read treats it as having no key.
        put(image(), img::kKeyLength, le16(static_cast<uint16_t>(c.length)));
        put(image(), img::kKeyBytes, c.bytes);
        EXPECT_STREQ(read(2).encryptionKey, c.text) << c.text;
    }
}

// One key write: the text placed in the record, then the stored length, key bytes and encryption
// state the image should hold afterwards.
struct KeyWrite {
    const char* text;
    uint16_t length;
    Bytes bytes;
    bool encryption;
};

TEST_F(Record, KeyWritesItsTextForms) {
    // The traces show what each form writes. An empty key turns encryption off and zeroes one
    // byte. "-----" zeroes six bytes. The hex form, with either case of 0x and digits, writes five
    // bytes and leaves the sixth untouched. A text key is cut of trailing blanks and to 13
    // characters, then written with a closing NUL.
    const KeyWrite cases[] = {
        {"", 0, zeros(1), false},
        {"-----", 5, zeros(6), true},
        {"0x0102030405", 5, Bytes{1, 2, 3, 4, 5, 0xEE}, true},
        {"0X0a0B0c0D0e", 5, Bytes{0x0A, 0x0B, 0x0C, 0x0D, 0x0E}, true},
        // The reading stops at the first pair that is not hexadecimal.
        {"0x01zz030405", 5, Bytes{1, 0xEE, 0xEE, 0xEE, 0xEE}, true},
        // Twelve characters that are not the hex form are a text key.
        {"abcdefghijkl", 12, text(std::string("abcdefghijkl") + '\0'), true},
        {"abc  ", 3, text(std::string("abc") + '\0'), true},
        {"ABCDEFGHIJKLMNOP", 13, text(std::string("ABCDEFGHIJKLM") + '\0'), true},
    };
    for (const KeyWrite& c : cases) {
        // A seven-byte 0xEE key is planted with encryption on, so the text read back always
        // differs from the case's text. A key written back unchanged is kept as stored, so without
        // this some cases would not be written at all.
        defaults(2);
        put(image(), img::kKeyBytes, Bytes(14, 0xEE));
        put(image(), img::kKeyLength, le16(7));
        put(image(), img::kEncryptionWord, le16(0x0008));  // reads "0xeeeeeeeeee"
        AccessPointConfig r = read(2);
        setText(r.encryptionKey, sizeof r.encryptionKey, c.text);
        ASSERT_EQ(write(2, r), 0) << c.text;
        EXPECT_EQ(at(image(), img::kKeyLength, 2), le16(c.length)) << c.text;
        EXPECT_EQ(at(image(), img::kKeyBytes, c.bytes.size()), c.bytes) << c.text;
        // Writing a key sets or clears two bits together: bit 3 of the encryption word and bit 7
        // of the wireless flags.
        EXPECT_EQ(getBit(image(), img::kEncryptionWord, 3), c.encryption) << c.text;
        EXPECT_EQ(getBit(image(), img::kWirelessFlags, 7), c.encryption) << c.text;
    }
}

TEST_F(Record, BlankAndEmptyKeysReadBackAsWritten) {
    // Both special forms survive a write and a read unchanged: "-----" is a zero key with
    // encryption on, "" is encryption off.
    defaults(2);
    AccessPointConfig r = read(2);
    setText(r.encryptionKey, sizeof r.encryptionKey, "-----");
    write(2, r);
    EXPECT_STREQ(read(2).encryptionKey, "-----");
    setText(r.encryptionKey, sizeof r.encryptionKey, "");
    write(2, r);
    EXPECT_STREQ(read(2).encryptionKey, "");
}

TEST_F(Record, AKeyWrittenBackUnchangedKeepsAllItsBytes) {
    // Each key reads back as a shortened text: the first as "0x" plus its first five bytes, the
    // second cut to 13 characters. Writing that shortened text back must not replace the longer
    // stored key.
    const Bytes keys[] = {
        Bytes{0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'},  // shown as "0x" + 5 bytes
        text("ABCDEFGHIJKLMN"),                                                  // 14 bytes, the text keeps 13
    };
    for (const Bytes& key : keys) {
        defaults(2);
        put(image(), img::kEncryptionWord, le16(0x0008));
        put(image(), img::kWirelessFlags, le16(0x0080));
        put(image(), img::kKeyLength, le16(static_cast<uint16_t>(key.size())));
        put(image(), img::kKeyBytes, key);
        // The 16 key-slot bytes are snapshotted before any write, so each later write that leaves
        // the key alone can be compared against them.
        const Bytes slot = at(image(), img::kKeySlots, 16);

        AccessPointConfig r = read(2);
        // Only the location changes, so the write must store it while keeping the key slots byte
        // for byte.
        setText(r.location, sizeof r.location, "moved");
        ASSERT_EQ(write(2, r), 0);
        EXPECT_EQ(at(image(), img::kKeySlots, 16), slot);
        EXPECT_STREQ(read(2).location, "moved");
        // The same key as the wizards hand it back: the rest of the field filled with blanks.
        r = read(2);
        // The shown key is padded with blanks to the end of the field. The write still treats it
        // as the unchanged key, since trailing blanks are cut before comparing.
        const size_t shown = strnlen(r.encryptionKey, sizeof r.encryptionKey);
        std::memset(r.encryptionKey + shown, ' ', sizeof r.encryptionKey - shown);
        ASSERT_EQ(write(2, r), 0);
        EXPECT_EQ(at(image(), img::kKeySlots, 16), slot);

        // A changed key is written.
        setText(r.encryptionKey, sizeof r.encryptionKey, "0x0a0b0c0d0e");
        // A key that differs from the shown text is stored. The key bytes follow the two-byte
        // length directly, so seven bytes from kKeyLength are 5, 0, then the five key bytes.
        ASSERT_EQ(write(2, r), 0);
        EXPECT_EQ(at(image(), img::kKeyLength, 7), (Bytes{5, 0, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E}));
    }
}

TEST_F(Record, TextsAreCutOfTrailingSpacesAndControlsOnly) {
    defaults(2);
    AccessPointConfig r = read(2);
    // The trailing blank and tab are cut. Bytes from 0x80 on count as text, so the UTF-8 location
    // stays whole. The 0x01 at the end of the client id is a control byte and is cut too.
    setText(r.administrator, sizeof r.administrator, "admin \t  ");
    setText(r.location, sizeof r.location, "K\xC3\xB6ln\xC3\xA9");  // bytes from 0x80 on stay
    setText(r.community, sizeof r.community, std::string(32, 'c'));
    setText(r.ssid, sizeof r.ssid, std::string(32, 's'));
    setText(r.dhcpClientId, sizeof r.dhcpClientId, "client\x01");
    ASSERT_EQ(write(2, r), 0);
    EXPECT_STREQ(r.administrator, "admin");  // the cut is written into the caller's record

    const AccessPointConfig back = read(2);
    EXPECT_STREQ(back.administrator, "admin");
    EXPECT_STREQ(back.location, "K\xC3\xB6ln\xC3\xA9");
    EXPECT_EQ(std::string(back.community), std::string(31, 'c'));
    EXPECT_EQ(std::string(back.ssid, 32), std::string(32, 's'));  // the name may fill its field
    EXPECT_STREQ(back.dhcpClientId, "client");
    // The name is spread over a column whose rows are 16 bytes apart. The row at 16 * 15 holds the
    // last two characters of the 32-character name.
    EXPECT_EQ(at(image(), img::kSsidColumn + 16 * 15, 2), text("ss"));
    // The community slot has 32 bytes with a closing zero, so a 32-character community keeps only
    // its first 31 characters.
    EXPECT_EQ(at(image(), img::kCommunitySlot, 32), text(std::string(31, 'c') + '\0'));
}

TEST_F(Record, ChannelAndClosedSystemAndTheWriteMarks) {
    defaults(2);
    // The word at kModeWord1122 is seeded with 0x1234 so that its clearing by the write shows.
    // Alongside the channel and the closed-system bit 6 of the wireless flags, the write also sets
    // bit 7 of the mode flags.
    put(image(), img::kModeWord1122, le16(0x1234));
    AccessPointConfig r = read(2);
    r.channel = 11;
    r.closedSystem = 1;
    ASSERT_EQ(write(2, r), 0);
    EXPECT_EQ(at(image(), img::kChannel, 2), le16(11));
    EXPECT_TRUE(getBit(image(), img::kWirelessFlags, 6));
    EXPECT_TRUE(getBit(image(), img::kModeFlags, 7));
    EXPECT_EQ(at(image(), img::kModeWord1122, 2), le16(0));
    const AccessPointConfig back = read(2);
    EXPECT_EQ(back.channel, 11);
    EXPECT_EQ(back.closedSystem, 1);
}

TEST_F(Record, AModeOutsideOneToFiveReadsOnlyTheCommonPart) {
    // The image holds mode-1 defaults, yet reading with mode 7 gives an empty channel list. The
    // 220 record bytes from offset 420 also read as zeros, although read() filled them with 0xAA.
    defaults(1);
    const AccessPointConfig r = read(7);
    EXPECT_STREQ(r.channelList, "");
    const uint8_t* rest = reinterpret_cast<const uint8_t*>(&r) + 420;
    EXPECT_TRUE(std::all_of(rest, rest + 220, [](uint8_t b) { return b == 0; }));
}

// ---- DHCP pool ----

struct PoolCase {
    const char* lan;
    const char* mask;
    uint16_t size;
    bool fits;
    const char* first;
    const char* last;
};

TEST_F(Record, PoolFollowsTheLanAddressOrIsRefused) {
    const PoolCase cases[] = {
        {"10.0.1.1", "255.255.255.0", 16, true, "10.0.1.2", "10.0.1.17"},
        {"10.0.1.1", "255.255.255.0", 253, true, "10.0.1.2", "10.0.1.254"},
        {"10.0.1.1", "255.255.255.0", 254, false, nullptr, nullptr},
        {"10.0.1.254", "255.255.255.0", 1, false, nullptr, nullptr},
        {"10.0.1.1", "255.255.255.0", 0, false, nullptr, nullptr},
        {"10.0.1.1", "255.255.255.0", 0xFFFF, false, nullptr, nullptr},  // -1 as the signed size
        {"192.168.7.9", "255.255.255.240", 5, true, "192.168.7.10", "192.168.7.14"},
        {"192.168.7.9", "255.255.255.240", 6, false, nullptr, nullptr},
        {"172.16.0.1", "255.255.0.0", 300, true, "172.16.0.2", "172.16.1.45"},
    };
    for (const PoolCase& c : cases) {
        AccessPointConfig r = defaults(2);
        setText(r.mode.cableRouter.lanIp, 16, c.lan);
        setText(r.mode.cableRouter.lanMask, 16, c.mask);
        r.mode.cableRouter.poolSize = c.size;
        // A copy of the whole image, so a refused write can be checked to have changed no byte at
        // all.
        const Image before = image();
        const uint16_t result = write(2, r);
        if (!c.fits) {
            EXPECT_EQ(result, DORVEX_RECORD_REFUSED) << c.lan << " " << c.size;
            EXPECT_EQ(image(), before) << c.lan << " " << c.size;
            continue;
        }
        ASSERT_EQ(result, 0) << c.lan << " " << c.size;
        EXPECT_EQ(at(image(), img::kPoolFirst, 4), addr(c.first));
        EXPECT_EQ(at(image(), img::kPoolLast, 4), addr(c.last));
        EXPECT_EQ(read(2).mode.cableRouter.poolSize, c.size);
    }
}

TEST_F(Record, LocalOnlyPoolFollowsTheInterfaceAddress) {
    AccessPointConfig r = defaults(4);
    setText(r.mode.localOnly.ipAddress, 16, "10.9.8.100");
    setText(r.mode.localOnly.subnetMask, 16, "255.255.255.0");
    r.mode.localOnly.poolSize = 20;
    r.mode.localOnly.leaseTime = 7200;
    ASSERT_EQ(write(4, r), 0);
    EXPECT_EQ(at(image(), img::kPoolFirst, 8), (Bytes{10, 9, 8, 101, 10, 9, 8, 120}));
    EXPECT_EQ(at(image(), img::kDhcpServerAddress, 8), (Bytes{10, 9, 8, 100, 255, 255, 255, 0}));
    EXPECT_EQ(at(image(), img::kLeaseTime, 4), be32(7200));
    EXPECT_EQ(read(4).mode.localOnly.leaseTime, 7200u);
}

// What a record write puts into the address areas of the image in each mode, over areas
// that hold junk: the interface's address, router and mask, the WAN and LAN pairs, the DHCP
// pool, lease and server, the DNS table, the routes, and the 32 bytes at 3338. Bytes of the
// areas that a mode does not write keep their junk.
struct Field {
    // One expected patch: bytes that should sit at an image offset after the write.
    size_t offset;
    Bytes bytes;
};

// One parameter of ModeWrite: the mode to write with, a filler for the record, the patches the
// write should leave, and the route kinds putRoutes should rebuild.
struct ModeWriteCase {
    const char* name;
    uint16_t mode;
    void (*fill)(AccessPointConfig&);
    std::vector<Field> fields;
    std::initializer_list<uint16_t> routeKinds;  // entries rebuilt to the LAN's network
};

// Lets googletest print a failing parameter by its case name instead of dumping the struct's
// bytes.
void PrintTo(const ModeWriteCase& c, std::ostream* out) { *out << c.name; }

// The compared areas are filled with this value before the write, so bytes a mode leaves alone can
// be told apart from bytes it writes as zero.
constexpr uint8_t kJunk = 0x5A;
// The {offset, size} areas that are junk-filled and compared: 1130 to 1143, 1590 to 1641, 3314 to
// 3377, and 3402 to 3417. For the modes that serve a pool, the patches cover 3314 to 3377 end to
// end: pool, DNS table, lease, the 32 cleared bytes and the server pair.
constexpr size_t kAreas[][2] = {{1130, 14}, {1590, 52}, {3314, 64}, {3402, 16}};

// 192.168.7.9/255.255.255.240 with a pool of 4 and a lease of 7200 s: the pool runs from
// .10 to .13.
template <typename Mode>
void fillServed(Mode& m, char* address, char* mask) {
    // Callers pass the mode's LAN pair, or in mode 4 its interface pair, since the modes keep the
    // served address under different field names.
    setText(address, 16, "192.168.7.9");
    setText(mask, 16, "255.255.255.240");
    m.poolSize = 4;
    m.leaseTime = 7200;
}

template <typename Mode>
void fillDns(Mode& m) {
    setText(m.dns1, 16, "1.2.3.4");
    setText(m.dns2, 16, "5.6.7.8");
}

const Bytes kServed = addr("192.168.7.9"), kServedMask = addr("255.255.255.240");
// The placeholder is what a mode without a static address of its own stores at 1130, and at 3402
// for modes that write there.
const Bytes kPlaceholder = addr(DORVEX_PLACEHOLDER_WAN_ADDRESS), kMask24 = addr("255.255.255.0");
const Bytes kNone = addr("0.0.0.0");
const Bytes kJunk4(4, kJunk);

// The DNS table with entries 0 and 1 as given and entry 2 cleared, as every write ends.
Field dnsTable(const Bytes& first, const Bytes& second) {
    return {3322, join({Bytes(first.begin(), first.begin() + 2), Bytes(second.begin(), second.begin() + 2), zeros(2),
                        Bytes(first.begin() + 2, first.end()), Bytes(second.begin() + 2, second.end()), zeros(2)})};
}

// The served side's pool, lease and DHCP server.
std::vector<Field> served() {
    // Four addresses after .9 give a pool of .10 to .13. The lease of 7200 is big-endian at 3334,
    // and the DHCP server's address and mask sit at 3370 and 3374.
    return {{3314, addr("192.168.7.10")}, {3318, addr("192.168.7.13")}, {3334, be32(7200)},
            {3370, kServed}, {3374, kServedMask}};
}

std::vector<Field> with(std::vector<Field> a, const std::vector<Field>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every mode's write zeroes these 32 bytes, including mode 7.
const Field kCleared3338 = {3338, zeros(32)};

const ModeWriteCase kModeWrites[] = {
    {"Phone", 1,
     [](AccessPointConfig& r) {
         // Phone mode writes only the placeholder at 1130 and at 3402, so the router and mask
         // words after each keep their junk. Its LAN pair goes to 3410 and 3414.
         fillServed(r.mode.phone, r.mode.phone.lanIp, r.mode.phone.lanMask);
         fillDns(r.mode.phone);
     },
     with({{1130, kPlaceholder}, {3402, kPlaceholder}, {3410, kServed}, {3414, kServedMask},
           dnsTable(addr("1.2.3.4"), addr("5.6.7.8")), kCleared3338},
          served()),
     {0, 1}},
    {"CableRouterStatic", 2,
     [](AccessPointConfig& r) {
         // Static WAN values fill both the interface words (address 1130, router 1136, mask 1140)
         // and the WAN pair at 3402 and 3406. A single rebuilt route of kind 1 is expected.
         auto& c = r.mode.cableRouter;
         c.staticWanIp = 1;
         setText(c.wanIp, 16, "10.1.2.3");
         setText(c.wanMask, 16, "255.0.0.0");
         setText(c.wanGateway, 16, "10.0.0.1");
         fillDns(c);
         fillServed(c, c.lanIp, c.lanMask);
     },
     with({{1130, addr("10.1.2.3")}, {1136, addr("10.0.0.1")}, {1140, addr("255.0.0.0")},
           {3402, addr("10.1.2.3")}, {3406, addr("255.0.0.0")}, {3410, kServed}, {3414, kServedMask},
           dnsTable(addr("1.2.3.4"), addr("5.6.7.8")), kCleared3338},
          served()),
     {1}},
    {"CableRouterDhcpClient", 2,
     [](AccessPointConfig& r) {
         auto& c = r.mode.cableRouter;
         c.staticWanIp = 0;
         fillDns(c);
         fillServed(c, c.lanIp, c.lanMask);
     },
     with({{1130, kPlaceholder}, {1136, kNone}, {1140, kMask24}, {3402, kPlaceholder}, {3406, kMask24},
           {3410, kServed}, {3414, kServedMask}, dnsTable(kNone, kNone), kCleared3338},
          served()),
     {1}},
    {"LanBridgeStatic", 3,
     [](AccessPointConfig& r) {
         // A bridge writes only the interface words, so pool, lease, server, WAN pair and DNS
         // entries 0 and 1 keep their junk.
         auto& b = r.mode.lanBridge;
         b.staticIp = 1;
         setText(b.ipAddress, 16, "192.168.7.9");
         setText(b.subnetMask, 16, "255.255.255.240");
         setText(b.gateway, 16, "192.168.7.1");
     },
     {{1130, kServed}, {1136, addr("192.168.7.1")}, {1140, kServedMask}, dnsTable(kJunk4, kJunk4), kCleared3338},
     {}},
    {"LanBridgeDhcpClient", 3, [](AccessPointConfig& r) { r.mode.lanBridge.staticIp = 0; },
     {{1130, kPlaceholder}, {1136, kNone}, {1140, kMask24}, dnsTable(kJunk4, kJunk4), kCleared3338},
     {}},
    {"LocalOnly", 4,
     [](AccessPointConfig& r) {
         // Local-only writes the interface address and mask but leaves the router word at 1136
         // untouched, and serves its pool from the interface address.
         fillServed(r.mode.localOnly, r.mode.localOnly.ipAddress, r.mode.localOnly.subnetMask);
     },
     with({{1130, kServed}, {1140, kServedMask}, dnsTable(kJunk4, kJunk4), kCleared3338}, served()),
     {}},
    {"Pppoe", 5,
     [](AccessPointConfig& r) {
         // The interface and WAN pair are written as for the cable router as DHCP client, but the
         // record's DNS entries are kept.
         fillServed(r.mode.pppoe, r.mode.pppoe.lanIp, r.mode.pppoe.lanMask);
         fillDns(r.mode.pppoe);
     },
     with({{1130, kPlaceholder}, {1136, kNone}, {1140, kMask24}, {3402, kPlaceholder}, {3406, kMask24},
           {3410, kServed}, {3414, kServedMask}, dnsTable(addr("1.2.3.4"), addr("5.6.7.8")), kCleared3338},
          served()),
     {1}},
    {"OutsideOneToFive", 7, [](AccessPointConfig&) {}, {dnsTable(kJunk4, kJunk4), kCleared3338}, {}},
};

// Inherits Record's SetUp, so every parameter starts from a zeroed image and country setting 1.
class ModeWrite : public Record, public ::testing::WithParamInterface<ModeWriteCase> {};

TEST_P(ModeWrite, FillsTheAddressAreasOfItsMode) {
    const ModeWriteCase& c = GetParam();
    // Mode 7 has no defaults of its own, so it starts from mode 2's defaults.
    AccessPointConfig r = defaults(c.mode <= 5 ? c.mode : 2);
    c.fill(r);
    // Junk goes in after the defaults and the filler but before the write. The copy made next
    // therefore differs from the written image only by the case's patches and routes.
    for (const auto& [offset, size] : kAreas) put(image(), offset, Bytes(size, kJunk));
    Image expected = image();
    ASSERT_EQ(write(c.mode, r), 0);

    for (const Field& f : c.fields) put(expected, f.offset, f.bytes);
    if (c.routeKinds.size() != 0) {
        Bytes routes = at(expected, img::kRouteDestLow, 50);
        putRoutes(routes, "192.168.7.0", "255.255.255.240", c.routeKinds);
        put(expected, img::kRouteDestLow, routes);
        put(expected, img::kRouteCount, le16(static_cast<uint16_t>(c.routeKinds.size())));
    }
    for (const auto& [offset, size] : kAreas) {
        // Only bytes inside the junk-filled areas are compared, one by one, with the offset in the
        // failure message.
        for (size_t i = offset; i < offset + size; ++i) EXPECT_EQ(image()[i], expected[i]) << "offset " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ModeWrite, ::testing::ValuesIn(kModeWrites), ulvo::test::CaseNamed());

// ---- addresses ----

TEST_F(Record, AddressTextsAreCutAndBadOnesStoreAllOnes) {
    AccessPointConfig r = defaults(2);
    r.mode.cableRouter.staticWanIp = 1;
    setText(r.mode.cableRouter.wanIp, 16, "10.1.2.3 junk");
    setText(r.mode.cableRouter.wanMask, 16, "not an address");
    std::memcpy(r.mode.cableRouter.wanGateway, "1234567890123456", 16);  // no NUL in the field
    setText(r.mode.cableRouter.dns1, 16, "8.8.4.4");
    setText(r.mode.cableRouter.dns2, 16, "9.9.9.9");
    ASSERT_EQ(write(2, r), 0);
    EXPECT_STREQ(r.mode.cableRouter.wanIp, "10.1.2.3");
    EXPECT_EQ(at(image(), img::kIfAddress, 4), addr("10.1.2.3"));
    EXPECT_EQ(at(image(), img::kIfMask, 4), addr("255.255.255.255"));
    EXPECT_EQ(at(image(), img::kIfRouter, 4), addr("255.255.255.255"));
    // The WAN pair receives the same address and all-ones mask as the interface words.
    EXPECT_EQ(at(image(), img::kWanAddress, 8), (Bytes{10, 1, 2, 3, 255, 255, 255, 255}));
    // DNS entries split into first halves at 3322 + 2i and second halves at 3328 + 2i.
    EXPECT_EQ(at(image(), img::kDnsLow, 12), (Bytes{8, 8, 9, 9, 0, 0, 4, 4, 9, 9, 0, 0}));
    const AccessPointConfig back = read(2);
    EXPECT_EQ(back.mode.cableRouter.staticWanIp, 1);
    EXPECT_STREQ(back.mode.cableRouter.wanIp, "10.1.2.3");
    EXPECT_STREQ(back.mode.cableRouter.dns2, "9.9.9.9");
}

TEST_F(Record, CableRouterAsDhcpClientIgnoresTheRecordsWanValues) {
    // The DHCP client setting overrides every WAN and DNS value in the record. It also sets bit 6
    // of the service flags and bit 13 of the Ethernet address-mode word.
    AccessPointConfig r = defaults(2);
    r.mode.cableRouter.staticWanIp = 0;
    setText(r.mode.cableRouter.wanIp, 16, "1.2.3.4");
    setText(r.mode.cableRouter.wanMask, 16, "255.0.0.0");
    setText(r.mode.cableRouter.wanGateway, 16, "1.2.3.1");
    setText(r.mode.cableRouter.dns1, 16, "1.1.1.1");
    ASSERT_EQ(write(2, r), 0);
    EXPECT_EQ(at(image(), img::kIfAddress, 4), addr(DORVEX_PLACEHOLDER_WAN_ADDRESS));
    // Eight bytes from kIfRouter are the router word followed directly by the mask word.
    EXPECT_EQ(at(image(), img::kIfRouter, 8), (Bytes{0, 0, 0, 0, 255, 255, 255, 0}));
    EXPECT_EQ(at(image(), img::kWanAddress, 8), join({addr(DORVEX_PLACEHOLDER_WAN_ADDRESS), addr("255.255.255.0")}));
    EXPECT_EQ(at(image(), img::kDnsLow, 12), zeros(12));
    EXPECT_TRUE(getBit(image(), img::kServiceFlags, 6));
    EXPECT_TRUE(getBit(image(), img::kAddrModeEthernet, 13));
    // The routes of a router: one to the LAN's own network, kind 1.
    EXPECT_EQ(at(image(), img::kRouteCount, 2), le16(1));
    EXPECT_EQ(read(2).mode.cableRouter.staticWanIp, 0);
}

TEST_F(Record, LanBridgeStaticAndDhcpClient) {
    // A static bridge leaves bit 6 of the service flags clear, where the cable router as DHCP
    // client sets it.
    AccessPointConfig r = defaults(3);
    r.mode.lanBridge.staticIp = 1;
    setText(r.mode.lanBridge.ipAddress, 16, "192.168.1.20");
    setText(r.mode.lanBridge.subnetMask, 16, "255.255.255.0");
    setText(r.mode.lanBridge.gateway, 16, "192.168.1.1");
    ASSERT_EQ(write(3, r), 0);
    EXPECT_FALSE(getBit(image(), img::kServiceFlags, 6));
    AccessPointConfig back = read(3);
    EXPECT_EQ(back.mode.lanBridge.staticIp, 1);
    EXPECT_STREQ(back.mode.lanBridge.ipAddress, "192.168.1.20");
    EXPECT_STREQ(back.mode.lanBridge.gateway, "192.168.1.1");

    back.mode.lanBridge.staticIp = 0;
    ASSERT_EQ(write(3, back), 0);
    back = read(3);
    EXPECT_EQ(back.mode.lanBridge.staticIp, 0);
    EXPECT_STREQ(back.mode.lanBridge.ipAddress, DORVEX_PLACEHOLDER_WAN_ADDRESS);
    EXPECT_STREQ(back.mode.lanBridge.gateway, "0.0.0.0");
}

// ---- phone mode ----

struct DialCase {
    // One dial write: two digit strings, tone detection, the country setting in effect, and the
    // block expected from offset 410 on.
    const char* s1;
    const char* s2;
    uint16_t toneDetect;
    int countrySetting;
    Bytes block;  // from byte 410: prefix length, then the block bytes
};

// Maps a block index to its image offset. Byte 0 is at 411, and later bytes come in pairs at the
// start of 16-byte rows from 426: j=1,2 go to 426 and 427, j=9 to 490, and j=40 to 426 + 16 * 19 +
// 1 = 731.
size_t blockOffset(size_t j) { return j == 0 ? 411 : 426 + 16 * ((j - 1) / 2) + (j - 1) % 2; }

TEST_F(Record, DialBlockPacksTheDigitsBehindTheCountryPrefix) {
    // After the nine-character prefix, digits are packed two to a byte, high nibble first. Each
    // string is padded to a whole byte on its own: "12345" then "678" gives 12 34 50 67 80. The
    // hex characters A to F pack as their nibble values. The prefix text changes with
    // countrySetting and toneDetect as the cases list.
    const DialCase cases[] = {
        {"123", "", 1, 1, join({text("*NC43W2X1"), Bytes{0x12, 0x30}})},
        {"123", "", 0, 1, join({text("*NC43W2X4"), Bytes{0x12, 0x30}})},
        {"12345", "678", 1, 0, join({text("*NC22W2X1"), Bytes{0x12, 0x34, 0x50, 0x67, 0x80}})},
        {"", "", 0, 0, text("*NC22W2X4")},
        {"9A0B", "CDEF", 1, 1, join({text("*NC43W2X1"), Bytes{0x9A, 0x0B, 0xCD, 0xEF}})},
    };
    for (const DialCase& c : cases) {
        AccessPointConfig r = defaults(1);
        libraryState().countrySetting = c.countrySetting;
        setText(r.mode.phone.dialString1, 32, c.s1);
        setText(r.mode.phone.dialString2, 32, c.s2);
        r.mode.phone.dialToneDetect = c.toneDetect;
        // For country setting 0 the mode carries CountryPrefixFlag. Either way the write hands
        // back plain ModePhone.
        uint16_t mode = ModePhone | (c.countrySetting == 0 ? CountryPrefixFlag : 0);
        ASSERT_EQ(SetAccessPointConfig(&mode, &r), 0) << c.s1;
        EXPECT_EQ(mode, ModePhone);
        // Bytes 394 and 395 hold the lengths of the two dial strings, and 410 holds the prefix
        // length, 9.
        EXPECT_EQ(image()[394], std::strlen(c.s1));
        EXPECT_EQ(image()[395], std::strlen(c.s2));
        EXPECT_EQ(image()[410], 9);
        for (size_t j = 0; j < c.block.size(); ++j) {
            EXPECT_EQ(image()[blockOffset(j)], c.block[j]) << c.s1 << " block byte " << j;
        }
        const AccessPointConfig back = read(1);
        EXPECT_STREQ(back.mode.phone.dialString1, c.s1);
        EXPECT_STREQ(back.mode.phone.dialString2, c.s2);
        EXPECT_EQ(back.mode.phone.dialToneDetect, c.toneDetect);
    }
}

TEST_F(Record, LongestDialStringsFillTheRowsAndShorterOnesLeaveTheRest) {
    AccessPointConfig r = defaults(1);
    // Two 31-digit strings pack into 16 bytes each, so the block is 9 + 16 + 16 = 41 bytes. Its
    // last byte, index 40, holds the final digit E and a zero filler.
    const std::string d1(31, '7'), d2 = "0123456789ABCDEF0123456789ABCDE";
    setText(r.mode.phone.dialString1, 32, d1);
    setText(r.mode.phone.dialString2, 32, d2);
    ASSERT_EQ(write(1, r), 0);
    EXPECT_EQ(image()[blockOffset(40)], 0xE0);  // the last digit and the filler
    AccessPointConfig back = read(1);
    EXPECT_EQ(std::string(back.mode.phone.dialString1), d1);
    EXPECT_EQ(std::string(back.mode.phone.dialString2), d2);

    // The shorter block ends at index 9 with 0x50. Byte 40 keeps its old value, so a write does
    // not clear rows beyond its own block.
    setText(back.mode.phone.dialString1, 32, "5");
    setText(back.mode.phone.dialString2, 32, "");
    ASSERT_EQ(write(1, back), 0);
    EXPECT_EQ(image()[blockOffset(9)], 0x50);
    EXPECT_EQ(image()[blockOffset(40)], 0xE0);  // beyond the new block
    EXPECT_STREQ(read(1).mode.phone.dialString1, "5");
}

TEST_F(Record, DialBlockReadStaysInsideWhatTheImageDeclares) {
    defaults(1);
    // The stored lengths 200 and 255 exceed the 32-byte record fields, and the read stops each
    // string at 31 characters.
    image()[394] = 200;  // lengths beyond the record's fields
    image()[395] = 255;
    image()[410] = 9;
    const AccessPointConfig r = read(1);
    EXPECT_EQ(std::strlen(r.mode.phone.dialString1), 31u);
    EXPECT_EQ(std::strlen(r.mode.phone.dialString2), 31u);
}

TEST_F(Record, ModemWordCarriesHangupDiallingAndConnect) {
    struct Case {
        uint16_t hangup, dialing, autoConnect;
        // The hangup is stored in tens of seconds in the low byte and reads back rounded down. So
        // 185 stores 18 (0x12) and reads 180, and 2559 stores 255 and reads 2550.
        uint16_t word;  // from 0xF1FF kept high bits 12..15 and 8
        uint16_t readHangup;
    } cases[] = {
        {185, 1, 0, 0xFF12, 180},
        {0, 0, 1, 0xF500, 0},
        {2559, 1, 1, 0xFDFF, 2550},
    };
    for (const Case& c : cases) {
        AccessPointConfig r = defaults(1);
        put(image(), img::kModemDialWord, le16(0xF1FF));
        r.mode.phone.hangupSeconds = c.hangup;
        r.mode.phone.dialingMode = c.dialing;
        r.mode.phone.autoConnect = c.autoConnect;
        ASSERT_EQ(write(1, r), 0);
        EXPECT_EQ(at(image(), img::kModemDialWord, 2), le16(c.word)) << c.hangup;
        const AccessPointConfig back = read(1);
        EXPECT_EQ(back.mode.phone.hangupSeconds, c.readHangup);
        EXPECT_EQ(back.mode.phone.dialingMode, c.dialing);
        EXPECT_EQ(back.mode.phone.autoConnect, c.autoConnect);
    }
}

TEST_F(Record, PhoneDefaultsReadAsTheFactorySetting) {
    const AccessPointConfig r = defaults(1);
    EXPECT_STREQ(r.mode.phone.lanIp, "10.0.1.1");
    EXPECT_STREQ(r.mode.phone.lanMask, "255.255.255.0");
    EXPECT_EQ(r.mode.phone.poolSize, 16);
    EXPECT_EQ(r.mode.phone.leaseTime, 3600u);
    EXPECT_EQ(r.mode.phone.hangupSeconds, 120);
    EXPECT_EQ(r.mode.phone.dialingMode, 1);
    EXPECT_EQ(r.mode.phone.autoConnect, 0);
    EXPECT_STREQ(r.mode.phone.dns1, "0.0.0.0");
    EXPECT_STREQ(r.mode.phone.accountId, "");
}

TEST_F(Record, PppAccountAreaLayout) {
    AccessPointConfig r = defaults(5);
    // The area holds a length byte and text for the account, then for the password, with trailing
    // blanks cut, so "user@isp  " stores 8. Then come 1,0,0,0,0, the service name's length and
    // text, and zeros.
    setText(r.mode.pppoe.accountId, 40, "user@isp  ");
    setText(r.mode.pppoe.password, 32, "secret");
    setText(r.mode.pppoe.serviceName, 32, "svc");
    ASSERT_EQ(write(5, r), 0);
    const Bytes expected =
        join({Bytes{8}, text("user@isp"), Bytes{6}, text("secret"), Bytes{1, 0, 0, 0, 0, 3}, text("svc"), zeros(5)});
    EXPECT_EQ(at(image(), img::kPppAccount, expected.size()), expected);
    const AccessPointConfig back = read(5);
    EXPECT_STREQ(back.mode.pppoe.accountId, "user@isp");
    EXPECT_STREQ(back.mode.pppoe.password, "secret");
    EXPECT_STREQ(back.mode.pppoe.serviceName, "svc");

    // Phone mode writes no service name.
    AccessPointConfig phone = defaults(1);
    setText(phone.mode.phone.accountId, 40, "a");
    setText(phone.mode.phone.password, 32, "b");
    ASSERT_EQ(write(1, phone), 0);
    EXPECT_EQ(at(image(), img::kPppAccount, 10), (Bytes{1, 'a', 1, 'b', 1, 0, 0, 0, 0, 0}));
}

TEST_F(Record, PppAccountReadIsCutToTheFields) {
    defaults(5);
    // Both stored lengths are 255, and the read cuts them to the 40- and 32-byte fields: 39 'x'
    // and 31 'y'.
    Bytes area = {255};
    area.insert(area.end(), 255, 'x');
    area.push_back(255);
    area.insert(area.end(), 255, 'y');
    put(image(), img::kPppAccount, area);
    const AccessPointConfig r = read(5);
    EXPECT_EQ(std::string(r.mode.pppoe.accountId), std::string(39, 'x'));
    EXPECT_EQ(std::string(r.mode.pppoe.password), std::string(31, 'y'));
}

// ---- PPPoE ----

TEST_F(Record, PppoeWordCarriesConnectModeAndHangup) {
    struct Case {
        uint16_t connectMode, hangup, word;
    } cases[] = {{0, 0, 0x4000}, {1, 600, 0x043C}, {2, 2559, 0x06FF}};
    for (const Case& c : cases) {
        AccessPointConfig r = defaults(5);
        r.mode.pppoe.connectMode = c.connectMode;
        r.mode.pppoe.hangupSeconds = c.hangup;
        ASSERT_EQ(write(5, r), 0);
        EXPECT_EQ(at(image(), img::kPppoeWord838, 2), le16(c.word));
        EXPECT_EQ(read(5).mode.pppoe.connectMode, c.connectMode);
    }
    // Read in these terms, 0x1205 gives connect mode 0 and, from its low byte 5, a hangup of 50
    // seconds.
    put(image(), img::kPppoeWord838, le16(0x1205));
    EXPECT_EQ(read(5).mode.pppoe.connectMode, 0);
    EXPECT_EQ(read(5).mode.pppoe.hangupSeconds, 50);
}

TEST_F(Record, PppoeEthernetBridgeSetsBothBits) {
    // Turning on the Ethernet bridge sets bit 0 of the mode flags and bit 14 of the Ethernet
    // address-mode word, yet the config mode still reads as ModePppoe.
    AccessPointConfig r = defaults(5);
    r.mode.pppoe.ethernetBridge = 1;
    ASSERT_EQ(write(5, r), 0);
    EXPECT_TRUE(getBit(image(), img::kModeFlags, 0));
    EXPECT_TRUE(getBit(image(), img::kAddrModeEthernet, 14));
    uint16_t mode = 0;
    GetConfigMode(&mode);
    EXPECT_EQ(mode, ModePppoe);
    EXPECT_EQ(read(5).mode.pppoe.ethernetBridge, 1);
}

// ---- refusals ----

TEST_F(Record, ValuesOutsideTheRecordsLimitsChangeNothing) {
    struct Case {
        uint16_t mode;
        // Limits seen in these cases: hangup up to 2559, since 2560 would need 256 tens; connect
        // mode up to 2; a phone pool of 300 that overflows the default subnet; and a PPPoE LAN
        // address of 10.0.1.255.
        void (*spoil)(AccessPointConfig&);
    } cases[] = {
        {ModePhone, [](AccessPointConfig& r) { r.mode.phone.hangupSeconds = 2560; }},
        {ModePppoe, [](AccessPointConfig& r) { r.mode.pppoe.hangupSeconds = 2560; }},
        {ModePppoe, [](AccessPointConfig& r) { r.mode.pppoe.connectMode = 3; }},
        {ModePhone, [](AccessPointConfig& r) { r.mode.phone.poolSize = 300; }},
        {ModePppoe, [](AccessPointConfig& r) { setText(r.mode.pppoe.lanIp, 16, "10.0.1.255"); }},
    };
    for (const Case& c : cases) {
        AccessPointConfig r = defaults(c.mode);
        // The trailing blanks and the new key are there to show that a refused write neither
        // stores nor cuts anything. The caller's record stays byte for byte as given, unlike after
        // a successful write.
        setText(r.administrator, 64, "trailing   ");
        setText(r.encryptionKey, 32, "newkey");
        c.spoil(r);
        const AccessPointConfig given = r;
        const Image before = image();
        // The flag travels with the refused write, yet countrySetting must still be 1 afterwards.
        uint16_t mode = c.mode | CountryPrefixFlag;
        EXPECT_EQ(SetAccessPointConfig(&mode, &r), DORVEX_RECORD_REFUSED);
        EXPECT_EQ(image(), before);
        EXPECT_EQ(std::memcmp(&r, &given, sizeof r), 0);
        EXPECT_EQ(libraryState().countrySetting, 1);
    }
}

TEST_F(Record, NullArgumentsAreRefused) {
    // A null mode or a null record is refused by both calls.
    AccessPointConfig r{};
    uint16_t mode = 2;
    EXPECT_EQ(GetAccessPointConfig(nullptr, &r), DORVEX_RECORD_REFUSED);
    EXPECT_EQ(GetAccessPointConfig(&mode, nullptr), DORVEX_RECORD_REFUSED);
    EXPECT_EQ(SetAccessPointConfig(&mode, nullptr), DORVEX_RECORD_REFUSED);
}

// ---- round trips ----

class RoundTrip : public Record, public ::testing::WithParamInterface<uint16_t> {};

// A record read and written back unchanged, twice, leaves the image as the first write
// left it and reads back the same record.
TEST_P(RoundTrip, AnUnchangedRecordIsStable) {
    // Runs once for each of modes 1 to 5. A hex key and an SSID are written first, so the record
    // under test differs from the defaults.
    const uint16_t mode = GetParam();
    AccessPointConfig r = defaults(mode);
    setText(r.encryptionKey, 32, "0x0102030405");
    setText(r.ssid, 32, "network-name");
    ASSERT_EQ(write(mode, r), 0);
    const Image once = image();
    const AccessPointConfig first = read(mode);
    AccessPointConfig again = first;
    // Writing back an unchanged record must leave the image exactly as the first write left it,
    // including the key slots and cut texts.
    ASSERT_EQ(write(mode, again), 0);
    EXPECT_EQ(image(), once);
    const AccessPointConfig second = read(mode);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
}

// Each parameter's name is "Mode" followed by its number, as in Mode1 to Mode5.
INSTANTIATE_TEST_SUITE_P(EveryMode, RoundTrip, ::testing::Values(1, 2, 3, 4, 5),
                         ulvo::test::namedBy([](int mode) { return "Mode" + std::to_string(mode); }));

}  // namespace
