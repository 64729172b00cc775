// The image transfer and the firmware upload through the access points' agents: what a
// read serves, which uploads an access point takes, and that it then runs with them.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/dorvex/mode_defaults.h"
#include "tests/lab_snmp/ap_lab.h"

namespace ulvo::test {
namespace {

namespace img = dorvex::img;
using Image = std::vector<uint8_t>;
using namespace std::chrono_literals;

// The firmware takes 929 full chunks of 256 bytes; its two-byte transfer sum needs a 930th.
constexpr size_t kFirmwareSize = 237824;  // the upgrade utility's image
constexpr int kFirmwareChunks = 930;

// Each byte becomes two lowercase hex digits. The buffer of 3 leaves room for snprintf's NUL.
std::string hexOf(const uint8_t* data, size_t length) {
    std::string out;
    char pair[3];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", data[i]);
        out += pair;
    }
    return out;
}

// The span has a fixed extent over the first kImageSize bytes, so the image must be at least that
// long.
std::span<uint8_t, dorvex::kImageSize> whole(Image& image) {
    return std::span<uint8_t, dorvex::kImageSize>(image.data(), dorvex::kImageSize);
}

// The network name's two-byte pieces, one per 16-byte row.
void putSsid(Image& image, const std::string& name) {
    // Byte i goes to row i/2, at column offset i%2. For example, i=5 lands at kSsidColumn +
    // 2*kRowSize + 1. Bytes past the name are zeroed up to kSsidSize.
    for (size_t i = 0; i < img::kSsidSize; ++i) {
        image[img::kSsidColumn + img::kRowSize * (i / 2) + i % 2] = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
    }
}

void putText(Image& image, size_t offset, size_t width, const std::string& text) {
    // The field is zeroed first, so shorter text stays NUL-terminated within the width.
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(offset), width, uint8_t{0});
    std::copy(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The image read through peer, checked for its two sums.
Image readImage(SnmpPeer& peer) {
    const std::vector<uint8_t> stream = readStream(peer);
    EXPECT_EQ(stream.size(), dorvex::kImageStreamSize);
    // An empty result lets callers stop on ASSERT_FALSE(image.empty()).
    if (stream.size() != dorvex::kImageStreamSize) return {};
    EXPECT_TRUE(dorvex::streamSumValid(stream, dorvex::kImageSize));
    // After the image and its two-byte transfer sum, the rest of the last chunk must be zero
    // padding.
    EXPECT_TRUE(std::all_of(stream.begin() + dorvex::kImageSize + 2, stream.end(), [](uint8_t b) { return b == 0; }));
    Image image(stream.begin(), stream.begin() + dorvex::kImageSize);
    EXPECT_TRUE(dorvex::imageChecksumValid(whole(image)));
    return image;
}

TEST_F(ApLabTest, AReadServesTheImageWithItsChecksumAndTransferSum) {
    startTwoAps();
    auto p = peer(2);
    const Image image = readImage(*p);
    ASSERT_FALSE(image.empty());
    // The lab's hex dump of the stored image must equal the served bytes plus a newline.
    EXPECT_EQ(lab().ctl("ap image 2"), hexOf(image.data(), image.size()) + "\n");
    // The image holds what the access point runs with.
    EXPECT_EQ(image[img::kSsidColumn], 's');
    EXPECT_EQ(image[img::kSsidColumn + 1], 'e');
    EXPECT_EQ(image[img::kSsidColumn + img::kRowSize], 'c');
    EXPECT_EQ(dorvex::getWord(image, img::kChannel), 6);
    // The community slot holds a NUL-terminated string, so it can be read as a C string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[img::kCommunitySlot])), kDefaultCommunity);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[img::kSysName])), "TVRA-M470 3a0b08");
}

// A wizard shows what it downloads: an access point fresh from the factory, or switched to
// another mode in the lab, holds that mode's defaults (120 s hang-up and tone dialling in
// phone mode, the DHCP pool, the route table, ...) and its factory key, the last five
// characters of its ID, with encryption on.
TEST_F(ApLabTest, AFactoryFreshAccessPointHoldsTheDefaultsOfItsMode) {
    // Only access point 1 exists at the start, so the ones added get ids 2 through 6.
    startLab();
    // By access point: 1 is 3a0b07, the others follow it.
    const char* const kFactoryKeys[] = {"", "a0b07", "a0b08", "a0b09", "a0b0a", "a0b0b", "a0b0c"};
    for (int mode = 1; mode <= 5; ++mode) {
        const int added = mode + 1;
        // Adding with mode m yields id m+1, which the key table's index relies on.
        EXPECT_NE(lab().ctl("ap add mode=" + std::to_string(mode)).find("id=" + std::to_string(added)), std::string::npos);
        // Access point 1 is switched to the same mode, so a switched and a factory-fresh image are
        // checked against the same defaults.
        lab().ctl("ap set 1 mode=" + std::to_string(mode));
        for (const int ap : {added, 1}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + (ap == 1 ? ", switched" : ", from the factory"));
            const Image image = readImage(*peer(ap));
            ASSERT_FALSE(image.empty());
            for (const dorvex_test::Golden& g : dorvex_test::goldenDefaults(mode)) {
                Image expected = g.fromZero;
                // The golden bytes assume a zeroed image. The wireless flags byte also carries the
                // encryption bit because the factory key is set.
                if (g.offset == img::kWirelessFlags) expected[0] |= 1 << img::kEncryptionOnBit;  // the key's
                EXPECT_EQ(Image(image.begin() + g.offset, image.begin() + g.offset + g.fromZero.size()), expected)
                    << "offset " << g.offset;
            }
            EXPECT_EQ(show(ap)["mode"], std::to_string(mode));
            // Index 0 of the table is unused, since access point ids start at 1.
            const std::string key = kFactoryKeys[ap];
            EXPECT_EQ(dorvex::getWord(image, img::kKeyLength), 5);
            EXPECT_EQ(std::string(image.begin() + img::kKeyBytes, image.begin() + img::kKeyBytes + 5), key);
            EXPECT_EQ(image[img::kEncryptionWord] & (1 << img::kEncryptionBit), 1 << img::kEncryptionBit);
        }
    }
}

TEST_F(ApLabTest, AKeySetInTheLabIsInTheImageInTheFormTheRecordReads) {
    startTwoAps();
    struct Case {
        const char* key;
        uint16_t length;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"abcde", 5, {'a', 'b', 'c', 'd', 'e'}},
        {"abcdefghijkl", 12, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'}},  // twelve, not hex
        {"0x01020304ff", 5, {0x01, 0x02, 0x03, 0x04, 0xff}},
        {"mnopqrstuvwxy", 13, {'m', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y'}},
        // As many as the slot holds: all of them, with no room left for a NUL.
        {"NOPQRSTUVWXYZ[", 14, {'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '['}},
    };
    // A 12-character key is stored as raw text, a "0x" key with 10 hex digits becomes 5 bytes, and
    // 14 characters fill the slot with no room for a NUL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        lab().ctl(std::string("ap set 1 key=") + c.key);
        const Image image = readImage(*peer(1));
        ASSERT_FALSE(image.empty());
        EXPECT_EQ(dorvex::getWord(image, img::kKeyLength), c.length);
        EXPECT_EQ(Image(image.begin() + img::kKeyBytes, image.begin() + img::kKeyBytes + c.length), c.bytes);
    }
}

// What the lab cannot hold as given it refuses, and the access point keeps what it had.
TEST_F(ApLabTest, ANameOrKeyLongerThanTheImageHoldsIsRefused) {
    startTwoAps();
    // A 32-character name fits the network name's pieces exactly.
    const std::string name32 = "0123456789abcdefghijklmnopqrstuv";
    lab().ctl("ap set 1 ssid=" + name32 + " key=fghij");
    const Image before = readImage(*peer(1));
    ASSERT_FALSE(before.empty());
    std::string stored;
    // The name is reassembled by the same row and column layout that putSsid writes.
    for (size_t i = 0; i < img::kSsidSize; ++i) {
        stored += static_cast<char>(before[img::kSsidColumn + img::kRowSize * (i / 2) + i % 2]);
    }
    EXPECT_EQ(stored, name32);
    // A 33-character name and a 15-character key each exceed what the image holds.
    for (const std::string& item : {"ssid=" + name32 + "w", std::string("key=ABCDEFGHIJKLMNO")}) {
        SCOPED_TRACE(item);
        // command reports the refusal through ok and does not throw as ctl does.
        EXPECT_FALSE(lab().command({"ap", "set", "1", item}).ok);
        const size_t eq = item.find('=');
        // The world key path must refuse the same value.
        EXPECT_FALSE(lab().command({"world", "set", "ap.1." + item.substr(0, eq), item.substr(eq + 1)}).ok);
        EXPECT_TRUE(readImage(*peer(1)) == before) << "the image changed";
    }
}

TEST_F(ApLabTest, AnUploadWithRightSumsIsTakenAndTheAccessPointRunsWithIt) {
    startTwoAps();
    // The card is told the new name and key before the upload, and it starts unassociated (-1).
    lab().ctl({"world", "set", "card.desiredSsid", "renamed net", "card.key", "abcde"});
    EXPECT_NE(lab().ctl("card show").find("associatedAp=-1\n"), std::string::npos);

    auto p = peer(1);
    Image image = readImage(*p);
    ASSERT_FALSE(image.empty());
    putSsid(image, "renamed net");
    dorvex::putWord(image, img::kChannel, 3);
    dorvex::putWord(image, img::kKeyLength, 5);
    std::copy_n("abcde", 5, image.begin() + img::kKeyBytes);
    dorvex::putBit(image, img::kEncryptionWord, 3, true);
    dorvex::putBit(image, img::kWirelessFlags, 7, true);
    putText(image, img::kCommunitySlot, img::kPasswordSlotSize, "new-pass");
    // The checksum is stored after every edit and before the stream is built; an edit made later
    // would make the upload's checksum wrong.
    dorvex::storeImageChecksum(whole(image));
    // The chunk stream appends the transfer sum and the zero padding to the image.
    const std::vector<uint8_t> stream = dorvex::buildChunkStream(image);

    // writeChunks stops at the first refusal, so a final status of 0 means all 68 chunks were
    // taken.
    const SnmpAnswer written = writeChunks(*p, stream, dorvex::kImageChunks);
    ASSERT_TRUE(written.answered);
    ASSERT_EQ(written.status, 0);
    // The commit's answer echoes the length sent, which is 17336 for the image.
    const SnmpAnswer done = commit(*p, static_cast<long>(dorvex::kImageSize));
    ASSERT_TRUE(done.answered);
    EXPECT_EQ(done.status, 0);
    ASSERT_EQ(done.vars.size(), 1u);
    EXPECT_EQ(done.vars[0].type, ASN_INTEGER);
    EXPECT_EQ(done.vars[0].integer, 17336);

    const auto values = show(1);
    EXPECT_EQ(values.at("ssid"), "renamed net");
    EXPECT_EQ(values.at("channel"), "3");
    EXPECT_EQ(values.at("key"), "abcde");
    EXPECT_EQ(show(2).at("ssid"), "second-net");
    // The card associates with access point 1 once its name and key match what the card wants.
    EXPECT_NE(lab().ctl("card show").find("associatedAp=1\n"), std::string::npos) << lab().ctl("card show");
    EXPECT_NE(lab().ctl("snmp events 1").find("image adopted: ssid=renamed net channel=3"), std::string::npos);

    // The new setup password now guards the transfer objects, and the image reads back.
    const SnmpAnswer refused = p->get({chunkOid(apoid::kApReadChunk, 1)});
    ASSERT_TRUE(refused.answered);
    EXPECT_EQ(refused.status, SNMP_ERR_NOSUCHNAME);
    SnmpPeer withPassword(address(1), lab().snmpPort(), "new-pass");
    // Reading back with the new password yields exactly the uploaded image.
    EXPECT_EQ(readImage(withPassword), image);
}

TEST_F(ApLabTest, AnUploadWithAWrongSumIsRefusedAndChangesNothing) {
    startTwoAps();
    auto p = peer(1);
    Image image = readImage(*p);
    ASSERT_FALSE(image.empty());
    putSsid(image, "never");
    dorvex::storeImageChecksum(whole(image));
    const std::vector<uint8_t> good = dorvex::buildChunkStream(image);

    struct Case {
        std::string name;
        std::vector<uint8_t> stream;
        int chunks;
        long length;
        std::string reason;
    };
    // Flipping the low bit of the first transfer sum byte breaks only that sum.
    std::vector<uint8_t> badSum = good;
    badSum[dorvex::kImageSize] ^= 0x01;
    Image badImage = image;
    badImage[1000] += 1;  // after the checksum was stored: the transfer sum covers the change
    const std::vector<Case> cases = {
        {"transfer sum", badSum, dorvex::kImageChunks, 17336, "transfer sum wrong"},
        {"image checksum", dorvex::buildChunkStream(badImage), dorvex::kImageChunks, 17336, "image checksum wrong"},
        {"missing chunk", good, dorvex::kImageChunks - 1, 17336, "chunk 68 missing"},
        {"stream length", good, dorvex::kImageChunks, 17408, "length 17408"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lab().ctl("snmp events 1 clear");
        // The chunk writes themselves are accepted; each fault is found only at commit.
        ASSERT_EQ(writeChunks(*p, c.stream, c.chunks).status, 0);
        const SnmpAnswer done = commit(*p, c.length);
        ASSERT_TRUE(done.answered);
        EXPECT_EQ(done.status, SNMP_ERR_BADVALUE);
        // The network name stays the factory one, so no refused image was adopted.
        EXPECT_EQ(show(1).at("ssid"), "3a0b07");
        EXPECT_NE(lab().ctl("snmp events 1").find("image refused: " + c.reason), std::string::npos)
            << lab().ctl("snmp events 1");
    }
    // A refused commit ends the upload: the chunks written before it are gone.
    EXPECT_EQ(commit(*p, 17336).status, SNMP_ERR_BADVALUE);
    EXPECT_NE(lab().ctl("snmp events 1").find("chunk 1 missing"), std::string::npos);
}

TEST_F(ApLabTest, ChunkWritesOutsideTheStreamOrOfTheWrongFormAreRefused) {
    startTwoAps();
    auto p = peer(1);
    struct Case {
        SnmpVar var;
        long status;
    };
    // Outside the stream are chunk 69, past the image's 68, and chunk 0. The wrong forms are a
    // short chunk, an integer for a chunk, a commit given as octets and an upgrade start of 2.
    // Objects that are not writable read as noSuchName.
    const Case cases[] = {
        {SnmpVar::octets(chunkOid(apoid::kApWriteChunk, 69), std::vector<uint8_t>(256)), SNMP_ERR_NOSUCHNAME},
        {SnmpVar::octets(chunkOid(apoid::kApWriteChunk, 0), std::vector<uint8_t>(256)), SNMP_ERR_NOSUCHNAME},
        {SnmpVar::octets(chunkOid(apoid::kApWriteChunk, 5), std::vector<uint8_t>(255)), SNMP_ERR_BADVALUE},
        {SnmpVar::number(chunkOid(apoid::kApWriteChunk, 5), 7), SNMP_ERR_BADVALUE},
        {SnmpVar::octets(apoid::kApTransferCommit, {0x43, 0xb8}), SNMP_ERR_BADVALUE},
        {SnmpVar::number(apoid::kApUpgradeStart, 2), SNMP_ERR_BADVALUE},
        {SnmpVar::number(apoid::kSysName, 1), SNMP_ERR_NOSUCHNAME},
        {SnmpVar::number(chunkOid(apoid::kApReadChunk, 1), 1), SNMP_ERR_NOSUCHNAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.var.oid);
        const SnmpAnswer a = p->set({c.var});
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(a.status, c.status);
    }
}

TEST_F(ApLabTest, TheFirmwareUpgradeTakesTheWholeImageAfterItsStart) {
    startTwoAps();
    auto p = peer(1);
    std::vector<uint8_t> firmware(kFirmwareSize);
    // The pattern varies from chunk to chunk, so a misplaced chunk would change the stored bytes.
    for (size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    const std::vector<uint8_t> stream = dorvex::buildChunkStream(firmware);
    ASSERT_EQ(dorvex::chunkCount(kFirmwareSize), kFirmwareChunks);

    // Without the upgrade start only the image's 68 chunks exist.
    EXPECT_EQ(p->set({SnmpVar::octets(chunkOid(apoid::kApWriteChunk, 100), std::vector<uint8_t>(256))}).status,
              SNMP_ERR_NOSUCHNAME);

    // Starting the upgrade opens the firmware's larger chunk range.
    ASSERT_EQ(p->set({SnmpVar::number(apoid::kApUpgradeStart, 1)}).status, 0);
    ASSERT_EQ(writeChunks(*p, stream, kFirmwareChunks).status, 0);
    ASSERT_EQ(p->set({SnmpVar::number(apoid::kApImageLength, static_cast<long>(kFirmwareSize))}).status, 0);
    const SnmpAnswer done = commit(*p, static_cast<long>(kFirmwareSize));
    ASSERT_TRUE(done.answered);
    EXPECT_EQ(done.status, 0);

    // The firmware command returns the stored length, then the requested bytes in hex.
    EXPECT_EQ(lab().ctl("ap firmware 1 0 32"), "length=237824\n" + hexOf(firmware.data(), 32) + "\n");
    // 237792 is 237824 minus 32, so these are the last 32 bytes.
    EXPECT_EQ(lab().ctl("ap firmware 1 237792 32"),
              "length=237824\n" + hexOf(firmware.data() + 237792, 32) + "\n");
    EXPECT_NE(lab().ctl("snmp events 1").find("firmware stored: 237824 bytes"), std::string::npos);
    EXPECT_EQ(show(1).at("ssid"), "3a0b07");  // the running configuration is not the firmware

    // A second upgrade whose sum is wrong keeps the firmware taken before.
    std::vector<uint8_t> broken = stream;
    // Flipping the top bit of the transfer sum's second byte breaks the sum.
    broken[kFirmwareSize + 1] ^= 0x80;
    ASSERT_EQ(p->set({SnmpVar::number(apoid::kApUpgradeStart, 1)}).status, 0);
    ASSERT_EQ(writeChunks(*p, broken, kFirmwareChunks).status, 0);
    ASSERT_EQ(p->set({SnmpVar::number(apoid::kApImageLength, static_cast<long>(kFirmwareSize))}).status, 0);
    EXPECT_EQ(commit(*p, static_cast<long>(kFirmwareSize)).status, SNMP_ERR_BADVALUE);
    // The firmware stored before is kept unchanged after the refused upgrade.
    EXPECT_EQ(lab().ctl("ap firmware 1 0 32"), "length=237824\n" + hexOf(firmware.data(), 32) + "\n");
    EXPECT_NE(lab().ctl("snmp events 1").find("firmware refused: transfer sum wrong"), std::string::npos);
}

}  // namespace
}  // namespace ulvo::test
