// The image's download and upload against the lab's access point: what the access point
// saw, what it adopted, and what the library holds after answers that are not the image.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/common/ap_oids.h"
#include "src/dorvex/config_image.h"
#include "src/dorvex/dorvex.h"
#include "lab/control.h"
#include "tests/support/lab_test.h"

namespace {

using ulvo::test::AccessPointTest;

const std::string kCommunity = "ravelk";  // the lab's factory setup password

// The object names of one logged PDU line, in order.
std::vector<std::string> namesOf(const std::string& line) {
    std::vector<std::string> names;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        if (word[0] == '.') names.push_back(word.substr(0, word.find('=')));
    }
    return names;
}

class TransferTest : public AccessPointTest {
protected:

    // The PDUs the access point received since the last call, one line each.
    std::vector<std::string> received() {
        std::vector<std::string> lines;
        std::istringstream all(lab().ctl("snmp log 1 clear"));
        for (std::string line; std::getline(all, line);) {
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }

    std::string apValue(const std::string& key) {
        const std::string show = lab().ctl("ap show 1");
        const size_t at = show.find("\n" + key + "=");
        if (at == std::string::npos) return {};
        const size_t from = at + key.size() + 2;
        return show.substr(from, show.find('\n', from) - from);
    }

    std::vector<uint8_t> apImage(size_t offset, size_t length) {
        const std::string reply = lab().ctl("ap image 1 " + std::to_string(offset) + " " + std::to_string(length));
        return lab::parseHex(reply.substr(0, reply.find('\n')));
    }

    AccessPointConfig record() {
        uint16_t mode = 0;
        GetConfigMode(&mode);
        AccessPointConfig r;
        GetAccessPointConfig(&mode, &r);
        return r;
    }

    // Starts a save and waits for its end; the status it ended with.
    int32_t save(const std::string& community = kCommunity) {
        EXPECT_EQ(SaveAccessPointConfigComm(address.c_str(), community.c_str()), 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int32_t status = 1;
        while ((status = GetSaveAPConfigStatus()) == 1 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status;
    }

    int32_t load(const std::string& community = kCommunity) {
        return LoadAccessPointConfigComm(address.c_str(), community.c_str());
    }
};

TEST_F(TransferTest, LoadAndSaveRoundTripChangesTheNetworkName) {
    lab().ctl("ap set 1 ssid=before channel=3");
    ASSERT_EQ(load(), 0);
    AccessPointConfig r = record();
    EXPECT_STREQ(r.ssid, "before");
    EXPECT_EQ(r.channel, 3);

    uint16_t mode = 0;
    GetConfigMode(&mode);
    std::memset(r.ssid, 0, sizeof r.ssid);
    std::strcpy(r.ssid, "after-upload");
    r.channel = 6;
    ASSERT_EQ(SetAccessPointConfig(&mode, &r), 0);
    received();
    ASSERT_EQ(save(), 0);

    // The readiness test, 68 chunks of 256 bytes, then the commit of 17336, at the
    // access point's own object names.
    const std::vector<std::string> pdus = received();
    ASSERT_EQ(pdus.size(), 70u);
    EXPECT_EQ(namesOf(pdus[0]), std::vector<std::string>{".1.3.6.1.4.1.59876.2.1.7.0"});
    for (int n = 1; n <= 68; ++n) {
        EXPECT_EQ(namesOf(pdus[n]), std::vector<std::string>{".1.3.6.1.4.1.59876.2.3.1.1." + std::to_string(n)});
        EXPECT_EQ(pdus[n].rfind("SET ", 0), 0u);
    }
    EXPECT_NE(pdus[69].find(".1.3.6.1.4.1.59876.2.1.3.0=integer:17336"), std::string::npos) << pdus[69];

    // The access point checked both sums, adopted the image and runs with it.
    EXPECT_NE(lab().ctl("snmp events 1").find("image adopted: ssid=after-upload channel=6"), std::string::npos);
    EXPECT_EQ(apValue("ssid"), "after-upload");
    EXPECT_EQ(apValue("imageChecksumValid"), "1");

    // What the access point now serves is what the library wrote.
    ASSERT_EQ(load(), 0);
    EXPECT_STREQ(record().ssid, "after-upload");
    EXPECT_EQ(record().channel, 6);
}

TEST_F(TransferTest, LoadAsksForFiveChunksAtATimeByOneAndTwoDigitNames) {
    received();
    ASSERT_EQ(load(), 0);
    const std::vector<std::string> pdus = received();
    ASSERT_EQ(pdus.size(), 15u);
    EXPECT_EQ(namesOf(pdus[0]), std::vector<std::string>{".1.3.6.1.4.1.59876.2.1.7.0"});
    int n = 1;
    for (size_t request = 1; request < pdus.size(); ++request) {
        std::vector<std::string> expected;
        for (int k = 0; k < 5 && n <= 68; ++k, ++n) {
            expected.push_back(".1.3.6.1.4.1.59876.2.2.1.1." + std::to_string(n));
        }
        EXPECT_EQ(pdus[request].rfind("GET ", 0), 0u);
        EXPECT_EQ(namesOf(pdus[request]), expected) << "request " << request;
    }
    EXPECT_EQ(namesOf(pdus[14]).size(), 3u);
    EXPECT_EQ(n, 69);
}

TEST_F(TransferTest, AnAccessPointThatIsNotReadyGetsNoChunkRequest) {
    struct Case {
        const char* setup;
        const char* why;
    } cases[] = {
        {"ap set 1 transferState=5", "answers 5"},
        {"snmp fault 1 type string apTransferState", "answers 6 as a string"},
    };
    for (const Case& c : cases) {
        lab().ctl(c.setup);
        received();
        EXPECT_EQ(load(), -1) << c.why;
        EXPECT_EQ(save(), -1) << c.why;
        const std::vector<std::string> pdus = received();
        ASSERT_EQ(pdus.size(), 2u) << c.why;
        EXPECT_EQ(namesOf(pdus[0]), std::vector<std::string>{apoid::kApTransferState});
        EXPECT_EQ(namesOf(pdus[1]), std::vector<std::string>{apoid::kApTransferState});
        lab().ctl("ap set 1 transferState=6");
        lab().ctl("snmp fault 1 clear");
    }
}

TEST_F(TransferTest, AnswersThatAreNotExactlyTheChunksFailAndKeepTheImage) {
    lab().ctl("ap set 1 ssid=kept");
    ASSERT_EQ(load(), 0);
    lab().ctl("ap set 1 ssid=served");
    const char* faults[] = {
        "length 200 apReadChunk.7",   // short, not the last of its answer
        "length 200 apReadChunk.5",   // short, the last of its answer, cut inside the system name
        "length 100 apReadChunk.68",  // the last chunk cut inside the image
        "length 0 apReadChunk.68",    // empty
        "length 300 apReadChunk.3",   // oversized
        "extra apReadChunk.68",       // one variable more than asked for
        "extra apReadChunk.33",
        "omit apReadChunk.33",        // one variable fewer, the others in their places
        "omit apReadChunk.66",        // the first of an answer missing
        "type integer apReadChunk.12",
        "type opaque apReadChunk.1",
        "status genErr apReadChunk.20",
    };
    for (const char* fault : faults) {
        lab().ctl(std::string("snmp fault 1 ") + fault);
        EXPECT_EQ(load(), -1) << fault;
        EXPECT_STREQ(record().ssid, "kept") << fault;
        lab().ctl("snmp fault 1 clear");
    }
    ASSERT_EQ(load(), 0);
    EXPECT_STREQ(record().ssid, "served");
}

TEST_F(TransferTest, AShortLastVariableThatCarriesTheWholeImageIsTaken) {
    lab().ctl("ap set 1 ssid=kept");
    ASSERT_EQ(load(), 0);
    lab().ctl("ap set 1 ssid=served");
    // Chunk 68 without its transfer sum and padding: the 184 image bytes only.
    lab().ctl("snmp fault 1 length 184 apReadChunk.68");
    EXPECT_EQ(load(), 0);
    EXPECT_STREQ(record().ssid, "served");
    lab().ctl("snmp fault 1 clear");
}

TEST_F(TransferTest, AnImageWhoseChecksumIsWrongIsNotTaken) {
    lab().ctl("ap set 1 ssid=kept");
    ASSERT_EQ(load(), 0);
    lab().ctl("ap set 1 ssid=served");
    // Every chunk arrives whole and the transfer sum is right: only the checksum is not.
    lab().ctl("snmp fault 1 checksum");
    EXPECT_EQ(load(), -1);
    EXPECT_STREQ(record().ssid, "kept");
    lab().ctl("snmp fault 1 clear");
    ASSERT_EQ(load(), 0);
    EXPECT_STREQ(record().ssid, "served");
}

TEST_F(TransferTest, AWrongCommunityGetsNoAnswerAndTheLoadFails) {
    lab().ctl("ap set 1 ssid=kept");
    ASSERT_EQ(load(), 0);
    lab().ctl("ap set 1 ssid=served");
    EXPECT_EQ(load("not-the-password"), -1);
    EXPECT_STREQ(record().ssid, "kept");
}

TEST_F(TransferTest, AnErrorOnChunk30EndsTheSaveWithoutACommit) {
    ASSERT_EQ(load(), 0);
    lab().ctl("snmp fault 1 status genErr apWriteChunk.30");
    received();
    EXPECT_EQ(save(), -1);
    const std::vector<std::string> pdus = received();
    ASSERT_EQ(pdus.size(), 31u);
    EXPECT_EQ(namesOf(pdus.back()), std::vector<std::string>{apoid::indexed(apoid::kApWriteChunk, 30)});
    for (const std::string& line : pdus) EXPECT_EQ(line.find(apoid::kApTransferCommit), std::string::npos);
    EXPECT_EQ(lab().ctl("snmp events 1").find("image adopted"), std::string::npos);
    EXPECT_EQ(GetSaveAPConfigStatus(), -1);
}

TEST_F(TransferTest, ARefusedCommitFailsTheSave) {
    ASSERT_EQ(load(), 0);
    lab().ctl("snmp fault 1 status badValue apTransferCommit");
    EXPECT_EQ(save(), -1);
    lab().ctl("snmp fault 1 clear");
    lab().ctl("snmp fault 1 type string apTransferCommit");
    EXPECT_EQ(save(), -1);
}

TEST_F(TransferTest, APasswordOnlyChangeLeavesTheChecksumUnchanged) {
    ASSERT_EQ(load(), 0);
    uint16_t mode = 0;
    GetConfigMode(&mode);
    AccessPointConfig r = record();
    ASSERT_EQ(SetAccessPointConfig(&mode, &r), 0);
    ASSERT_EQ(save(), 0);
    const std::vector<uint8_t> checksum = apImage(dorvex::img::kChecksum, 2);

    ASSERT_EQ(load(), 0);
    r = record();
    std::memset(r.community, 0, sizeof r.community);
    std::strcpy(r.community, "new-password");
    ASSERT_EQ(SetAccessPointConfig(&mode, &r), 0);
    ASSERT_EQ(save(), 0);
    EXPECT_EQ(apImage(dorvex::img::kCommunitySlot, 13), std::vector<uint8_t>(r.community, r.community + 13));
    EXPECT_EQ(apImage(dorvex::img::kChecksum, 2), checksum);
    EXPECT_EQ(apValue("imageChecksumValid"), "1");

    // The new password is now the community that may load.
    EXPECT_EQ(load("new-password"), 0);
}

TEST_F(TransferTest, LoadAndSaveWithTheDefaultCommunity) {
    received();
    EXPECT_EQ(LoadAccessPointConfig(address.c_str()), 0);
    EXPECT_EQ(SaveAccessPointConfig(address.c_str()), 1);
    while (GetSaveAPConfigStatus() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(GetSaveAPConfigStatus(), 0);
    const std::vector<std::string> pdus = received();
    ASSERT_EQ(pdus.size(), 15u + 70u);
    for (const std::string& pdu : pdus) EXPECT_NE(pdu.find("community=ravelk"), std::string::npos) << pdu;
}

// The save keeps 31 characters of its community, as the load is not told to.
TEST_F(TransferTest, ASaveTakesTheFirst31CharactersOfTheCommunity) {
    const std::string password(31, 'p');
    lab().ctl("ap set 1 password=" + password);
    ASSERT_EQ(load(password), 0);
    EXPECT_EQ(save(password + "-beyond"), 0);
    EXPECT_EQ(load(password + "-beyond"), -1);
}

TEST_F(TransferTest, AnAccessPointThatDoesNotAnswerFailsBothWays) {
    lab().ctl("snmp fault 1 silence");
    EXPECT_EQ(load(), -1);
    EXPECT_EQ(save(), -1);
    EXPECT_EQ(LoadAccessPointConfigComm(nullptr, "x"), -1);
    EXPECT_EQ(LoadAccessPointConfigComm(address.c_str(), nullptr), -1);
}

}  // namespace
