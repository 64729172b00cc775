// Stored profiles against the lab's card and a registry of their own: what is stored,
// what a listing shows, what the card receives when a profile is selected.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <thread>

#include "platform/machine.h"
#include "lab/key_text.h"
#include "src/common/stored_key.h"
#include "tests/support/known_answers.h"
#include "tests/kavrel_profiles/profiles_fixture.h"

namespace kavrel_test {
namespace {

using ulvo::card::kActionApplyConfig;
using ulvo::card::kCmdAction;
using ulvo::card::kRecCreateIBSS;
using ulvo::card::kRecDesiredSSID;
using ulvo::card::kRecEncryptionText;
using ulvo::card::kRecOwnChannel;
using ulvo::card::kRecOwnName;
using ulvo::card::kRecOwnSSID;

struct KeyCase {
    const char* name;
    std::string keyField;  // the 15 bytes of keyText as the caller fills them
    std::string listed;    // what a listing shows, and the key the card takes
};

TEST_F(ProfilesTest, KeysRoundTripThroughTheListAndReachTheCard) {
    // The listing shows a hex key with its 0x prefix and lower-case digits, shows a hex key of
    // five printable bytes as characters, and shows a key with an unprintable byte as hex; only
    // the field's first five bytes count, so the bytes a, b, c, NUL, Z list as 0x616263005a.
    const KeyCase cases[] = {
        {"five characters", "abcde", "abcde"},
        {"hex digits", "0x0102030405", "0x0102030405"},
        {"upper-case hex lists in lower case", "0xABCDEF0123", "0xabcdef0123"},
        {"the first two characters are not examined", "0XaBcDeF0a1B", "0xabcdef0a1b"},
        {"hex of printable bytes lists as characters", "0x6162636465", "abcde"},
        {"a byte that is not printable", std::string("\x01" "bcde", 5), "0x0162636465"},
        // The field's first five bytes: the characters, the NUL and the byte after it.
        {"a short key", std::string("abc\0Z", 5), "0x616263005a"},
        {"a long key keeps its first five bytes", "abcdefghijklmn", "abcde"},
        {"no key", "", ""},
    };
    ulvo::test::LabMachine& lab = startMachine();
    withKavrel([&](Kavrel& kavrel) {
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(c.name);
            AccessPointProfile p = makeProfile("Home", "", "home-net");
            // makeProfile was given an empty key, so the case's raw bytes, any NUL included, are
            // copied straight into the 15-byte field.
            std::memcpy(p.keyText, c.keyField.data(), std::min(c.keyField.size(), sizeof p.keyText));
            // Every case reuses slot 1, so each add replaces the previous case's profile, and
            // list()[0] is that slot.
            ASSERT_EQ(kavrel.add(&p, 1), 0);
            EXPECT_EQ(field(kavrel.list()[0].keyText, sizeof p.keyText), c.listed);
            ASSERT_EQ(kavrel.select(1), 0);
            EXPECT_EQ(cardFact(lab, "key"), c.listed);
            // The card's encryption flag is 0 only for the case with no key.
            EXPECT_EQ(cardFact(lab, "encryption"), c.listed.empty() ? "0" : "1");
        }
    });
    // After the loop, slot 1 holds the no-key case, and even then Encryption is stored as text of
    // exactly kEncryptionTextLength characters.
    const auto encryption = classKey().get("Config01", "Encryption");
    ASSERT_TRUE(encryption);
    EXPECT_EQ(encryption->type, reg::kSz);
    EXPECT_EQ(encryption->data.size(), kavrel::kEncryptionTextLength);
}

// The stored text is the scrambled key record exactly, for the default key string and for
// one given in the settings (known answers worked out apart from the library).
TEST_F(ProfilesTest, TheStoredTextIsTheKnownScrambledRecord) {
    struct StoredCase {
        const char* keyField;
        size_t known;  // the case of known::kScramblerCases
    };
    // abcde appears twice because known cases 1 and 3 use different key strings from the
    // environment and so give different stored texts.
    const StoredCase cases[] = {{"", 0}, {"abcde", 1}, {"0x0102030405", 2}, {"abcde", 3}};
    startMachine();
    for (const StoredCase& c : cases) {
        const auto& answer = ulvo::test::known::kScramblerCases[c.known];
        SCOPED_TRACE(answer.name);
        ::setenv("ULVO_KEY_SCRAMBLER_STRING", answer.keyString, 1);
        withKavrel([&](Kavrel& kavrel) {
            AccessPointProfile p = makeProfile("Home", c.keyField, "home-net");
            ASSERT_EQ(kavrel.add(&p, 1), 0);
        });
        ::unsetenv("ULVO_KEY_SCRAMBLER_STRING");
        // The stored Encryption is compared with the known answer's hex converted to text.
        EXPECT_EQ(classKey().get("Config01", "Encryption")->text(), ulvo::test::known::textFromHex(answer.text));
    }
}

// The two SetCard calls enable a key of 5 or 12 characters only: any other length up to 14
// stores and pushes the disabled record without key bytes.
TEST_F(ProfilesTest, SetCardKeysOfOtherLengthsGiveTheDisabledRecord) {
    // Known case 0, the empty key with the default string, gives the disabled record that every
    // case must end with.
    const std::string disabled = ulvo::test::known::textFromHex(ulvo::test::known::kScramblerCases[0].text);
    ulvo::test::LabMachine& lab = startMachine();
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile p = makeProfile("Home", "abcde", "home");
        ASSERT_EQ(kavrel.add(&p, 2), 0);
        ASSERT_EQ(kavrel.select(2), 0);
    });
    // Lengths 3, 7 and 14 are each neither 5 nor 12; each one is tried through both calls.
    for (const std::string key : {"abc", "abcdefg", "abcdefghijklmn"}) {
        for (const bool withName : {false, true}) {
            SCOPED_TRACE(key + (withName ? " with the network name" : ""));
            withKavrel([&](Kavrel& kavrel) {
                char restore[] = "abcde";
                // Restoring abcde first means each case starts from an enabled key, so a disabled
                // result comes from the call under test.
                ASSERT_EQ(kavrel.setKey(restore), 0);
                std::string text = key, name = "home";
                EXPECT_EQ(withName ? kavrel.setKeyAndName(1, text.data(), name.data()) : kavrel.setKey(text.data()), 0);
            });
            // The selected profile Config02 and the live root key both hold the disabled text, and
            // the card reports encryption off.
            EXPECT_EQ(classKey().get("Config02", "Encryption")->text(), disabled);
            EXPECT_EQ(classKey().get("", "Encryption")->text(), disabled);
            EXPECT_EQ(cardFact(lab, "encryption"), "0");
        }
    }
}

