// Calls that fail leave the stored profiles and the live configuration as they were, and
// programs that write profiles at once lose nothing.
#include <string>

#include "tests/kavrel_profiles/profiles_fixture.h"
#include "tests/platform/children.h"

namespace kavrel_test {
namespace {

// Flattens a key's values into name and "type:data" pairs in enumeration order, so two snapshots
// compare equal only when no value was added, removed, reordered or changed in type or bytes; a
// key that cannot be opened gives an empty list.
std::vector<std::pair<std::string, std::string>> snapshot(const ClassKey& key, const std::string& sub) {
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& [name, value] : key.values(sub)) all.emplace_back(name, std::to_string(value.type) + ":" + value.data);
    return all;
}

TEST_F(ProfilesTest, ASelectionTheCardRefusesLeavesTheLiveConfigurationAsItWas) {
    ulvo::test::LabMachine& lab = startMachine();
    const ClassKey key = classKey();
    // Profile 1 is selected here and so becomes the live configuration that each failed select
    // below must leave in place.
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile home = makeProfile("Home", "abcde", "home");
        AccessPointProfile office = makeProfile("Office", "", "office", 1, 3);
        ASSERT_EQ(kavrel.add(&home, 1), 0);
        ASSERT_EQ(kavrel.add(&office, 2), 0);
        ASSERT_EQ(kavrel.select(1), 0);
    });
    const auto before = snapshot(key, "");
    // Each fault string is passed to the lab card through "card fail" before a fresh child tries
    // select(2); after every one, GetCurrentAP must still report profile 1 and the root key must
    // match the snapshot.
    for (const char* fault : {"action:0x0080", "put:0xfc02", "open-session"}) {
        SCOPED_TRACE(fault);
        lab.ctl(std::string("card fail ") + fault + " 1");
        withKavrel([&](Kavrel& kavrel) {
            EXPECT_EQ(kavrel.select(2), -1);
            int32_t current = 0;
            EXPECT_EQ(kavrel.current(&current), 0);
            EXPECT_EQ(current, 1);
        });
        EXPECT_EQ(snapshot(key, ""), before);
    }
    // With no fault armed, select(2) succeeds and the live DesiredSSID becomes office, so profile
    // 2 was usable all along and the failures came from the armed faults.
    withKavrel([&](Kavrel& kavrel) { EXPECT_EQ(kavrel.select(2), 0); });
    EXPECT_EQ(key.get("", "DesiredSSID")->text(), "office");
}

TEST_F(ProfilesTest, ACardUpdateThatFailsChangesNeitherTheProfileNorTheLiveConfiguration) {
    ulvo::test::LabMachine& lab = startMachine();
    const ClassKey key = classKey();
    storeAndSelect(makeProfile("Home", "abcde", "home"), 1);
    const auto root = snapshot(key, "");
    const auto profile = snapshot(key, "Config01");
    // The fault is armed again before each of the two calls, so both setKeyAndName and setKey meet
    // a failing write and both must report -1.
    lab.ctl("card fail put:0x0900 1");
    withKavrel([&](Kavrel& kavrel) {
        char newKey[] = "vwxyz";
        char newName[] = "elsewhere";
        EXPECT_EQ(kavrel.setKeyAndName(1, newKey, newName), -1);
        lab.ctl("card fail put:0x0900 1");
        EXPECT_EQ(kavrel.setKey(newKey), -1);
    });
    // Neither the root key nor Config01 changed, and the card still reports the original key
    // abcde.
    EXPECT_EQ(snapshot(key, ""), root);
    EXPECT_EQ(snapshot(key, "Config01"), profile);
    EXPECT_EQ(cardFact(lab, "key"), "abcde");
}

TEST_F(ProfilesTest, SetCardWepAndEssidTakesNoNameLongerThanTheCardHolds) {
    ulvo::test::LabMachine& lab = startMachine();
    const ClassKey key = classKey();
    storeAndSelect(makeProfile("Home", "abcde", "home"), 1);
    const auto root = snapshot(key, "");
    const auto profile = snapshot(key, "Config01");
    // 33 characters is one more than the 32-character name that succeeds further down.
    std::string tooLong(33, 'n');
    std::string longest(32, 'm');
    char newKey[] = "vwxyz";
    // Clearing the log means an empty cardWrites shows that the refused call sent the card
    // nothing.
    lab.clearCardLog();
    withKavrel([&](Kavrel& kavrel) { EXPECT_EQ(kavrel.setKeyAndName(1, newKey, tooLong.data()), -1); });
    EXPECT_EQ(snapshot(key, ""), root);
    EXPECT_EQ(snapshot(key, "Config01"), profile);
    EXPECT_TRUE(cardWrites(lab).empty());

    withKavrel([&](Kavrel& kavrel) {
        EXPECT_EQ(kavrel.setKeyAndName(1, newKey, longest.data()), 0);
        char ignored[] = "ignored";
        // A first argument of 0 leaves the key alone, so the card still reports vwxyz afterwards
        // while the name is written again.
        EXPECT_EQ(kavrel.setKeyAndName(0, ignored, longest.data()), 0) << "setKey 0 leaves the key alone";
    });
    EXPECT_EQ(key.get("", "DesiredSSID")->text(), longest);
    EXPECT_EQ(key.get("Config01", "DesiredSSID")->text(), longest);
    EXPECT_EQ(cardFact(lab, "desiredSsid"), longest);
    EXPECT_EQ(cardFact(lab, "key"), "vwxyz");
}

