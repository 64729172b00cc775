// How the library opens, checks and closes the card on each Windows family, and what it
// does when the driver refuses.
#include <chrono>
#include <thread>

#include "platform/device.h"
#include "platform/winerror.h"
#include "tests/kavrel_card/kavrel_card.h"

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
                                           Family{"xp", {}, ""}));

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
                                           Compatibility{"0x30,7,8", false}));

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

TEST_F(CardTest, XpFindsACardPutBackAfterAFailedOpen) {
    startLab({.windows = "xp", .set = {}});
    withKavrel([this](Kavrel& k) {
        EXPECT_EQ(quality(k).result, 0);
        lab().ctl("world set card.present 0");
        EXPECT_EQ(quality(k).result, -1);
        lab().ctl("world set card.present 1");
        EXPECT_EQ(quality(k).result, 0);
    });
}

}  // namespace
}  // namespace kavrel_card