TEST_F(ProfilesTest, TheCardJoinsOnlyTheAccessPointWithTheStoredNameAndKey) {
    ulvo::test::LabMachine& lab = startMachine();
    // The lab's access point 1 uses SSID office and key 0x0102030405; the wrong-key profile
    // differs only in its last byte, and with it the card joins no access point (-1).
    lab.ctl("world set ap.1.ssid office ap.1.key 0x0102030405");
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile wrongKey = makeProfile("Office", "0x0102030406", "office");
        AccessPointProfile rightKey = makeProfile("Office", "0x0102030405", "office");
        ASSERT_EQ(kavrel.add(&wrongKey, 1), 0);
        ASSERT_EQ(kavrel.select(1), 0);
        EXPECT_EQ(cardFact(lab, "associatedAp"), "-1");
        ASSERT_EQ(kavrel.add(&rightKey, 1), 0);
        ASSERT_EQ(kavrel.select(1), 0);
        // With the matching key, the card joins access point 1 and reports port status 4.
        EXPECT_EQ(cardFact(lab, "associatedAp"), "1");
        EXPECT_EQ(cardFact(lab, "portStatus"), "4");
    });
}

TEST_F(ProfilesTest, SelectCopiesTheProfileAndPushesItsRecordsInOrder) {
    ulvo::test::LabMachine& lab = startMachine();
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile p = makeProfile("Anywhere", "abcde", "aNy");
        ASSERT_EQ(kavrel.add(&p, 2), 0);
        // Cleared after the add so the log holds only what select sends.
        lab.clearCardLog();
        ASSERT_EQ(kavrel.select(2), 0);
        int32_t current = 0;
        EXPECT_EQ(kavrel.current(&current), 0);
        EXPECT_EQ(current, 2);
    });

    const std::vector<CardRequest> writes = cardWrites(lab);
    std::vector<uint16_t> types;
    for (const CardRequest& w : writes) types.push_back(w.type);
    // The records go out in this order, and the apply action comes last.
    EXPECT_EQ(types, (std::vector<uint16_t>{kRecOwnName, kRecCreateIBSS, kRecDesiredSSID, kRecEncryptionText,
                                            kRecOwnSSID, kActionApplyConfig}));
    ASSERT_EQ(writes.size(), 6u);
    // The expected lengths fit a count of 16-bit words plus one: CreateIBSS's single word gives 2,
    // and an encryption text of N characters gives N/2 + 1.
    EXPECT_EQ(writes[0].length, 18);
    EXPECT_EQ(writes[0].text(), "ULVOPC");
    EXPECT_EQ(writes[1].length, 2);
    EXPECT_EQ(writes[1].word(0), 0);
    EXPECT_EQ(writes[2].length, 18);
    // The profile's SSID aNy reaches the card as an empty name, while the registry keeps aNy as
    // typed.
    EXPECT_EQ(writes[2].word(0), 0) << "\"any\" asks the card for any network";
    const ClassKey key = classKey();
    const std::string encryption = key.get("", "Encryption")->text();
    EXPECT_EQ(writes[3].length, encryption.size() / 2 + 1);
    // The encryption record's value starts with the exact text stored in the root key.
    EXPECT_EQ(std::string(writes[3].value.begin(), writes[3].value.begin() + encryption.size()), encryption);
    EXPECT_EQ(writes[4].text(), "Ulvo Network");
    // The last entry is an action, not a record write, so its length and zeroed flag are checked
    // instead of a text.
    EXPECT_EQ(writes[5].code, kCmdAction);
    EXPECT_EQ(writes[5].length, 0x1000);
    EXPECT_TRUE(writes[5].zeroed) << "the apply carries nothing of the records before it";

    // The live configuration is the profile's copy, the name as it was written.
    EXPECT_EQ(key.get("", "DesiredSSID")->text(), "aNy");
    EXPECT_EQ(key.get("", "ConfigName")->text(), "Anywhere");
    // ConfigType holds 2, the number that was selected.
    EXPECT_EQ(key.get("", "ConfigType")->number(), 2u);
    EXPECT_EQ(key.get("", "OwnName")->text(), "ULVOPC");
    EXPECT_EQ(cardFact(lab, "desiredSsid"), "");
    EXPECT_EQ(cardFact(lab, "ownName"), "ULVOPC");
}