TEST_F(ProfilesTest, AnAddOrDeleteThatFailsPartWayLeavesTheProfileWhole) {
    startMachine();
    const ClassKey key = classKey();
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile old = makeProfile("Old", "abcde", "old");
        ASSERT_EQ(kavrel.add(&old, 3), 0);
    });
    // A value whose name is longer than the library reads: clearing the profile stops
    // there, after the values before it are gone.
    key.set("Config03", std::string(300, 'x'), reg::kSz, "left by another program");
    // The snapshot includes the planted long-named value; after the failed add and delete it must
    // be identical, so any values cleared before the long name are back in place.
    const auto before = snapshot(key, "Config03");
    withKavrel([&](Kavrel& kavrel) {
        AccessPointProfile fresh = makeProfile("New", "0x0102030405", "new");
        EXPECT_EQ(kavrel.add(&fresh, 3), -1);
        EXPECT_EQ(kavrel.del(3), -1);
        // List index 2 is profile 3, which must still be named Old.
        EXPECT_EQ(field(kavrel.list()[2].configName, 17), "Old");
    });
    EXPECT_EQ(snapshot(key, "Config03"), before);
}

TEST_F(ProfilesTest, AHexKeyWithADigitThatIsNotHexIsRefused) {
    startMachine();
    withKavrel([&](Kavrel& kavrel) {
        // The 0x prefix and the length fit a hex key, but the last two digits are not hex, so the
        // add is refused; further down, a bad first digit makes setKey fail and the listing keeps
        // abcde.
        AccessPointProfile bad = makeProfile("Bad", "0x01020304zz", "bad");
        EXPECT_EQ(kavrel.add(&bad, 1), -1);
        AccessPointProfile home = makeProfile("Home", "abcde", "home");
        ASSERT_EQ(kavrel.add(&home, 1), 0);
        ASSERT_EQ(kavrel.select(1), 0);
        char badKey[] = "0xg102030405";
        EXPECT_EQ(kavrel.setKey(badKey), -1);
        EXPECT_EQ(field(kavrel.list()[0].keyText, 15), "abcde");
    });
}

// Two programs add profiles at once while a third lists them: every add succeeds, no
// listing sees a profile half written, and in the end every profile is there.
TEST_F(ProfilesTest, TwoProcessesAddingAtOnceLoseNothing) {
    startMachine();
    // Each writer rewrites its slots kRounds times, which gives the reader many chances to catch a
    // half-written profile.
    constexpr int kRounds = 20;
    auto nameOf = [](int n, int round) { return "P" + std::to_string(n) + "-" + std::to_string(round); };
    auto ssidOf = [](int n, int round) { return "net" + std::to_string(n) + "-" + std::to_string(round); };
    // A five-character key built from the profile number and a zero-padded round: n=3, round 7
    // gives "3" + "000" + "7" = "30007".
    auto keyOf = [](int n, int round) {
        std::string digits = std::to_string(round);
        return std::to_string(n) + std::string(4 - digits.size(), '0') + digits;
    };
    const bool ok = runInChildren(3, [&](int child) {
        Kavrel kavrel;
        if (child < 2) {
            for (int round = 0; round < kRounds; ++round) {
                // Child 0 writes the odd numbers and child 1 the even ones, so no slot has two
                // writers and each slot's last write is round kRounds-1.
                for (int n = 1 + child; n <= KAVREL_PROFILE_COUNT; n += 2) {
                    AccessPointProfile p = makeProfile(nameOf(n, round), keyOf(n, round), ssidOf(n, round));
                    if (kavrel.add(&p, n) != 0) return false;
                }
            }
            return true;
        }
        // The third child lists 3*kRounds times; an empty name means a slot that has not been
        // written yet.
        for (int pass = 0; pass < 3 * kRounds; ++pass) {
            std::vector<AccessPointProfile> list(KAVREL_PROFILE_COUNT);
            if (kavrel.getList(list.data()) != 0) return false;
            for (int i = 0; i < KAVREL_PROFILE_COUNT; ++i) {
                const std::string name = field(list[i].configName, 17);
                if (name.empty()) continue;
                // The round is read back from the name after '-', and the SSID and key must come
                // from that same number and round, so a listing that mixes two writes fails.
                const int round = std::stoi(name.substr(name.find('-') + 1));
                if (name != nameOf(i + 1, round) || field(list[i].desiredSsid, 36) != ssidOf(i + 1, round) ||
                    field(list[i].keyText, 15) != keyOf(i + 1, round)) {
                    return false;
                }
            }
        }
        return true;
    });
    EXPECT_TRUE(ok);
    withKavrel([&](Kavrel& kavrel) {
        const std::vector<AccessPointProfile> list = kavrel.list();
        for (int i = 0; i < KAVREL_PROFILE_COUNT; ++i) {
            // Slot i+1 must end with round kRounds-1, for example P3-19 and net3-19 for slot 3.
            EXPECT_EQ(field(list[i].configName, 17), nameOf(i + 1, kRounds - 1));
            EXPECT_EQ(field(list[i].desiredSsid, 36), ssidOf(i + 1, kRounds - 1));
        }
    });
}

}  // namespace
}  // namespace kavrel_test
