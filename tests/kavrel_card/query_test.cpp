// The card queries' results as the status panel and the wizards read them.
#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/kavrel_card/kavrel_card.h"

namespace kavrel_card {
namespace {

// Fixture for the card queries: each test starts the lab as an XP machine with no extra world
// settings, so the card starts linked and reports port status 4.
class QueryTest : public CardTest {
protected:
    void SetUp() override { startLab({.windows = "xp", .set = {}}); }
};

// Quality codes fall into bands: 0 and 1 give class 0, 2 to 14 give 1, 15 to 24 give 2, and 25 and
// 92 give 3. Rate codes 1, 2, 6 and 11 give 10, 20, 55 and 110, and code 0 gives 0.
TEST_F(QueryTest, QualityClassesAndRatesFollowTheDriversCodes) {
    struct Case {
        int code;
        int32_t expected;
    };
    // The pairs 1/2, 14/15 and 24/25 sit on each side of a band edge, so a shifted edge fails one
    // of them. 92 checks that a code far above the top edge still gives class 3.
    const Case qualities[] = {{0, 0}, {1, 0}, {2, 1}, {14, 1}, {15, 2}, {24, 2}, {25, 3}, {92, 3}};
    const Case rates[] = {{6, 55}, {11, 110}, {2, 20}, {1, 10}, {0, 0}};
    withKavrel([&](Kavrel& k) {
        for (const Case& c : qualities) {
            lab().ctl("world set card.quality " + std::to_string(c.code));
            const Quality q = quality(k);
            EXPECT_EQ(q.result, 0);
            EXPECT_EQ(q.quality, c.expected) << "quality " << c.code;
        }
        // Rates are checked with the last quality code (92) still set, so only the rate code
        // changes between reads.
        for (const Case& c : rates) {
            lab().ctl("world set card.rate " + std::to_string(c.code));
            EXPECT_EQ(quality(k).rate, c.expected) << "rate code " << c.code;
        }
    });
}

// At port 2 the result is -1, but the quality is 0 rather than the -1 a missing card gives. At
// ports 3 and 4 the quality is read. At port 5 the rate and channel are read but the quality is
// not.
TEST_F(QueryTest, PortStatusDecidesWhatTheQualityMeans) {
    struct Case {
        int port;
        Quality expected;
    };
    // Channel 99: left as it was.
    const Case cases[] = {
        {2, {-1, 0, 0, 99}},   // no link: out of range, not "no card"
        {3, {0, 3, 110, 11}},  // peer-to-peer
        {4, {0, 3, 110, 11}},
        {5, {0, 0, 110, 11}},  // out of range: the quality is not read
    };
    withKavrel([&](Kavrel& k) {
        for (const Case& c : cases) {
            lab().ctl("world set card.port " + std::to_string(c.port));
            const Quality q = quality(k);
            EXPECT_EQ(q.result, c.expected.result) << "port " << c.port;
            EXPECT_EQ(q.quality, c.expected.quality) << "port " << c.port;
            EXPECT_EQ(q.rate, c.expected.rate) << "port " << c.port;
            EXPECT_EQ(q.channel, c.expected.channel) << "port " << c.port;
        }
    });
    // Across all four ports, only ports 3 and 4 may read record 0xfd43, so exactly two code-4
    // lines of that type must appear.
    int qualityReads = 0;
    // The bool comparison adds 1 for each matching line.
    for (const auto& line : log("type", "0xfd43")) qualityReads += line.at("code") == "4";
    EXPECT_EQ(qualityReads, 2);
}

// A missing card gives result -1, quality -1 and rate 0. A failed read of any one of the four
// records on a present card also gives -1, but the quality stays at 0 or above.
TEST_F(QueryTest, NoCardAndFailedReadsAreTold) {
    withKavrel([&](Kavrel& k) {
        lab().ctl("world set card.present 0");
        Quality q = quality(k);
        EXPECT_EQ(q.result, -1);
        EXPECT_EQ(q.quality, -1);
        EXPECT_EQ(q.rate, 0);
        lab().ctl("world set card.present 1");

        // The final quality() returns 0, so no armed fault outlives the call it was meant for.
        for (const char* type : {"0xfd40", "0xfd43", "0xfd44", "0xfdc1"}) {
            lab().ctl(std::string("card fail get:") + type + " 1");
            q = quality(k);
            EXPECT_EQ(q.result, -1) << type;
            EXPECT_GE(q.quality, 0) << "the card was there: " << type;
        }
        EXPECT_EQ(quality(k).result, 0);
    });
    // Each failed read closed the card before the call returned. The lab logs the end of
    // an earlier handle whenever it notices it, so only this handle's next line counts.
    const auto entries = log();
    // For every logged failure (ok=0), the next line on the same connection must be that
    // connection's close. Lines for other connections are skipped, because the lab may log an
    // older handle's end late.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].count("ok") == 0 || entries[i].at("ok") != "0") continue;
        const std::string& conn = entries[i].at("conn");
        // The search starts after i, so the failed line cannot be taken as its own successor.
        auto next = std::find_if(entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries.end(),
                                 [&](const auto& e) { return e.count("conn") != 0 && e.at("conn") == conn; });
        ASSERT_NE(next, entries.end()) << "after seq " << entries[i].at("seq");
        // A line may carry either a code or only an event; whichever it has must read "1".
        EXPECT_EQ(next->count("code") != 0 ? next->at("code") : next->at("event"), "1")
            << "after seq " << entries[i].at("seq");
    }
}

// Both calls write their value only on success. When the record each one reads is made to fail,
// they return -1 and the caller's 77 is left as it was.
TEST_F(QueryTest, ShortRecordCallsGiveTheirWordOrLeaveTheOutValue) {
    withKavrel([&](Kavrel& k) {
        int32_t value = 77;
        lab().ctl("world set card.encryption 1 card.channel 7");
        EXPECT_EQ(k.getEncryption(&value), 0);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(k.getCurChannel(&value), 0);
        EXPECT_EQ(value, 7);
        lab().ctl("world set card.encryption 0");
        EXPECT_EQ(k.getEncryption(&value), 0);
        EXPECT_EQ(value, 0);

        lab().ctl("card fail 0xfc20 1");
        // Resetting to 77 tells an untouched value apart from the 0 just read.
        value = 77;
        EXPECT_EQ(k.getEncryption(&value), -1);
        EXPECT_EQ(value, 77);
        lab().ctl("card fail 0xfdc1 1");
        EXPECT_EQ(k.getCurChannel(&value), -1);
        EXPECT_EQ(value, 77);
    });
}

// getPortStatus writes -1 into its output before reading, so a failed read leaves -1 rather than
// the 5 read just before.
TEST_F(QueryTest, PortStatusIsSetToMinusOneFirst) {
    withKavrel([&](Kavrel& k) {
        int32_t status = 77;
        EXPECT_EQ(k.getPortStatus(&status), 0) << "no modem log change";
        EXPECT_EQ(status, 4);
        lab().ctl("world set card.port 5");
        EXPECT_EQ(k.getPortStatus(&status), 0);
        EXPECT_EQ(status, 5);
        lab().ctl("card fail 0xfd40 1");
        EXPECT_EQ(k.getPortStatus(&status), -1);
        EXPECT_EQ(status, -1);
    });
}

// A caller that gives no buffer gets the failure value, on a linked card that would have
// answered each query, and the card is not opened for it.
TEST_F(QueryTest, EveryQueryWithoutItsBufferFails) {
    withKavrel([&](Kavrel& k) {
        int32_t a = 71, b = 72;
        ScanSsidEntry entries[32];
        const struct {
            const char* call;
            std::function<int32_t()> run;
        } calls[] = {
            {"CommunicationQuality(quality)", [&] { return k.communicationQuality(nullptr, &a, &b); }},
            {"CommunicationQuality(rate)", [&] { return k.communicationQuality(&a, nullptr, &b); }},
            {"CommunicationQuality(channel)", [&] { return k.communicationQuality(&a, &b, nullptr); }},
            {"GetEncryption", [&] { return k.getEncryption(nullptr); }},
            {"GetCurChannel", [&] { return k.getCurChannel(nullptr); }},
            {"GetPortStatus", [&] { return k.getPortStatus(nullptr); }},
            {"GetCurrentBSSID", [&] { return k.getCurrentBssid(nullptr); }},
            {"GetCurrentSSID", [&] { return k.getCurrentSsid(nullptr); }},
            {"GetCurSSID", [&] { return k.getCurSsid(nullptr); }},
            {"ScanSSID", [&] { return k.scanSsid(nullptr); }},
        };
        // A successful scan first shows the card would answer, so each -1 below comes from the
        // missing buffer alone. Clearing the log then leaves only what the null-buffer calls did.
        ASSERT_EQ(k.scanSsid(entries), 1) << "the card hears the access point";
        lab().clearCardLog();
        for (const auto& c : calls) EXPECT_EQ(c.run(), -1) << c.call;
        // If any output pointer is null, communicationQuality writes none of them, so the other
        // two keep 71 and 72.
        EXPECT_EQ(a, 71);
        EXPECT_EQ(b, 72);
    });
    // No connect event means none of the ten calls opened the card.
    EXPECT_TRUE(log("event", "connect").empty());
}

// The station id is the last three bytes of the access point's address in hex, whatever the
// network name; for example, 00:5a:3c:0a:00:ff gives 0a00ff.
TEST_F(QueryTest, BssidNetworkNameAndStationId) {
    struct Case {
        const char* mac;
        const char* ssid;
        const char* stationId;
    };
    const Case cases[] = {
        {"00:5a:3c:3a:0b:07", "3a0b07", "3a0b07"},
        {"00:5a:3c:0a:00:ff", "Office network", "0a00ff"},
        {"00:5a:3c:ab:cd:ef", "abcdefghijklmnopqrstuvwxyz012345", "abcdef"},  // 32 characters
    };
    withKavrel([&](Kavrel& k) {
        for (const Case& c : cases) {
            // The access point keeps the key the card holds (the factory key of 3a0b07, the
            // lab's own), so the card stays linked under every label.
            lab().ctl({"world", "set", "ap.1.mac", c.mac, "ap.1.ssid", c.ssid, "ap.1.key", "a0b07"});
            uint8_t bssid[6] = {};
            ASSERT_EQ(k.getCurrentBssid(bssid), 0);
            char text[18];
            // The 18 bytes hold six two-digit groups, five colons and the NUL.
            std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", bssid[0], bssid[1], bssid[2],
                          bssid[3], bssid[4], bssid[5]);
            EXPECT_STREQ(text, c.mac);
            char name[33];
            // Prefilling with 'x' makes a result without a terminator fail the string compare
            // instead of passing by chance.
            std::memset(name, 'x', sizeof name);
            ASSERT_EQ(k.getCurrentSsid(name), 0);
            EXPECT_STREQ(name, c.ssid);
            char id[7];
            ASSERT_EQ(k.getCurSsid(id), 0);
            EXPECT_STREQ(id, c.stationId);
        }
        // Not linked: the driver's BSSID is empty.
        lab().ctl("world set ap.1.inRange 0");
        char id[7];
        ASSERT_EQ(k.getCurSsid(id), 0);
        // With no link, the station id comes back as six zeros and the network name as empty.
        EXPECT_STREQ(id, "000000");
        char name[33];
        ASSERT_EQ(k.getCurrentSsid(name), 0);
        EXPECT_STREQ(name, "");

        // A failed read of 0xfd42 makes the station id query fail too.
        lab().ctl("card fail 0xfd42 1");
        EXPECT_EQ(k.getCurSsid(id), -1);
    });
    // Both long reads offer the whole room, on a zeroed value area.
    for (const auto& line : log("code", "4")) {
        if (line.at("type") == "0xfd42" || line.at("type") == "0xfd41") {
            EXPECT_EQ(line.at("len"), "4096");
            EXPECT_EQ(line.at("zero"), "1");
        }
    }
}

}  // namespace
}  // namespace kavrel_card