TEST_F(ProfilesTest, APeerToPeerChannelStaysInTheLiveConfigurationAfterAnotherSelection) {
    ulvo::test::LabMachine& lab = startMachine();
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile infrastructure = makeProfile("Home", "", "home");
        // The ad hoc profile sets createIbss 1 and channel 6; the infrastructure profile has
        // channel 0.
        AccessPointProfile adHoc = makeProfile("Desk", "", "desk", 1, 6);
        ASSERT_EQ(kavrel.add(&infrastructure, 1), 0);
        ASSERT_EQ(kavrel.add(&adHoc, 2), 0);
        ASSERT_EQ(kavrel.select(2), 0);
        EXPECT_EQ(cardFact(lab, "createIbss"), "1");
        lab.clearCardLog();
        // The log is cleared between the two selections so only select(1)'s writes are examined.
        ASSERT_EQ(kavrel.select(1), 0);
    });
    const std::vector<CardRequest> writes = cardWrites(lab);
    ASSERT_GE(writes.size(), 2u);
    // The second-to-last write, just before the apply, still carries channel 6: selecting profile
    // 1 turns createIbss off but keeps the channel of the previous peer-to-peer selection.
    EXPECT_EQ(writes[writes.size() - 2].type, kRecOwnChannel);
    EXPECT_EQ(writes[writes.size() - 2].word(0), 6);
    EXPECT_EQ(cardFact(lab, "createIbss"), "0");
    EXPECT_EQ(cardFact(lab, "ownChannel"), "6");
}

