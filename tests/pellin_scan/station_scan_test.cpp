// The station scan against the lab's access point: the SET that starts it, the names read
// one GET at a time into the 64 slots, and its status call.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/kavrel/kavrel.h"
#include "src/pellin/pellin.h"
#include "tests/pellin_scan/scan_support.h"
#include "tests/support/lab_test.h"

namespace {

using namespace std::chrono_literals;
using ulvo::test::AccessPointTest;
using ulvo::test::ScanResult;
using ulvo::test::waitForScan;

// Each test scans the access point at address, which this fixture takes from AccessPointTest; the
// helpers set what access point 1 hears, run one scan to its end and read back the name GETs from
// access point 1's log.
class StationScanTest : public AccessPointTest {
protected:
    // Builds the lab command as a word list, so {"alpha", "beta"} becomes ap stations 1 alpha
    // beta; a second call replaces the first list, as SlotsPastTheCountKeepWhatTheLastScanLeft
    // relies on.
    void hears(const std::vector<std::string>& names) {
        std::vector<std::string> command{"ap", "stations", "1"};
        command.insert(command.end(), names.begin(), names.end());
        lab().ctl(command);
    }

    // EXPECT rather than ASSERT, so a start that does not return 1 still waits and the returned
    // status shows how the scan ended.
    ScanResult scan() {
        EXPECT_EQ(ScanTessalStationThread(address.data()), 1);
        return waitForScan();
    }

    // The station-name GETs the access point received, in order.
    std::vector<std::string> nameRequests() {
        std::vector<std::string> out;
        const std::string name = ".1.3.6.1.4.1.59876.2.5.2.1.3.";
        std::istringstream log(lab().ctl("snmp log 1"));
        for (std::string line; std::getline(log, line);) {
            const size_t at = line.find(name);
            // Only GET lines that carry the station-name prefix count; the SET and any other OIDs
            // in the log are skipped.
            if (line.rfind("GET ", 0) != 0 || at == std::string::npos) continue;
            // The index is the text between the prefix and the next '=': a line holding
            // .1.3.6.1.4.1.59876.2.5.2.1.3.4= gives "4"; with no '=' the rest of the line is
            // taken.
            const size_t index = at + name.size();
            out.push_back(line.substr(index, line.find('=', index) - index));
        }
        return out;
    }
};

// Three stations give GETs for indexes 1 to 4: the fourth asks past the last name and its answer
// ends the list.
TEST_F(StationScanTest, StartsTheAccessPointsScanAndReadsTheNamesUpToNoSuchName) {
    hears({"alpha", "beta", "gamma"});
    const auto started = std::chrono::steady_clock::now();
    const ScanResult r = scan();
    // The access point is given three seconds to look before its names are read.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 3s);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.error, 0);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.name(0), "alpha");
    EXPECT_EQ(r.name(1), "beta");
    EXPECT_EQ(r.name(2), "gamma");

    const std::string log = lab().ctl("snmp log 1");
    // The whole SET, community and all four bindings in this order, must appear as one line of the
    // log.
    EXPECT_NE(log.find("SET community=ravelk .1.3.6.1.4.1.59876.2.5.5.1=integer:50 "
                       ".1.3.6.1.4.1.59876.2.5.4.1=integer:3 .1.3.6.1.4.1.59876.2.5.5.2=integer:50 "
                       ".1.3.6.1.4.1.59876.2.5.4.2=integer:3"),
              std::string::npos)
        << log;
    EXPECT_EQ(nameRequests(), (std::vector<std::string>{"1", "2", "3", "4"}));
}

// With nothing heard, the single GET for index 1 already ends the list, and the count is 0.
TEST_F(StationScanTest, NoStationsGivesAnEmptyList) {
    const ScanResult r = scan();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(nameRequests(), (std::vector<std::string>{"1"}));
}

// Seventy stations are heard but there are 64 slots: the scan stops after the GET for index 64 and
// never asks for a 65th name.
TEST_F(StationScanTest, SixtyFourNamesFillEverySlotWithoutAskingForMore) {
    std::vector<std::string> names;
    for (int i = 1; i <= 70; ++i) names.push_back("pc" + std::to_string(i));
    hears(names);
    const ScanResult r = scan();
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 64);
    EXPECT_EQ(r.name(0), "pc1");
    EXPECT_EQ(r.name(63), "pc64");
    const std::vector<std::string> asked = nameRequests();
    ASSERT_EQ(asked.size(), 64u);
    EXPECT_EQ(asked.back(), "64");
}

