// Every user of SNMP at once: a station scan on the shared session, modem users of the
// same session (one of them at another access point, so the peer changes under way) and
// version queries on sessions of their own. Built with ThreadSanitizer in CI (label tsan);
// the access point's log shows that nobody sent on the shared session while the scan had
// it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "src/kavrel/kavrel.h"
#include "src/pellin/pellin.h"
#include "tests/pellin_scan/scan_support.h"
#include "tests/support/lab_test.h"

namespace {

using namespace std::chrono_literals;
using ulvo::test::LabTest;

constexpr char kModemQuery[] = ".1.3.6.1.2.1.2.2.1.3.3=";  // ifType.3, as GetModemConfigure asks
using ulvo::test::kStationNameOid;
using ulvo::test::logLines;

class SharedSessionRaceTest : public LabTest {};

TEST_F(SharedSessionRaceTest, TheScanHasTheSharedSessionToItselfFromItsSetToItsLastName) {
    startLab();
    lab().ctl("ap add");
    lab().ctl("ap stations 1 alpha beta gamma");
    std::string first = lab().address(1), second = lab().address(2);

    ASSERT_EQ(ScanTessalStationThread(first.data()), 1);
    // Once the scan's SET is in, the worker holds the session through its wait.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (lab().ctl("snmp log 1").find("SET ") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the scan never started";
        std::this_thread::sleep_for(10ms);
    }

    auto modemUser = [](std::string address) {
        return std::async(std::launch::async, [address] {
            int ok = 0;
            for (int i = 0; i < 3; ++i) {
                int32_t modemOn = -1;
                if (GetModemConfigure(address.c_str(), &modemOn) == 0 && modemOn == 1) ++ok;
            }
            return ok;
        });
    };
    auto versionUser = std::async(std::launch::async, [first] {
        int ok = 0;
        for (int i = 0; i < 3; ++i) {
            std::string address = first;
            SystemVersionInfo info;
            char mac[18];
            if (GetSystemVersion(address.data(), &info) == 0) ++ok;
            if (GetMacAddress(address.data(), mac) == 0) ++ok;
        }
        return ok;
    });
    auto toFirst = modemUser(first);
    auto toSecond = modemUser(second);

    const ulvo::test::ScanResult scan = ulvo::test::waitForScan();
    EXPECT_EQ(toFirst.get(), 3);
    EXPECT_EQ(toSecond.get(), 3);
    EXPECT_EQ(versionUser.get(), 6) << "sessions of their own never wait for the shared one";
    EXPECT_EQ(scan.status, 0);
    EXPECT_EQ(scan.count, 3);
    EXPECT_EQ(scan.name(2), "gamma");

    // From the scan's SET to its last name, no modem query reached the access point.
    const std::vector<std::string> log = logLines(lab().ctl("snmp log 1"));
    size_t set = log.size(), lastName = 0, modemQueries = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("SET ", 0) == 0) set = std::min(set, i);
        if (log[i].find(kStationNameOid) != std::string::npos) lastName = i;
    }
    ASSERT_LT(set, lastName);
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].find(kModemQuery) == std::string::npos) continue;
        ++modemQueries;
        EXPECT_FALSE(i > set && i < lastName) << "a modem query in the middle of the scan: " << log[i];
    }
    EXPECT_EQ(modemQueries, 3u);
}

}  // namespace