struct FamilyCase {
    const char* windows;
    uint32_t numberType;  // how SystemScale .. Configured, CreateIBSS and OwnChannel are stored
};

TEST_F(ProfilesTest, EachFamilyStoresTheValuesAsItsDriverReadsThem) {
    // Windows 98 stores the numeric values as text and XP stores them as DWORDs; both must list
    // and select alike.
    for (const FamilyCase& c : {FamilyCase{"98", reg::kSz}, FamilyCase{"xp", reg::kDword}}) {
        SCOPED_TRACE(c.windows);
        ulvo::test::LabMachine& lab = startMachine(c.windows);
        withKavrel([&](Kavrel& kavrel) {
            AccessPointProfile p = makeProfile("Desk", "abcde", "desk", 1, 6);
            ASSERT_EQ(kavrel.add(&p, 1), 0);
            const AccessPointProfile listed = kavrel.list()[0];
            EXPECT_EQ(field(listed.configName, 17), "Desk");
            EXPECT_EQ(listed.createIbss, 1);
            EXPECT_EQ(listed.ownChannel, 6);
            lab.clearCardLog();
            ASSERT_EQ(kavrel.select(1), 0);
        });

        // Config01's values must appear in exactly this enumeration order.
        const auto values = classKey().values("Config01");
        std::vector<std::string> names;
        for (const auto& [name, value] : values) names.push_back(name);
        EXPECT_EQ(names, (std::vector<std::string>{"ConfigName", "SystemScale", "RTSThreshold", "PMEnabled",
                                                   "MicroWaveRobustness", "CreateIBSS", "Configured",
                                                   "NetworkAddress", "DesiredSSID", "Encryption", "OwnChannel"}));
        // The expected number for each value, compared as text on 98 and as a 32-bit number on XP;
        // every other value must be text.
        const std::map<std::string, std::string> numbers = {{"SystemScale", "1"}, {"RTSThreshold", "2347"},
                                                            {"PMEnabled", "0"},   {"MicroWaveRobustness", "0"},
                                                            {"CreateIBSS", "1"},  {"Configured", "1"},
                                                            {"OwnChannel", "6"}};
        for (const auto& [name, value] : values) {
            SCOPED_TRACE(name);
            const auto number = numbers.find(name);
            if (number == numbers.end()) {
                EXPECT_EQ(value.type, reg::kSz);
                continue;
            }
            EXPECT_EQ(value.type, c.numberType);
            EXPECT_EQ(c.numberType == reg::kSz ? value.text() : std::to_string(value.number()), number->second);
        }
        // NetworkAddress is stored, but as an empty value.
        EXPECT_EQ(classKey().get("Config01", "NetworkAddress")->data.size(), 0u);

        const std::vector<CardRequest> writes = cardWrites(lab);
        // With createIbss 1, select sends seven entries: CreateIBSS second, carrying 1, and
        // OwnChannel sixth, carrying 6.
        ASSERT_EQ(writes.size(), 7u);
        EXPECT_EQ(writes[1].type, kRecCreateIBSS);
        EXPECT_EQ(writes[1].word(0), 1);
        EXPECT_EQ(writes[5].type, kRecOwnChannel);
        EXPECT_EQ(writes[5].word(0), 6);
    }
}

