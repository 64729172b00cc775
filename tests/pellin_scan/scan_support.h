// Polling a station scan to its end, as the status panel does.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/pellin/pellin.h"

namespace ulvo::test {

// The name prefix of apStationName.i as the access point's SNMP log shows it.
inline constexpr char kStationNameOid[] = ".1.3.6.1.4.1.59876.2.5.2.1.3.";

// The lines of a log the lab gave, one per PDU.
inline std::vector<std::string> logLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

struct ScanResult {
    int32_t status = 1;
    int32_t count = -1;
    int32_t error = -1;
    char names[PELLIN_STATION_SLOTS * PELLIN_STATION_NAME_ROOM] = {};

    std::string name(int slot) const {
        const char* text = names + slot * PELLIN_STATION_NAME_ROOM;
        return std::string(text, strnlen(text, PELLIN_STATION_NAME_ROOM));
    }
};

// Polls every 100 ms until the scan is no longer running (a failed expectation after
// the time-out).
inline ScanResult waitForScan(std::chrono::seconds timeout = std::chrono::seconds(60)) {
    ScanResult r;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while ((r.status = ScanTessalStationStatus(r.names, &r.count, &r.error)) == 1) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the station scan did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return r;
}

}  // namespace ulvo::test
