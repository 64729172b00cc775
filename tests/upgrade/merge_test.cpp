// The checks and the merge on configurations made from the carried image's own default,
// changed as each case needs, against the carried image or a changed copy of it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/dorvex/config_image.h"
#include "tests/support/case_names.h"
#include "tests/upgrade/merge_cases.h"
#include "upgrade/firmware_image.h"
#include "upgrade/merge.h"

namespace {

using namespace fennick;
namespace img = dorvex::img;
using dorvex::getWord;
using dorvex::putWord;

// Byte offsets into the configuration image used below. kRow29 starts four 16-byte rows whose word
// at +2 names a key slot, kRow6 + 2 holds the encryption bit, and kTypes starts one word per
// interface giving its kind.
constexpr size_t kRow29 = 710, kRow6 = 342, kTypes = 246;
// The kind word the carried image keeps for the second interface, at kTypes + 2, which must
// survive when later interfaces are dropped.
constexpr uint16_t kType80211 = 12;

// Each test starts from the carried image and a configuration cut from it, so the configuration
// begins with the image's own defaults and differs only where a test writes.
class MergeTest : public ::testing::Test {
protected:
    // firmware holds the whole carried image; config takes its first kImageSize bytes, the
    // configuration area, before the community and system name are written over them.
    MergeTest() : firmware(carriedFirmware().begin(), carriedFirmware().end()) {
        std::copy_n(firmware.begin(), dorvex::kImageSize, config.begin());
        // An access point's configuration as the current firmware keeps it.
        putText(img::kCommunitySlot, "secret1");
        putText(img::kSysName, "TVRA-M470 3a0b07");
    }

    // original is taken just before the merge, so expectUnchanged and expectBodyKept compare with
    // the image as this call received it, even when a test merges twice.
    MergeResult merge(const MergeInput& input = normal()) {
        original = firmware;
        return checkAndMerge(config, firmware, input);
    }
    // The fields are reset mode, the access point's version, the image's version, the typed
    // password and the id, in the order MergeCaseTest also builds them.
    static MergeInput normal() { return {false, 3.80, 3.83, "typed-pw", "3a0b07"}; }

    // Clears the 32-byte slot and copies the text without its NUL, so the text must be at most 31
    // bytes to stay terminated; "secret1" fills bytes 0 to 6 and leaves 7 to 31 zero.
    void putText(size_t at, const std::string& text) {
        std::fill_n(config.begin() + at, 32, uint8_t{0});
        std::memcpy(&config[at], text.data(), text.size());
    }
    // Reads up to the first zero byte from the merged image, so it relies on the slot holding a
    // terminator.
    std::string merged(size_t at) const { return std::string(reinterpret_cast<const char*>(&firmware[at])); }
    // Any test that edits a fresh copy of the configuration calls this after its edits, so the
    // configuration's checksum matches its bytes.
    void storeChecksum() { dorvex::storeImageChecksum(config); }

    // Only the configuration area may change, and only on success.
    void expectUnchanged() const { EXPECT_TRUE(firmware == original); }
    // Everything past the configuration area must match byte for byte, and the merged area must
    // carry a valid checksum of its own.
    void expectBodyKept() const {
        EXPECT_TRUE(std::equal(firmware.begin() + dorvex::kImageSize, firmware.end(), original.begin() + dorvex::kImageSize));
        EXPECT_TRUE(dorvex::imageChecksumValid(std::span<const uint8_t, dorvex::kImageSize>(firmware.data(), dorvex::kImageSize)));
    }