TEST_F(ProfilesTest, ListingShowsEmptySlotsAndCutsWhatTheRegistryHolds) {
    startMachine();
    const ClassKey key = classKey();
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile p = makeProfile("Second", "", "second");
        // Only slot 2 is added, so slot 1 stays empty.
        ASSERT_EQ(kavrel.add(&p, 2), 0);
    });
    // Texts written without a NUL, as long as the reader's room and longer than the fields.
    key.set("Config02", "ConfigName", reg::kSz, std::string(256, 'N'));
    key.set("Config02", "DesiredSSID", reg::kSz, std::string(40, 's'));
    withKavrel([&](Kavrel& kavrel) {
        const std::vector<AccessPointProfile> list = kavrel.list();
        EXPECT_EQ(field(list[0].configName, 17), "");
        EXPECT_EQ(field(list[0].desiredSsid, 36), "");
        // ConfigName is cut to 16 characters and DesiredSSID to 35, each followed by a NUL inside
        // its 17- or 36-byte room; slot 1, never written, lists empty.
        EXPECT_EQ(field(list[1].configName, 17), std::string(16, 'N'));
        EXPECT_EQ(field(list[1].desiredSsid, 36), std::string(35, 's'));
        EXPECT_EQ(list[1].configName[16], '\0');
        EXPECT_EQ(list[1].desiredSsid[35], '\0');
    });
}

TEST_F(ProfilesTest, AProfileThatCannotBeReadFailsTheListAndLeavesItUntouched) {
    struct Damage {
        const char* name;
        std::function<void(const ClassKey&)> apply;
    };
    const Damage cases[] = {
        {"a missing value", [](const ClassKey& key) { key.remove("Config02", "DesiredSSID"); }},
        {"a text longer than the reader's room",
         [](const ClassKey& key) { key.set("Config02", "Encryption", reg::kSz, std::string(257, 'W')); }},
        {"a missing channel of a peer-to-peer profile",
         [](const ClassKey& key) {
             // Marking profile Two as peer-to-peer after it was stored with createIbss 0 gives
             // this case its missing channel.
             key.set("Config02", "CreateIBSS", reg::kDword, std::string("\x01\0\0\0", 4));
         }},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh machine for each case keeps one damage from carrying into the next.
        startMachine();
        withKavrel([&](Kavrel& kavrel) {
            AccessPointProfile one = makeProfile("One", "", "one");
            AccessPointProfile two = makeProfile("Two", "", "two");
            ASSERT_EQ(kavrel.add(&one, 1), 0);
            ASSERT_EQ(kavrel.add(&two, 2), 0);
        });
        c.apply(classKey());
        withKavrel([&](Kavrel& kavrel) {
            std::vector<AccessPointProfile> list(KAVREL_PROFILE_COUNT);
            // Filling the buffer with 0x5A makes any byte the failing call writes show up in the
            // memcmp.
            std::memset(list.data(), 0x5A, list.size() * sizeof list[0]);
            const std::vector<AccessPointProfile> before = list;
            // getList must fail with -1 on each damage rather than return a partial list.
            EXPECT_EQ(kavrel.getList(list.data()), -1);
            EXPECT_EQ(std::memcmp(list.data(), before.data(), list.size() * sizeof list[0]), 0);
        });
    }
}

