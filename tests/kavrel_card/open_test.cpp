// How the library opens, checks and closes the card on each Windows family, and what it
// does when the driver refuses.
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <thread>

#include "platform/card_driver.h"
#include "platform/device.h"
#include "platform/registry.h"
#include "platform/winerror.h"
#include "tests/kavrel_card/kavrel_card.h"
#include "tests/support/case_names.h"

namespace kavrel_card {
namespace {

using ulvo::test::LabOptions;

// The requests of the log, as "code type len" (with ok=0 marked), for one device.
std::vector<std::string> requestsOn(const std::vector<std::map<std::string, std::string>>& log,
                                    const std::string& device) {
    std::vector<std::string> out;
    for (const auto& line : log) {
        if (line.count("code") == 0 || line.at("dev") != device) continue;
        out.push_back(line.at("code") + " " + line.at("type") + " " + line.at("len") +
                      (line.at("ok") == "1" ? "" : " refused"));
    }
    return out;
}

// CommunicationQuality on a linked card, as the driver sees it.
const std::vector<std::string> kQualityRequests = {
    "0 0x0000 0", "4 0x0827 7", "4 0xfd40 3", "4 0xfd43 5", "4 0xfd44 3", "4 0xfdc1 3", "1 0x0000 0",
};

std::string instanceId(const ulvo::test::LabMachine& lab) {
    const std::string line = lab.ctl("world show card.instanceId");
    return line.substr(line.find('=') + 1, line.find('\n') - line.find('=') - 1);
}

bool dosNameDefined(const std::string& name) {
    std::string target;
    return ulvo::plat::dev::queryDosDevice(name, &target) == ulvo::plat::kErrorSuccess;
}

struct Family {
    const char* windows;
    std::vector<std::string> set;
    const char* device;  // empty: the adapter's instance id
};

class OpenPathTest : public CardTest, public ::testing::WithParamInterface<Family> {};

TEST_P(OpenPathTest, OpensTheFamilysDeviceChecksTheDriverAndCloses) {
    const Family& f = GetParam();
    startLab({.windows = f.windows, .set = f.set});
    const std::string device = *f.device ? f.device : instanceId(lab());
    withKavrel([](Kavrel& k) {
        const Quality q = quality(k);
        EXPECT_EQ(q.result, 0);
        EXPECT_EQ(q.quality, 3);
        EXPECT_EQ(q.rate, 110);
        EXPECT_EQ(q.channel, 11);
    });
    const auto entries = log();
    EXPECT_EQ(requestsOn(entries, device), kQualityRequests);
    EXPECT_EQ(entries.back().at("event"), "disconnect");
    EXPECT_EQ(entries.back().at("dev"), device);
    if (!*f.device) {
        EXPECT_TRUE(dosNameDefined(device)) << "the framework's DOS name stays";
    }
}

INSTANTIATE_TEST_SUITE_P(Families, OpenPathTest,
                         ::testing::Values(Family{"95", {}, "wutav48.vxd"},
                                           Family{"98", {"card.vxd=wuhal48.vxd"}, "wuhal48.vxd"},
                                           Family{"me", {}, "wutav48.vxd"},
                                           Family{"2000", {}, ""},
                                           Family{"2000", {"card.classLink=drvinst"}, ""},
                                           Family{"xp", {}, ""}),
                         ulvo::test::namedBy([](const Family& f) {
                             return "Windows" + std::string(f.windows) + (f.set.empty() ? "" : "_" + f.set.front());
                         }));

// Every other card query, as the driver sees it: the driver takes the length of a read as
// the room offered, so a query that offers less than its record cuts the answer short on
// a real card, and one that offers more reads past the record.
struct QueryRequests {
    const char* name;
    std::vector<std::string> set;  // the world before the call
    std::function<int32_t(Kavrel&, const std::string& ap)> call;
    int32_t result;
    // Between the driver check and the close; " zeroed": the value area must be all zeros.
    std::vector<std::string> requests;
};

void PrintTo(const QueryRequests& c, std::ostream* out) { *out << c.name; }

int32_t scan(Kavrel& k, const std::string&) {
    ScanSsidEntry entries[32];
    return k.scanSsid(entries);
}

const QueryRequests kQueryRequests[] = {
    {"GetEncryption", {}, [](Kavrel& k, auto&) { int32_t v; return k.getEncryption(&v); }, 0,
     {"4 0xfc20 3"}},
    {"GetCurChannel", {}, [](Kavrel& k, auto&) { int32_t v; return k.getCurChannel(&v); }, 0,
     {"4 0xfdc1 3"}},
    {"GetPortStatus", {}, [](Kavrel& k, auto&) { int32_t v; return k.getPortStatus(&v); }, 0,
     {"4 0xfd40 3"}},
    {"GetCurrentBSSID", {}, [](Kavrel& k, auto&) { uint8_t b[6]; return k.getCurrentBssid(b); }, 0,
     {"4 0xfd42 4096"}},
    {"GetCurrentSSID", {}, [](Kavrel& k, auto&) { char n[33]; return k.getCurrentSsid(n); }, 0,
     {"4 0xfd41 4096"}},
    {"GetSystemVersion", {},
     [](Kavrel& k, const std::string& ap) {
         SystemVersionInfo info;
         std::string address = ap;
         return k.getSystemVersion(address.data(), &info);
     },
     0, {"4 0x0826 6", "4 0xfd20 6"}},
    {"ScanSSID",
     {"card.desiredSsid", "3a0b07"},
     scan,
     1,
     {"4 0xfd20 6", "4 0xfc02 18", "5 0xfc02 18", "2 0x0080 4096 zeroed", "4 0xfd40 3", "2 0x0006 0",
      "4 0x0820 4096", "5 0xfc02 18", "2 0x0080 4096 zeroed", "4 0xfd40 3"}},
    // Older firmware first asks whether the card is in a peer-to-peer network.
    {"ScanSSIDOnOlderFirmware",
     {"card.firmware", "6.04", "card.peerToPeer", "1"},
     scan,
     0,
     {"4 0xfd20 6", "4 0xfd40 3"}},
};

class QueryRequestsTest : public CardTest, public ::testing::WithParamInterface<QueryRequests> {};

TEST_P(QueryRequestsTest, EachReadOffersItsRecordsLength) {
    const QueryRequests& c = GetParam();
    startLab({.windows = "xp", .set = {}});
    if (!c.set.empty()) {
        std::vector<std::string> command = {"world", "set"};
        command.insert(command.end(), c.set.begin(), c.set.end());
        lab().ctl(command);
    }
    const std::string ap = lab().address(1);
    withKavrel([&](Kavrel& k) { EXPECT_EQ(c.call(k, ap), c.result); });
    std::vector<std::string> expected = {"0 0x0000 0", "4 0x0827 7"};
    expected.insert(expected.end(), c.requests.begin(), c.requests.end());
    expected.push_back("1 0x0000 0");
    std::vector<std::string> seen;
    for (const auto& line : log()) {
        if (line.count("code") == 0 || line.at("dev") != instanceId(lab())) continue;
        std::string request = line.at("code") + " " + line.at("type") + " " + line.at("len");
        const std::string& asked = seen.size() < expected.size() ? expected[seen.size()] : request;
        if (asked.ends_with(" zeroed") && line.at("zero") == "1") request += " zeroed";
        seen.push_back(request);
    }
    EXPECT_EQ(seen, expected);
}

INSTANTIATE_TEST_SUITE_P(Queries, QueryRequestsTest, ::testing::ValuesIn(kQueryRequests), ulvo::test::CaseNamed());

TEST_F(CardTest, Nt4TriesEachServiceAndRemovesTheDosNamesItDefined) {
    startLab({.windows = "nt4", .set = {"card.nt4Index=3"}});
    withKavrel([](Kavrel& k) { EXPECT_EQ(quality(k).result, 0); });
    const auto entries = log();
    EXPECT_EQ(requestsOn(entries, "TSLAN411"), std::vector<std::string>{"0 0x0000 0 refused"});
    EXPECT_EQ(requestsOn(entries, "TSLAN412"), std::vector<std::string>{"0 0x0000 0 refused"});
    EXPECT_EQ(requestsOn(entries, "TSLAN413"), kQualityRequests);
    for (const char* name : {"TSLAN411", "TSLAN412", "TSLAN413"}) EXPECT_FALSE(dosNameDefined(name)) << name;
}

TEST_F(CardTest, Nt4LeavesADosNameItFoundDefined) {
    startLab({.windows = "nt4", .set = {"card.nt4Index=2"}});
    ASSERT_EQ(ulvo::plat::dev::defineDosDevice("TSLAN412", "\\Device\\TSLAN412"), ulvo::plat::kErrorSuccess);
    withKavrel([](Kavrel& k) { EXPECT_EQ(quality(k).result, 0); });
    EXPECT_TRUE(dosNameDefined("TSLAN412"));
    EXPECT_FALSE(dosNameDefined("TSLAN411"));
}

TEST_F(CardTest, Nt4RefusedSessionFailsTheOpen) {
    startLab({.windows = "nt4", .set = {"card.nt4Index=1"}});
    lab().ctl("card fail open-session always");
    withKavrel([](Kavrel& k) {
        const Quality q = quality(k);
        EXPECT_EQ(q.result, -1);
        EXPECT_EQ(q.quality, -1) << "no card";
    });
    EXPECT_EQ(requestsOn(log(), "TSLAN411"), std::vector<std::string>{"0 0x0000 0 refused"});
    for (int n = 1; n <= 9; ++n) EXPECT_FALSE(dosNameDefined("TSLAN41" + std::to_string(n))) << n;
}

TEST_F(CardTest, Win9xRefusedSessionLeavesTheDecisionToTheDriverCheck) {
    startLab({.windows = "98", .set = {}});
    lab().ctl("card fail open-session always");
    withKavrel([](Kavrel& k) { EXPECT_EQ(quality(k).result, 0); });
}

TEST_F(CardTest, RefusedCloseStillReleasesTheHandleAndTheDosName) {
    startLab({.windows = "nt4", .set = {"card.nt4Index=3"}});
    lab().ctl("card fail close-session always");
    withKavrel([](Kavrel& k) {
        EXPECT_EQ(quality(k).result, 0);
        EXPECT_FALSE(dosNameDefined("TSLAN413"));
        EXPECT_EQ(quality(k).result, 0) << "the next call opens the card again";
    });
    const auto entries = log();
    ASSERT_EQ(log("event", "disconnect").size(), 6u);  // each call: two refusing services and the card
    EXPECT_EQ(requestsOn(entries, "TSLAN413").back(), "1 0x0000 0 refused");
}

struct Compatibility {
    const char* words;  // w2,w3,w4
    bool accepted;
};

class CompatibilityTest : public CardTest, public ::testing::WithParamInterface<Compatibility> {};

TEST_P(CompatibilityTest, AcceptsOnlyTheDriversThatSpeakTheInterface) {
    startLab({.windows = "xp", .set = {std::string("card.compatibility=") + GetParam().words}});
    const bool accepted = GetParam().accepted;
    withKavrel([accepted](Kavrel& k) {
        const Quality q = quality(k);
        EXPECT_EQ(q.result, accepted ? 0 : -1);
        EXPECT_EQ(q.quality, accepted ? 3 : -1);
    });
    if (!accepted) {
        const auto requests = requestsOn(log(), instanceId(lab()));
        EXPECT_EQ(requests, (std::vector<std::string>{"0 0x0000 0", "4 0x0827 7", "1 0x0000 0"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Words, CompatibilityTest,
                         ::testing::Values(Compatibility{"0x30,7,7", true}, Compatibility{"0x33,7,7", true},
                                           Compatibility{"0x31,7,7", false}, Compatibility{"0x30,6,7", false},
                                           Compatibility{"0x30,7,8", false}),
                         ulvo::test::namedBy([](const Compatibility& c) { return std::string(c.words); }));

TEST_F(CardTest, AFailedDriverCheckRefusesTheCard) {
    startLab({.windows = "2000", .set = {}});
    lab().ctl("card fail get:0x0827 1");
    withKavrel([](Kavrel& k) {
        EXPECT_EQ(quality(k).result, -1);
        EXPECT_EQ(quality(k).result, 0);
    });
}

TEST_F(CardTest, XpWithAStaleCorvaneEntryFindsTheSuitesCard) {
    startLab({.windows = "xp", .set = {"card.staleModels=2"}});
    withKavrel([](Kavrel& k) { EXPECT_EQ(quality(k).result, 0); });
}

TEST_F(CardTest, XpFindsTheCorvaneCardThatOpensFirst) {
    startLab({.windows = "xp", .set = {"card.model=2", "card.staleModels=1"}});
    withKavrel([](Kavrel& k) { EXPECT_EQ(quality(k).result, 0); });
}

// Several registered cards whose devices open: the probe takes them in the library's own
// order (the 911F card, the 364C card, the suite's card), not in the order the registry
// lists them, and the open that follows goes to the device of the card it found. The lab
// registers the stale models in the order given, each with an instance id of its own slot
// ("...5F02}", "...5F03}"); an unusable name is a device that opens but refuses requests,
// as another card's adapter does.
struct Probe {
    const char* name;
    std::vector<std::string> set;
    std::vector<std::string> opening;  // devices that open beside the card's own
    const char* found;                 // the device the probe and the open connect to first
    int32_t result;
};

const Probe kProbes[] = {
    {"TheFirstCardOfTheOrderWins", {"card.model=1", "card.staleModels=4,2"},
     {"{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F02}", "{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F03}"},
     "{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F03}", -1},
    {"ACardWhoseDeviceIsMissingIsPassed", {"card.model=1", "card.staleModels=4,2"},
     {"{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F02}"}, "{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F02}", -1},
    {"TheSuitesCardComesAfterBothOthers", {"card.model=4", "card.staleModels=1,2"},
     {"{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F02}"}, "{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F60}", 0},
};

class ProbeOrderTest : public CardTest, public ::testing::WithParamInterface<Probe> {};

TEST_P(ProbeOrderTest, XpProbesTheRegisteredCardsInItsOwnOrder) {
    const Probe& p = GetParam();
    startLab({.windows = "xp", .set = p.set});
    for (const std::string& device : p.opening) {
        // A second card's adapter, with the DOS name its framework defines.
        lab().ctl({"card", "unusable", device});
        ASSERT_EQ(ulvo::plat::dev::defineDosDevice(device, ulvo::card::kRawDevicePrefix + device), 0);
    }
    lab().clearCardLog();
    withKavrel([&](Kavrel& k) { EXPECT_EQ(quality(k).result, p.result); });
    std::vector<std::string> connected;
    for (const auto& line : log("event", "connect")) connected.push_back(line.at("dev"));
    ASSERT_GE(connected.size(), 2u);
    EXPECT_EQ(connected[0], p.found) << "the probe";
    EXPECT_EQ(connected[1], p.found) << "the open";
}

INSTANTIATE_TEST_SUITE_P(Cards, ProbeOrderTest, ::testing::ValuesIn(kProbes), ulvo::test::CaseNamed());

// A probe that found neither card is not repeated within 2 seconds: the library assumes
// its own card meanwhile, whose stale entry leads nowhere.
TEST_F(CardTest, XpProbesTheCandidatesAtMostEveryTwoSeconds) {
    startLab({.windows = "xp", .set = {"card.model=2", "card.staleModels=1", "card.present=0"}});
    withKavrel([this](Kavrel& k) {
        EXPECT_EQ(quality(k).result, -1);
        lab().ctl("world set card.present 1");
        EXPECT_EQ(quality(k).result, -1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2200));
        EXPECT_EQ(quality(k).result, 0);
    });
}

// Writes the adapter instance id into the card's class key, or deletes it.
void setInstanceIdValue(const std::optional<std::string>& id) {
    namespace reg = ulvo::plat::reg;
    reg::Key key = nullptr;
    ASSERT_EQ(reg::openKey(reg::kLocalMachine, ulvo::test::cardClassKeyPath(true), reg::kSetValue, &key), 0);
    EXPECT_EQ(id ? reg::writeText(key, ulvo::card::kValueNetCfgInstanceId, *id)
                 : reg::deleteValue(key, ulvo::card::kValueNetCfgInstanceId),
              0);
    reg::closeKey(key);
}

TEST_F(CardTest, XpFindsACardPutBackAfterAFailedOpen) {
    startLab({.windows = "xp", .set = {}});
    withKavrel([this](Kavrel& k) {
        EXPECT_EQ(quality(k).result, 0);
        lab().ctl("world set card.present 0");
        EXPECT_EQ(quality(k).result, -1);
        lab().ctl("world set card.present 1");
        EXPECT_EQ(quality(k).result, 0);

        // The name is read again after a failed open: a class key that no longer holds it
        // fails the open, though the adapter of the old name is back.
        lab().ctl("world set card.present 0");
        EXPECT_EQ(quality(k).result, -1);
        setInstanceIdValue(std::nullopt);
        lab().ctl("world set card.present 1");
        EXPECT_EQ(quality(k).result, -1);
    });
}

// The card is taken out and another one put in while the program runs; the driver gives
// the new adapter an instance of its own. Only from XP on does a failed open forget the
// card type, so that the next open reads the device name again.
struct Exchange {
    const char* windows;
    int32_t afterTheFailedOpen;
};

void PrintTo(const Exchange& e, std::ostream* out) { *out << "Windows " << e.windows; }

class CardExchangeTest : public CardTest, public ::testing::WithParamInterface<Exchange> {};

TEST_P(CardExchangeTest, AFailedOpenForgetsTheCardTypeFromXpOn) {
    startLab({.windows = GetParam().windows, .set = {}});
    const std::string newInstance = "{6D7A3E10-4C2B-4F51-9E0A-2B1C3D4E5F61}";
    const int32_t expected = GetParam().afterTheFailedOpen;
    withKavrel([&](Kavrel& k) {
        EXPECT_EQ(quality(k).result, 0);
        lab().ctl("world set card.instanceId " + newInstance);
        setInstanceIdValue(newInstance);
        EXPECT_EQ(quality(k).result, -1) << "the old adapter is gone";
        EXPECT_EQ(quality(k).result, expected);
    });
}

// Before XP the library serves the suite's own card only: it never looks for the others.
TEST_F(CardTest, Windows2000TakesEveryCardForTheSuitesOwn) {
    startLab({.windows = "2000", .set = {"card.model=2"}});
    withKavrel([](Kavrel& k) { EXPECT_EQ(quality(k).result, -1); });
}

INSTANTIATE_TEST_SUITE_P(Families, CardExchangeTest,
                         ::testing::Values(Exchange{"xp", 0}, Exchange{"2000", -1}),
                         ulvo::test::namedBy([](const Exchange& e) { return std::string("Windows") + e.windows; }));

}  // namespace
}  // namespace kavrel_card