    // original stays empty until the first call to merge().
    std::vector<uint8_t> firmware, original;
    dorvex::Image config{};
};

// The image's option words win over the configuration's, while ordinary settings such as the
// channel and the text slots come from the configuration.
TEST_F(MergeTest, AConfigurationMergesIntoTheImagesHeaderAndKeepsItsOwnValues) {
    config[img::kOptionWords + 11] = 0x77;  // the image's option words replace the configuration's
    putWord(config, img::kChannel, 6);
    ASSERT_EQ(merge(), MergeResult::kMerged);
    expectBodyKept();
    // The first 86 bytes all come from the image, so the 0x77 written into the configuration's
    // option words is gone.
    EXPECT_TRUE(std::equal(firmware.begin(), firmware.begin() + 86, original.begin()));
    EXPECT_EQ(getWord(firmware, img::kChannel), 6);
    EXPECT_EQ(merged(img::kCommunitySlot), "secret1");
    EXPECT_EQ(merged(img::kSysName), "TVRA-M470 3a0b07");
}

// Flipping one bit at byte 5, 6 or 73 makes the header differ from the firmware's, and the merge
// must stop without touching the image.
TEST_F(MergeTest, AHeaderThatIsNotTheFirmwaresIsRefusedBeforeAnyMerge) {
    for (size_t at : {size_t{5}, size_t{6}, size_t{73}}) {
        SCOPED_TRACE(at);
        // Each pass starts again from the image's own area, so exactly one byte differs.
        std::copy_n(firmware.begin(), dorvex::kImageSize, config.begin());
        config[at] ^= 0x01;
        EXPECT_EQ(merge(), MergeResult::kRefused);
        expectUnchanged();
    }
    // Bytes 26 to 29 are not part of the signature.
    std::copy_n(firmware.begin(), dorvex::kImageSize, config.begin());
    config[27] = 0x55;
    EXPECT_EQ(merge(), MergeResult::kMerged);
}

// Below 3.7 the DHCP client bit survives only for a cable router or a bridge whose Ethernet
// address uses DHCP; a phone or a local-only setup loses it. A 3.80 source keeps everything.
TEST_F(MergeTest, FromBelow37TheDhcpClientBitGoesUnlessACableOrBridgeAddressIsDhcp) {
    const struct {
        const char* what;
        bool phone, bridged, localOnly, dhcp;
        double from;
        bool keeps;
    } cases[] = {
        {"3.6 cable router, static address", false, false, false, false, 3.6, false},
        {"3.6 cable router, DHCP client", false, false, false, true, 3.6, true},
        {"3.6 bridge, DHCP client", false, true, false, true, 3.6, true},
        {"3.6 local only, DHCP", false, true, true, true, 3.6, false},
        {"3.6 phone, DHCP", true, true, false, true, 3.6, false},
        {"3.80 cable router, static address", false, false, false, false, 3.80, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::copy_n(firmware.begin(), dorvex::kImageSize, config.begin());
        dorvex::putBit(config, img::kPhoneFlagWord, img::kPhoneModeBit, c.phone);
        dorvex::putBit(config, img::kModeFlags, img::kBridgedBit, c.bridged);
        dorvex::putBit(config, img::kModeFlags, img::kLocalOnlyBit, c.localOnly);
        dorvex::putBit(config, img::kAddrModeEthernet, img::kAddrDhcpBit, c.dhcp);
        // The modem's DHCP bit is set in every case, so the migration clearing it is visible.
        dorvex::putBit(config, img::kAddrModeModem, img::kAddrDhcpBit, true);
        // The client bit starts set in every case, so only the migration can clear it.
        config[img::kServiceFlags] |= 1u << img::kDhcpClientBit;
        // Set to 1 so that a migrated configuration shows the word zeroed.
        putWord(config, img::kModeWord1122, 1);
        storeChecksum();
        MergeInput input = normal();
        input.accessPointVersion = c.from;
        ASSERT_EQ(merge(input), MergeResult::kMerged);
        EXPECT_EQ((firmware[img::kServiceFlags] >> img::kDhcpClientBit) & 1, c.keeps ? 1 : 0);
        // 3.6 is below 3.7 and migrates; 3.80 is not and keeps the modem bit and the word as
        // given.
        const bool migrated = c.from < 3.7;
        EXPECT_EQ(dorvex::getBit(firmware, img::kAddrModeModem, img::kAddrDhcpBit), !migrated);
        EXPECT_EQ(getWord(firmware, img::kModeWord1122), migrated ? 0 : 1);
    }
}

// Three kinds of empty slot: an empty community, an unterminated 32-byte text and a counted slot
// whose count is too large.
TEST_F(MergeTest, AnEmptyCommunityTakesTheTypedPasswordAndEmptySlotsTheImagesOwn) {
    putText(img::kCommunitySlot, "");
    const std::string longText(32, 'p');  // no NUL in its 32 bytes
    // Fills the whole slot at 86 so no terminator is left inside it.
    std::memcpy(&config[86], longText.data(), 32);
    config[182] = 40;  // a counted slot longer than 31: empty
    ASSERT_EQ(merge(), MergeResult::kMerged);
    EXPECT_EQ(merged(img::kCommunitySlot), "typed-pw");
    // The merge keeps the first 31 characters and writes a zero at byte 117, which is 86 + 31.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&firmware[86]), 32), std::string(31, 'p') + '\0');
    // The marks of "no password" do not reach the firmware: the image's empty slots do.
    EXPECT_TRUE(std::all_of(firmware.begin() + 182, firmware.begin() + 246, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(firmware.begin() + 118, firmware.begin() + 150, [](uint8_t b) { return b == 0; }));
}

// Four rows each name a key slot (0x01, 0x11, 0x21, 0x31) or none; encryption is switched on in
// every case and only the key length varies.
TEST_F(MergeTest, EncryptionNeedsAKeySlotThatHoldsAKey) {
    const struct {
        const char* what;
        uint16_t slotValue;
        uint16_t keyLength;
        MergeResult result;
    } cases[] = {
        {"slot 0 holds a key", 0x01, 5, MergeResult::kMerged},
        {"slot 0 named, but empty", 0x01, 0, MergeResult::kFailed},
        {"no slot named: repaired, encryption off", 0, 5, MergeResult::kMerged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::copy_n(firmware.begin(), dorvex::kImageSize, config.begin());
        // With slots named, row r gets 0x01 + 0x10 * r, so row 3 gets 0x31; without, every row
        // gets 0.
        for (size_t r = 0; r < 4; ++r) putWord(config, kRow29 + 16 * r + 2, c.slotValue ? 0x01 + 0x10 * r : 0);
        dorvex::putBit(config, kRow6 + 2, img::kEncryptionBit, true);
        putWord(config, img::kKeyLength, c.keyLength);
        std::memcpy(&config[img::kKeyBytes], "k3y42", 5);
        storeChecksum();
        EXPECT_EQ(merge(), c.result);
        // A failed merge must leave the image exactly as it was.
        if (c.result != MergeResult::kMerged) {
            expectUnchanged();
            continue;
        }
        // The repaired case also expects 0x01 and 0x31, so the repair writes the slot names back
        // even though the configuration had zeros.
        EXPECT_EQ(getWord(firmware, kRow29 + 2), 0x01);
        EXPECT_EQ(getWord(firmware, kRow29 + 16 * 3 + 2), 0x31);
        // Encryption stays on only where the configuration named slots that hold a key.
        EXPECT_EQ(dorvex::getBit(firmware, kRow6 + 2, img::kEncryptionBit), c.slotValue != 0);
        EXPECT_EQ(getWord(firmware, img::kKeyLength), c.slotValue ? 5 : 0);  // repaired slots are cleared
    }
}

// In reset mode the image's own defaults are merged; the SSID, key and system name are filled from
// the id, and the typed password is ignored.
TEST_F(MergeTest, TheResetModeGivesTheImagesDefaultTheAccessPointsIdentity) {
    // The image's own area replaces the configuration, dropping the text the constructor wrote, so
    // whatever is checked below comes from the merge.
    std::copy_n(firmware.begin(), dorvex::kImageSize, config.begin());
    ASSERT_EQ(merge({true, 0, 3.83, "typed-pw", "3a0b07"}), MergeResult::kMerged);
    expectBodyKept();
    std::string ssid;
    // Each of three cells 16 bytes apart holds two characters of the id: "3a", then "0b", then
    // "07".
    for (size_t k = 0; k < 3; ++k) ssid.append(reinterpret_cast<const char*>(&firmware[img::kSsidColumn + 16 * k]), 2);
    EXPECT_EQ(ssid, "3a0b07");
    EXPECT_EQ(firmware[img::kSsidColumn + 16 * 3], 0);
    EXPECT_EQ(getWord(firmware, img::kKeyLength), 5);
    // The key is the id's last five characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&firmware[img::kKeyBytes]), 5), "a0b07");
    EXPECT_EQ(merged(img::kSysName), "TVRA-M470 3a0b07");
    EXPECT_EQ(merged(img::kCommunitySlot), "ravelk");  // the typed password is not used
}

// Options are compared between the configuration and the image: services the build lacks are
// pruned, while an image offering more than the configuration is refused.
TEST_F(MergeTest, OptionsDecideWhatIsKeptWhatIsPrunedAndWhatIsRefused) {
    // A service the access point's build does not offer is pruned.
    dorvex::putBit(config, img::kModeFlags, 1, true);
    ASSERT_EQ(merge(), MergeResult::kMerged);
    EXPECT_FALSE(dorvex::getBit(firmware, img::kModeFlags, 1));
    EXPECT_TRUE(dorvex::getBit(firmware, img::kModeFlags, img::kLanServerBit));  // offered by word 80 bit 4

    // A new image that offers one option more, or one interface kind more, is refused.
    for (auto change : {+[](std::vector<uint8_t>& f) { f[75] |= 0x20; }, +[](std::vector<uint8_t>& f) { f[78] |= 0x10; },
                        +[](std::vector<uint8_t>& f) { f[74] = 0x03; }, +[](std::vector<uint8_t>& f) { f[83] |= 0x01; }}) {
        // Each pass restores the carried image, since the previous pass changed it.
        firmware.assign(carriedFirmware().begin(), carriedFirmware().end());
        std::copy_n(firmware.begin(), dorvex::kImageSize, config.begin());
        // The change is applied after the configuration was copied, so only the image offers the
        // extra option or interface kind.
        change(firmware);
        EXPECT_EQ(merge(), MergeResult::kRefused);
        expectUnchanged();
    }
}

TEST_F(MergeTest, MoreInterfacesThanTheImageHasLoseTheLastOnes) {
    // Both builds have four interfaces; the configuration names five.
    firmware[74] = (firmware[74] & 0xC0) | 3;
    // Recomputes the image's checksum so the changed header still counts as valid.
    dorvex::storeImageChecksum(std::span<uint8_t, dorvex::kImageSize>(firmware.data(), dorvex::kImageSize));
    std::copy_n(firmware.begin(), dorvex::kImageSize, config.begin());
    // Marks the fourth and fifth interface words; the merge keeps the fourth and clears the fifth.
    putWord(config, kTypes + 6, 1);
    putWord(config, kTypes + 8, 1);
    ASSERT_EQ(merge(), MergeResult::kMerged);
    EXPECT_EQ(getWord(firmware, kTypes + 6), 1);
    EXPECT_EQ(getWord(firmware, kTypes + 8), 0);
    EXPECT_EQ(getWord(firmware, kTypes + 2), kType80211);
    // A kind the build does not have at all makes the merge fail.
    std::copy_n(original.begin(), dorvex::kImageSize, config.begin());
    // Kind 3 is one the build does not have.
    putWord(config, kTypes + 6, 3);
    firmware = original;
    EXPECT_EQ(merge(), MergeResult::kFailed);
    expectUnchanged();
}

TEST_F(MergeTest, RoutingOnWithoutARouteIsRefused) {
    // Sets bit 14 of word 76 in both images, which is bit 6 of its high byte at 77.
    config[77] |= 0x40;  // both builds offer IP routing (word 76 bit 14)
    firmware[77] |= 0x40;
    // Switches routing on in the configuration.
    dorvex::putBit(config, img::kModeFlags, 2, true);
    EXPECT_EQ(merge(), MergeResult::kRefused);
    // Once the word at 2384 is set, the same configuration merges.
    putWord(config, 2384, 1);
    EXPECT_EQ(merge(), MergeResult::kMerged);
}

// The image must offer every option the configuration uses and none beyond: each option
// bit that a check or a pruning rule reads, taken from the image or given to it alone.
TEST_F(MergeTest, AnyOptionTheRulesReadThatTheImageLacksOrAddsIsRefused) {
    // These are the option words and bit numbers that the checks or pruning rules read.
    const struct {
        size_t word;
        std::vector<int> bits;
    } options[] = {
        {74, {9, 10, 11, 12, 13}},
        {76, {2, 4, 5, 6, 10, 12, 14, 15}},
        {78, {0, 1, 2, 4, 6, 7, 8, 9, 10}},
        {80, {4, 8, 9, 10, 11}},
    };
    for (const auto& o : options) {
        for (int bit : o.bits) {
            SCOPED_TRACE("word " + std::to_string(o.word) + " bit " + std::to_string(bit));
            // Each bit is tried on a fresh image and configuration, so only one bit differs.
            firmware.assign(carriedFirmware().begin(), carriedFirmware().end());
            std::copy_n(firmware.begin(), dorvex::kImageSize, config.begin());
            // The XOR covers both directions: a bit the image had is removed, and a bit it lacked
            // is added.
            putWord(firmware, o.word, static_cast<uint16_t>(getWord(firmware, o.word) ^ (1u << bit)));
            EXPECT_EQ(merge(), MergeResult::kRefused);
            expectUnchanged();
        }
    }
}

// Every step of the merge, one case at a time: the merged configuration byte for byte, or
// the refusal with the carried image unchanged.
class MergeCaseTest : public ::testing::TestWithParam<fennick_test::MergeCase> {};

// Every table case gives an image, a configuration, an input and an outcome; a merged case is
// compared over the whole configuration area, and any other case must leave the image unchanged.
TEST_P(MergeCaseTest, MergesAsTheRulesSay) {
    const fennick_test::MergeCase& c = GetParam();
    std::vector<uint8_t> firmware = fennick_test::caseFirmware(c);
    const std::vector<uint8_t> before = firmware;
    const std::vector<uint8_t> given = fennick_test::caseConfiguration(c);
    dorvex::Image config;
    // The case's configuration bytes fill config from its start.
    std::copy(given.begin(), given.end(), config.begin());
    const MergeInput input{c.resetMode, c.from, c.to, fennick_test::kCaseTypedPassword, fennick_test::kCaseId};
    ASSERT_EQ(checkAndMerge(config, firmware, input), c.result);
    if (c.result != MergeResult::kMerged) {
        EXPECT_TRUE(firmware == before);
        return;
    }
    const std::vector<uint8_t> expected = fennick_test::caseMerged(c);
    std::string differ;
    for (size_t i = 0; i < dorvex::kImageSize; ++i) {
        // Stops adding entries once the text reaches 400 characters, so a bad case prints only its
        // first differences.
        if (firmware[i] != expected[i] && differ.size() < 400) {
            differ += " " + std::to_string(i) + ":" + std::to_string(firmware[i]) + "!=" + std::to_string(expected[i]);
        }
    }
    EXPECT_TRUE(differ.empty()) << "offset:merged!=expected" << differ;
    // The part of the image past the configuration area must not change even when the merge
    // succeeds.
    EXPECT_TRUE(std::equal(firmware.begin() + dorvex::kImageSize, firmware.end(), before.begin() + dorvex::kImageSize));
}

// CaseNamed names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(Steps, MergeCaseTest, ::testing::ValuesIn(fennick_test::mergeCases()),
                         ulvo::test::CaseNamed());

}  // namespace