TEST_F(ProfilesTest, CorruptedKeyRecordsListWithinTheirField) {
    ulvo::test::LabMachine& lab = startMachine();
    const ClassKey key = classKey();
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile p = makeProfile("Broken", "abcde", "broken");
        ASSERT_EQ(kavrel.add(&p, 1), 0);
    });
    // Builds an enabled key record whose slot 0 length and fill come from the case, then scrambles
    // it with lab::keytext and driverK into a stored Encryption text.
    auto record = [](uint16_t length, uint8_t fill) {
        kavrel::StoredKeyRecord r{};
        std::memcpy(r.keyMagic, kavrel::kKeyMagic, sizeof r.keyMagic);
        r.keyEnabled = 1;
        r.keyRecordLength = kavrel::kKeyRecordLength;
        r.keyRecordType = ulvo::card::kRecWepKeys;
        r.keySlots[0].length = length;
        std::memset(r.keySlots[0].bytes, fill, sizeof r.keySlots[0].bytes);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
        return lab::keytext::scramble(std::vector<uint8_t>(bytes, bytes + sizeof r), lab::keytext::driverK());
    };
    struct Corruption {
        const char* name;
        std::string encryption;
        std::string listed;
    };
    const Corruption cases[] = {
        {"a slot length beyond the slot, printable", record(0xFFFF, 'A'), std::string(14, 'A')},
        {"a slot length beyond the slot, not printable", record(0xFFFF, 0x01), "0x010101010101"},
        {"characters outside the scrambler's range", std::string(102, '\x01'), ""},
        {"as many characters as the reader has room for", std::string(256, '~'), ""},
        {"a text too short for the record", "WXYZ", ""},
        {"an empty text", "", ""},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites slot 1's Encryption text directly, without going through add.
        key.set("Config01", "Encryption", reg::kSz, c.encryption);
        withKavrel([&](Kavrel& kavrel) {
            const AccessPointProfile listed = kavrel.list()[0];
            ASSERT_NE(std::memchr(listed.keyText, 0, sizeof listed.keyText), nullptr);
            // Cases with an empty expected listing only require the NUL inside the field and a
            // select that succeeds.
            if (!c.listed.empty()) {
                EXPECT_EQ(field(listed.keyText, 15), c.listed);
            }
            // The driver reads the same text; neither side reads past the slot.
            EXPECT_EQ(kavrel.select(1), 0);
        });
        // The card's key is at most 0x plus two hex digits per slot byte.
        EXPECT_LE(cardFact(lab, "key").size(), 2u + 2 * kavrel::kKeySlotBytes);
    }
}

TEST_F(ProfilesTest, ProfileNumbersOutsideTheRangeAndMissingProfilesFail) {
    startMachine();
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile p = makeProfile("One", "", "one");
        int32_t current = 7;
        EXPECT_EQ(kavrel.current(&current), -1);
        // With nothing selected, GetCurrentAP fails and overwrites the 7 with -1.
        EXPECT_EQ(current, -1);
        EXPECT_EQ(kavrel.add(&p, 9), -1);
        EXPECT_EQ(kavrel.add(&p, -1), -1);
        EXPECT_EQ(kavrel.add(nullptr, 1), -1);
        EXPECT_EQ(kavrel.select(0), -1) << "there is no Config00";
        EXPECT_EQ(kavrel.select(3), -1);
        EXPECT_EQ(kavrel.del(3), -1);
        // Profile number 0 is accepted: once added it selects and deletes, the second delete
        // fails, and afterwards no Config00 key is left.
        ASSERT_EQ(kavrel.add(&p, 0), 0);
        EXPECT_EQ(kavrel.select(0), 0);
        EXPECT_EQ(kavrel.del(0), 0);
        EXPECT_EQ(kavrel.del(0), -1);
        EXPECT_EQ(kavrel.getList(nullptr), -1);
    });
    EXPECT_FALSE(classKey().exists("Config00"));
}