TEST_F(StationScanTest, ANameIsCutToTheRoomOfItsSlotAndTakenOnlyAsText) {
    const std::string longName(40, 'L');
    hears({longName, "second", "third"});
    // The lab answers apStationName.2 as an integer; the scan still counts that station but does
    // not copy the value into its slot.
    lab().ctl("snmp fault 1 type integer apStationName.2");
    const ScanResult r = scan();
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.name(0), longName.substr(0, 31));
    // Byte 31 of the buffer, right after the 31 characters kept in slot 0, holds the terminator.
    EXPECT_EQ(r.names[31], '\0');
    EXPECT_EQ(r.name(1), "") << "a station whose name is no text keeps an empty slot";
    EXPECT_EQ(r.name(2), "third");
}

// A shorter second scan overwrites only the slots it fills; a caller must read just count slots,
// since slots 1 and 2 still hold the first scan's names.
TEST_F(StationScanTest, SlotsPastTheCountKeepWhatTheLastScanLeft) {
    hears({"one", "two", "three"});
    ASSERT_EQ(scan().count, 3);
    hears({"uno"});
    const ScanResult r = scan();
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.name(0), "uno");
    EXPECT_EQ(r.name(1), "two");
    EXPECT_EQ(r.name(2), "three");
}

TEST_F(StationScanTest, TheStatusWhileItRunsLeavesTheCallersBufferAlone) {
    hears({"alpha"});
    ASSERT_EQ(ScanTessalStationThread(address.data()), 1);
    EXPECT_EQ(ScanTessalStationRunning(), 1);
    std::vector<char> names(PELLIN_STATION_SLOTS * PELLIN_STATION_NAME_ROOM, '#');
    int32_t count = 99, error = 99;
    // While the worker runs, the status returns 1 and sets count and error to 0, but leaves every
    // '#' in names as it was.
    EXPECT_EQ(ScanTessalStationStatus(names.data(), &count, &error), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(std::string(names.begin(), names.end()), std::string(names.size(), '#'));
    EXPECT_EQ(waitForScan().count, 1);
}

// A start while another scan runs waits for it to end, then scans its own access point:
// its caller never gets the other one's names.
TEST_F(StationScanTest, AStartWhileAnotherRunsWaitsForItAndScansItsOwnAccessPoint) {
    hears({"alpha"});
    lab().ctl("ap add");
    lab().ctl({"ap", "stations", "2", "beta", "gamma"});
    std::string second = lab().address(2);
    ASSERT_EQ(ScanTessalStationThread(address.data()), 1);
    // The second start returns 1 once the first scan has ended, and the result is access point 2's
    // two names.
    EXPECT_EQ(ScanTessalStationThread(second.data()), 1);
    const ScanResult r = waitForScan();
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.name(0), "beta");
    EXPECT_EQ(r.name(1), "gamma");
    EXPECT_NE(lab().ctl("snmp log 1").find("GET "), std::string::npos) << "the first scan ran to its end";
    EXPECT_NE(lab().ctl("snmp log 2").find("SET "), std::string::npos);
}

// The start waits while the service library's modem work holds the shared session.
TEST_F(StationScanTest, AStartWaitsForTheModemWorkOnTheSharedSession) {
    hears({"alpha"});
    // Holding back the answer to ifType.3 keeps the modem work on the shared session long enough
    // for the start below to meet it.
    lab().ctl("snmp fault 1 delay 500 ifType.3");
    auto configure = std::async(std::launch::async, [this] {
        int32_t modemOn = -1;
        return GetModemConfigure(address.c_str(), &modemOn);
    });
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Spins until the modem work reports that it runs, so the start is sure to come while the
    // session is held.
    while (GetModemTrafficValuesRunning() != 1) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the modem work never started";
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(ScanTessalStationThread(address.data()), 1);
    // Returning from the start with the modem work no longer running shows the start waited for
    // it.
    EXPECT_EQ(GetModemTrafficValuesRunning(), 0) << "the start went ahead of the modem work";
    configure.get();  // answered or timed out: either way the session was held
    EXPECT_EQ(waitForScan().count, 1);
}

// A refused SET or a refused name ends with status -1 and error 0; an access point that stays
// silent, at the first name or altogether, ends with error 10060; each case clears the previous
// fault first.
TEST_F(StationScanTest, FailuresEndTheScanWithTheirError) {
    hears({"alpha", "beta"});
    struct Case {
        const char* fault;
        int32_t error;
    } const cases[] = {
        {"status genErr apStationScanControl.2", 0},  // the access point refused the SET
        {"status genErr apStationName.2", 0},
        {"silence apStationName.1", 10060},
        {"silence", 10060},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        lab().ctl("snmp fault 1 clear");
        lab().ctl(std::string("snmp fault 1 ") + c.fault);
        const ScanResult r = scan();
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(ScanTessalStationRunning(), -1);
    }
    // An address that cannot be used is not refused at the start: the call returns 1 and the scan
    // then ends with status -1.
    std::string bad = "not-an-address";
    EXPECT_EQ(ScanTessalStationThread(bad.data()), 1);
    EXPECT_EQ(waitForScan().status, -1);
}

}  // namespace
