// The network scan: what it returns, and that the card's desired network name is as the
// scan found it, whatever happened in between.
#include <cstring>

#include "tests/kavrel_card/kavrel_card.h"

namespace kavrel_card {
namespace {

class ScanTest : public CardTest {
protected:
    void SetUp() override { startLab({.windows = "xp", .set = {"card.desiredSsid=3a0b07"}}); }

    // The network names the scan wrote to the card, in order ("" for the empty one).
    std::vector<std::string> desiredNamesWritten() {
        std::vector<std::string> names;
        for (const auto& line : log("type", "0xfc02")) {
            if (line.at("code") != "5") continue;
            const std::string& hex = line.at("value");
            const size_t length = std::stoul(hex.substr(0, 2), nullptr, 16);
            std::string name;
            for (size_t i = 0; i < length; ++i) name += static_cast<char>(std::stoul(hex.substr(4 + i * 2, 2), nullptr, 16));
            names.push_back(name);
        }
        return names;
    }
};

ScanSsidEntry filled() {
    ScanSsidEntry e;
    std::memset(&e, 0xAB, sizeof e);
    return e;
}

TEST_F(ScanTest, ListsTheNetworksInRange) {
    withKavrel([](Kavrel& k) {
        ScanSsidEntry entries[32];
        std::fill(std::begin(entries), std::end(entries), filled());
        ASSERT_EQ(k.scanSsid(entries), 1);
        EXPECT_EQ(entries[0].ssidLength, 6);
        EXPECT_STREQ(entries[0].ssid, "3a0b07");
        EXPECT_EQ(entries[0].driverData[0], 11) << "the driver's data passes through (its channel)";
        EXPECT_EQ(entries[1].ssidLength, 0xABAB) << "nothing written past the count";
    });
    EXPECT_EQ(desiredNamesWritten(), (std::vector<std::string>{"", "3a0b07"}));
    EXPECT_EQ(cardValue("desiredSsid"), "3a0b07");
}

TEST_F(ScanTest, AFullAnswerGivesThirtyTwoAndALongerOneIsCut) {
    for (const int offered : {32, 33}) {
        lab().ctl("card scan fill " + std::to_string(offered));
        withKavrel([](Kavrel& k) {
            ScanSsidEntry entries[32];
            ASSERT_EQ(k.scanSsid(entries), 32);
            for (int i = 0; i < 32; ++i) {
                char name[8];
                std::snprintf(name, sizeof name, "net%02d", i + 1);
                EXPECT_STREQ(entries[i].ssid, name);
                EXPECT_EQ(entries[i].driverData[15], i + 1);
            }
        });
        bool sawAnswer = false;
        for (const auto& line : log("atype", "0xf101")) {
            EXPECT_EQ(line.at("alen"), std::to_string(offered * 25 + 1));
            sawAnswer = true;
        }
        EXPECT_TRUE(sawAnswer);
        lab().clearCardLog();
    }
}

TEST_F(ScanTest, DriverLengthsAreKeptWithinTheRoom) {
    lab().ctl({"card", "scan", "add", "abcdefghijklmnopqrstuvwxyz012345"});  // 32: no room for a NUL
    lab().ctl("card scan add claims-forty 40");
    lab().ctl("card scan add short");
    lab().ctl("card answer-length 0xf101 5000");  // more than the room offered
    withKavrel([](Kavrel& k) {
        ScanSsidEntry entries[32];
        std::fill(std::begin(entries), std::end(entries), filled());
        ASSERT_EQ(k.scanSsid(entries), 32) << "a claimed length is cut to the room and to 32 entries";
        EXPECT_EQ(entries[0].ssidLength, 32);
        EXPECT_EQ(std::string(entries[0].ssid, 32), "abcdefghijklmnopqrstuvwxyz012345");
        EXPECT_EQ(entries[1].ssidLength, 32) << "a caller reads no more than the field";
        EXPECT_EQ(entries[2].ssidLength, 5);
        EXPECT_STREQ(entries[2].ssid, "short");
    });
}

// The saved name is written back with the length it was read with, never more than the
// room that read offered.
TEST_F(ScanTest, ASavedNameClaimingMoreThanItsRoomIsRestoredWhole) {
    lab().ctl("card answer-length 0xfc02 4096");
    withKavrel([](Kavrel& k) {
        ScanSsidEntry entries[32];
        EXPECT_EQ(k.scanSsid(entries), 1);
    });
    EXPECT_EQ(desiredNamesWritten(), (std::vector<std::string>{"", "3a0b07"}));
    for (const auto& line : log("type", "0xfc02")) {
        if (line.at("code") == "5") {
            EXPECT_EQ(line.at("len"), "18");
            EXPECT_EQ(line.at("ok"), "1");
        }
    }
    EXPECT_EQ(cardValue("staged"), "0");
}

TEST_F(ScanTest, OlderFirmwareDoesNotScanInsideAPeerToPeerNetwork) {
    struct Case {
        const char* firmware;
        const char* peerToPeer;
        int32_t expected;
        bool scans;
    };
    // The gate is major x 100 + minor at most 604.
    const Case cases[] = {{"6.04", "1", 0, false}, {"6.05", "1", 1, true},  {"6.06", "1", 1, true},
                          {"5.10", "1", 0, false}, {"7.01", "1", 1, true},  {"6.04", "0", 1, true}};
    for (const Case& c : cases) {
        lab().ctl(std::string("world set card.firmware ") + c.firmware + " card.peerToPeer " + c.peerToPeer);
        lab().clearCardLog();
        withKavrel([&](Kavrel& k) {
            ScanSsidEntry entries[32];
            EXPECT_EQ(k.scanSsid(entries), c.expected) << c.firmware << " p2p " << c.peerToPeer;
        });
        EXPECT_EQ(log("type", "0x0006").size(), c.scans ? 1u : 0u) << c.firmware << " p2p " << c.peerToPeer;
        EXPECT_EQ(cardValue("desiredSsid"), "3a0b07");
    }
}

TEST_F(ScanTest, APendingRecordBeforeTheResultIsDropped) {
    lab().ctl("card push 0x0822 0102 3");
    lab().ctl("card scan delay 2");
    withKavrel([](Kavrel& k) {
        ScanSsidEntry entries[32];
        EXPECT_EQ(k.scanSsid(entries), 1);
    });
    EXPECT_EQ(cardValue("pendingRecords"), "0");
}

TEST_F(ScanTest, NoResultGivesNothingAndRestoresTheName) {
    lab().ctl("card scan delay never");
    withKavrel([](Kavrel& k) {
        ScanSsidEntry entries[32];
        EXPECT_EQ(k.scanSsid(entries), 0);
    });
    EXPECT_EQ(log("type", "0x0820").size(), 20u) << "20 passes";
    EXPECT_EQ(desiredNamesWritten(), (std::vector<std::string>{"", "3a0b07"}));
    EXPECT_EQ(cardValue("desiredSsid"), "3a0b07");
}

TEST_F(ScanTest, ADriverThatNeverRunsDryDoesNotHoldTheScan) {
    lab().ctl("card flood 0x0822");
    withKavrel([](Kavrel& k) {
        ScanSsidEntry entries[32];
        EXPECT_EQ(k.scanSsid(entries), 0);
    });
    EXPECT_EQ(cardValue("desiredSsid"), "3a0b07");
}

// A failure before the empty name went to the card changes nothing; every failure after
// it still puts the saved name back, so that a later apply (a profile switch) does not
// take the empty one.
TEST_F(ScanTest, AFailedScanLeavesTheDesiredNameAsFound) {
    struct Case {
        const char* firmware;
        const char* fault;
        bool emptyNameSent;
    };
    const Case cases[] = {
        {"6.06", "get:0xfd20 1", false},    // firmware identity
        {"6.04", "get:0xfd40 1", false},    // the port status an older firmware reads first
        {"6.06", "get:0xfc02 1", false},    // reading the name to save
        {"6.06", "put:0xfc02 1", false},    // writing the empty name
        {"6.06", "action:0x0080 1", true},  // applying it
        {"6.06", "get:0xfd40 1", true},     // waiting for the link
        {"6.06", "action:0x0006 1", true},  // starting the scan
        {"6.06", "get:0x0820 1", true},     // polling for the result
    };
    for (const Case& c : cases) {
        lab().ctl("card fail-clear");
        lab().ctl(std::string("world set card.firmware ") + c.firmware);
        lab().ctl(std::string("card fail ") + c.fault);
        lab().clearCardLog();
        withKavrel([&](Kavrel& k) {
            ScanSsidEntry entries[32];
            EXPECT_EQ(k.scanSsid(entries), -1) << c.fault;
        });
        if (c.emptyNameSent) {
            EXPECT_EQ(desiredNamesWritten(), (std::vector<std::string>{"", "3a0b07"})) << c.fault;
        } else {
            EXPECT_EQ(log("type", "0x0080").size(), 0u) << c.fault;
        }
        EXPECT_EQ(cardValue("staged"), "0") << c.fault << ": nothing left for the next apply";
        EXPECT_EQ(cardValue("desiredSsid"), "3a0b07") << c.fault;
    }
}

}  // namespace
}  // namespace kavrel_card