// A caller that gives no buffer, key or name gets the failure value, and neither the
// registry nor the card changes: the selected profile is as it was stored.
TEST_F(ProfilesTest, EveryCallWithoutItsBufferFailsAndChangesNothing) {
    ulvo::test::LabMachine& lab = startMachine();
    storeAndSelect(makeProfile("Attic", "fghij", "attic-net"), 4);
    const std::vector<std::pair<std::string, Value>> root = classKey().values("");
    const std::vector<std::pair<std::string, Value>> profile = classKey().values("Config04");
    // Profile 4 was stored and selected, both its key and the root were snapshotted, and the card
    // log is now cleared, so any write by the calls below would show.
    lab.clearCardLog();
    withKavrel([&](Kavrel& kavrel) {
        char key[] = "klmno";
        char name[] = "cellar-net";
        const struct {
            const char* call;
            std::function<int32_t()> run;
        } calls[] = {
            {"GetCurrentAP", [&] { return kavrel.current(nullptr); }},
            {"GetAccessPointList", [&] { return kavrel.getList(nullptr); }},
            {"AddAccessPointList", [&] { return kavrel.add(nullptr, 5); }},
            {"SetCardEncryptionKey", [&] { return kavrel.setKey(nullptr); }},
            {"SetCardWepAndEssid(key)", [&] { return kavrel.setKeyAndName(1, nullptr, name); }},
            {"SetCardWepAndEssid(name)", [&] { return kavrel.setKeyAndName(1, key, nullptr); }},
        };
        for (const auto& c : calls) EXPECT_EQ(c.run(), -1) << c.call;
        // 61 is a sentinel that the call must replace with 4, which shows the selection survived.
        int32_t current = 61;
        EXPECT_EQ(kavrel.current(&current), 0);
        EXPECT_EQ(current, 4);
    });
    EXPECT_TRUE(cardWrites(lab).empty());
    EXPECT_FALSE(classKey().exists("Config05"));
    // Value has no operator==, so values are compared by name, type and data, in order.
    const auto same = [](const std::vector<std::pair<std::string, Value>>& a,
                         const std::vector<std::pair<std::string, Value>>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
            return x.first == y.first && x.second.type == y.second.type && x.second.data == y.second.data;
        });
    };
    EXPECT_TRUE(same(classKey().values(""), root));
    EXPECT_TRUE(same(classKey().values("Config04"), profile));
}

// Each call gives the registry and the card back when it returns: another thread's call
// comes next, not after the process ends.
TEST_F(ProfilesTest, AfterACallOnOneThreadTheNextThreadsCallRuns) {
    startMachine();
    storeAndSelect(makeProfile("Porch", "pqrst", "porch-net"), 6);
    const auto story = [] {
        Kavrel kavrel;
        int32_t current = 0;
        ASSERT_EQ(kavrel.current(&current), 0);
        int32_t selected = 99;
        // The main thread's current() has already returned; the other thread's select must then
        // run and finish, or join blocks until the 20-second limit fails the child.
        std::thread other([&] { selected = kavrel.select(current); });
        other.join();
        EXPECT_EQ(selected, 0);
    };
    EXPECT_TRUE(ulvo::test::runInChild(story, std::chrono::seconds(20))) << "the second thread's call never ran";
}

TEST_F(ProfilesTest, UpdateOwnNameFollowsTheComputerName) {
    ulvo::test::LabMachine& lab = startMachine();
    withKavrel([&](Kavrel& kavrel) {
        EXPECT_EQ(kavrel.updateOwnName(), -1) << "no station name was ever written";
    });
    // The failed call wrote no OwnName, and on XP no LoadVxD either.
    EXPECT_FALSE(classKey().get("", "OwnName"));
    EXPECT_FALSE(classKey().get("", "LoadVxD")) << "only Windows 4.x loads the VxD";

    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile p = makeProfile("Home", "", "home");
        ASSERT_EQ(kavrel.add(&p, 1), 0);
        ASSERT_EQ(kavrel.select(1), 0);
        lab.clearCardLog();
        EXPECT_EQ(kavrel.updateOwnName(), 0);
        EXPECT_TRUE(cardWrites(lab).empty()) << "the name is already the computer's";

        // Renaming the machine makes the next call write the new name to the root key and to the
        // card.
        ulvo::plat::MachineFacts facts = ulvo::plat::machineFacts();
        facts.computerName = "RENAMEDPC";
        ulvo::plat::writeMachineFacts(facts);
        EXPECT_EQ(kavrel.updateOwnName(), 0);
    });
    EXPECT_EQ(classKey().get("", "OwnName")->text(), "RENAMEDPC");
    EXPECT_EQ(cardFact(lab, "ownName"), "RENAMEDPC");
}

