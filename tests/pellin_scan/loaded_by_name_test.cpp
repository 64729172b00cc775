// Both libraries opened by name with RTLD_LOCAL, as the wizards bind them: Kavrel's modem
// poll still sees Pellin's station scan, so a poll that waits for the shared session never
// goes before a scan that waits for it too.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "src/kavrel/kavrel.h"
#include "src/pellin/pellin.h"
#include "tests/pellin_scan/scan_support.h"
#include "tests/support/lab_test.h"
#include "tests/support/library.h"

namespace {

using namespace std::chrono_literals;
using ulvo::test::Library;
using ulvo::test::LabTest;

constexpr char kPollQuery[] = ".1.3.6.1.2.1.2.2.1.8.3=";  // ifOperStatus.3, as the poll asks
using ulvo::test::kStationNameOid;
using ulvo::test::logLines;

class LoadedByNameTest : public LabTest {};

TEST_F(LoadedByNameTest, TheModemPollLetsAWaitingStationScanGoFirst) {
    startLab();
    lab().ctl("ap stations 1 alpha beta gamma");
    std::string address = lab().address(1);

    // Kept loaded, as the wizards keep them: Kavrel's state that its workers read is never
    // destroyed, and an unloaded library would take it away under them.
    Library kavrel(KAVREL_LIBRARY, Library::Lifetime::kProcess);
    Library pellin(PELLIN_LIBRARY, Library::Lifetime::kProcess);
    auto lock = ULVO_EXPORT(kavrel, LockSharedSnmpSession);
    auto unlock = ULVO_EXPORT(kavrel, UnlockSharedSnmpSession);
    auto configure = ULVO_EXPORT(kavrel, GetModemConfigure);
    auto startLogger = ULVO_EXPORT(kavrel, ModemLoggingThread);
    auto stopLogger = ULVO_EXPORT(kavrel, ModemLoggingThreadStop);
    auto startScan = ULVO_EXPORT(pellin, ScanTessalStationThread);
    auto scanStatus = ULVO_EXPORT(pellin, ScanTessalStationStatus);

    // The test holds the shared session while both users line up for it: first the modem
    // poll (the logger's first quiet second), then the scan's worker.
    lock();
    int32_t modemOn = -1;
    ASSERT_EQ(configure(address.c_str(), &modemOn), 0);
    ASSERT_EQ(startLogger(address.c_str()), 0);
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(startScan(address.data()), 1);
    std::this_thread::sleep_for(200ms);
    unlock();

    char names[PELLIN_STATION_SLOTS * PELLIN_STATION_NAME_ROOM];
    int32_t count = -1, error = -1, status = 1;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while ((status = scanStatus(names, &count, &error)) == 1) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the station scan did not end";
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 3);
    while (lab().ctl("snmp log 1").find(kPollQuery) == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the modem poll never came";
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(stopLogger(), 0);

    const std::vector<std::string> log = logLines(lab().ctl("snmp log 1"));
    size_t lastName = 0, poll = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].find(kStationNameOid) != std::string::npos) lastName = i;
        if (poll == 0 && log[i].find(kPollQuery) != std::string::npos) poll = i;
    }
    EXPECT_GT(poll, lastName) << "the poll went before the scan's last name";
}

}  // namespace
