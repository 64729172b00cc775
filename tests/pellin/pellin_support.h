// Helpers for driving Pellin against the lab's access points: run a background operation
// to its end, and read what the management service received.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/pellin/pellin.h"
#include "tests/support/lab_test.h"

namespace pellintest {

using Fields = std::map<std::string, std::string>;

// What a status call gave once the operation ended.
struct Outcome {
    int32_t status = 99;
    int32_t error = 99;
    std::string address;
    std::string version;
    std::string key;  // the key buffer as the call left it
};

// Polls every 20 ms, as the callers do every 100 ms, until the status is not "running";
// an operation that never ends fails the test instead of hanging it.
template <typename Status>
int32_t pollUntilDone(Status status, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const int32_t result = status();
        if (result != PELLIN_STATUS_RUNNING) return result;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the operation still runs after " << limit.count() << " s";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline Outcome pingStatus(const std::string& key) {
    Outcome o;
    char keyBuffer[64] = {};
    std::strncpy(keyBuffer, key.c_str(), sizeof keyBuffer - 1);
    char address[16] = {};
    char version[32] = {};
    o.status = PingAccessPointStatusWithVersion(keyBuffer, address, version, &o.error);
    o.address = address;
    o.version = version;
    o.key = keyBuffer;
    return o;
}

// Starts a ping, waits for its end and asks for the key.
inline Outcome ping(const std::string& key) {
    int32_t error = 99;
    EXPECT_EQ(PingAccessPointThread(&error), 1);
    EXPECT_EQ(error, 0);
    char probe[] = "";
    char address[16];
    pollUntilDone([&] {
        int32_t e = 0;
        return PingAccessPointStatus(probe, address, &e);
    });
    return pingStatus(key);
}

// Starts a search for key and waits for its end. The key buffer lives until the end.
inline Outcome search(const std::string& key) {
    Outcome o;
    char keyBuffer[64] = {};
    std::strncpy(keyBuffer, key.c_str(), sizeof keyBuffer - 1);
    int32_t error = 99;
    EXPECT_EQ(SearchAccessPointThread(keyBuffer, &error), 1);
    EXPECT_EQ(error, 0);
    char address[16] = {};
    o.status = pollUntilDone([&] { return SearchAccessPointStatus(address, &o.error); });
    o.address = address;
    o.key = keyBuffer;
    return o;
}

// A case of a table of management faults: its name and the lab's fault command.
struct FaultCase {
    const char* name;
    const char* fault;
};
// Test names tell the case.
inline void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

inline std::vector<Fields> mgmtLog(const ulvo::test::LabMachine& lab) {
    std::vector<Fields> entries;
    std::istringstream in(lab.ctl("mgmt log"));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) entries.push_back(ulvo::test::parseFields(line));
    }
    return entries;
}

// The management packets of one operation that the lab received: 116 bytes, command 1.
inline std::vector<Fields> packetsReceived(const ulvo::test::LabMachine& lab, uint8_t operation) {
    char prefix[5];
    std::snprintf(prefix, sizeof prefix, "01%02x", operation);
    std::vector<Fields> packets;
    for (const Fields& f : mgmtLog(lab)) {
        auto hex = f.find("hex");
        if (hex != f.end() && f.at("len") == "116" && hex->second.rfind(prefix, 0) == 0) packets.push_back(f);
    }
    return packets;
}

// The station ID of access point id as the lab makes it (its MAC's last three bytes).
inline std::string stationId(ulvo::test::LabMachine& lab, int id) {
    std::istringstream in(lab.ctl("ap show " + std::to_string(id)));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("station=", 0) == 0) return line.substr(8);
    }
    ADD_FAILURE() << "no station ID for access point " << id;
    return {};
}

}  // namespace pellintest