TEST_F(ProfilesTest, UpdateOwnNameOnWindows4WritesLoadVxDOnce) {
    startMachine("98");
    // On 98 the call still fails for lack of a station name, yet LoadVxD is written as the text 1
    // and no OwnName appears.
    withKavrel([&](Kavrel& kavrel) { EXPECT_EQ(kavrel.updateOwnName(), -1); });
    const auto loadVxD = classKey().get("", "LoadVxD");
    ASSERT_TRUE(loadVxD);
    EXPECT_EQ(loadVxD->type, reg::kSz);
    EXPECT_EQ(loadVxD->text(), "1");
    EXPECT_FALSE(classKey().get("", "OwnName"));
}

TEST_F(ProfilesTest, SetCardEncryptionKeyChangesTheSelectedProfileAndTheCard) {
    ulvo::test::LabMachine& lab = startMachine();
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile p = makeProfile("Home", "abcde", "home");
        ASSERT_EQ(kavrel.add(&p, 3), 0);
        ASSERT_EQ(kavrel.select(3), 0);
        char hex[] = "0x0A0B0C0D0E";
        // Upper-case hex reaches the card and the listing in lower case; an empty key then turns
        // encryption off and lists empty, and 15 characters are refused.
        EXPECT_EQ(kavrel.setKey(hex), 0);
        EXPECT_EQ(cardFact(lab, "key"), "0x0a0b0c0d0e");
        EXPECT_EQ(field(kavrel.list()[2].keyText, 15), "0x0a0b0c0d0e");
        char none[] = "";
        EXPECT_EQ(kavrel.setKey(none), 0);
        EXPECT_EQ(cardFact(lab, "encryption"), "0");
        EXPECT_EQ(field(kavrel.list()[2].keyText, 15), "");
        char tooLong[] = "abcdefghijklmno";
        EXPECT_EQ(kavrel.setKey(tooLong), -1);
    });
    const ClassKey key = classKey();
    // The root and Config03 carry the same text, and descrambling it shows the magic still in
    // place with the key disabled.
    EXPECT_EQ(key.get("", "Encryption")->text(), key.get("Config03", "Encryption")->text());
    kavrel::StoredKeyRecord stored{};
    const std::vector<uint8_t> bytes =
        lab::keytext::descramble(key.get("", "Encryption")->text(), lab::keytext::driverK(), sizeof stored);
    std::memcpy(&stored, bytes.data(), std::min(bytes.size(), sizeof stored));
    EXPECT_EQ(stored.keyEnabled, 0);
    EXPECT_EQ(std::string(stored.keyMagic, 4), "whWH");
}

TEST_F(ProfilesTest, StoredProfilesAreTheMachineOwnersAlone) {
    ulvo::test::LabMachine& lab = startMachine();
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile p = makeProfile("Home", "abcde", "home");
        ASSERT_EQ(kavrel.add(&p, 1), 0);
    });
    struct stat folder {};
    // The lab folder must grant no group or other permission bits, and each registry file that
    // exists must do the same and share the folder's owner; files that do not exist are skipped.
    ASSERT_EQ(stat(lab.folder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 077, 0u);
    for (const char* name : {"registry.db", "registry.db-wal", "registry.db-shm"}) {
        struct stat file {};
        if (stat((lab.folder() / name).c_str(), &file) != 0) continue;
        EXPECT_EQ(file.st_mode & 077, 0u) << name;
        EXPECT_EQ(file.st_uid, folder.st_uid) << name;
    }
}

}  // namespace
}  // namespace kavrel_test
