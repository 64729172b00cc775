// A lab with access point 1 and the library's logging workers listening to it: the
// helpers let a test make the access point speak on syslog and wait for what the library
// then reports.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "src/kavrel/kavrel.h"
#include "tests/support/lab_test.h"

namespace modemtest {

using namespace std::chrono_literals;

// The object the modem poll asks first; each poll leaves one GET of it in the agent's log.
inline constexpr char kOperStatusOid[] = ".1.3.6.1.2.1.2.2.1.8.3";

inline std::string text(const char* field) { return std::string(field); }

class ModemLabTest : public ulvo::test::LabTest {
protected:
    void SetUp() override {
        // A loaded machine may answer a GET late: two retries keep it from counting as
        // silence, and a silent access point still costs only three seconds.
        startLab({.snmpTimeout = 1, .snmpRetries = 2});
        ap = lab().address(1);
    }

    void TearDown() override {
        ModemLoggingThreadStop();
        PPPoELoggingThreadStop();
        LabTest::TearDown();
    }

    // One datagram to the PC's syslog port from access point `from` (an id) or from a
    // loopback address.
    void syslog(const std::string& from, const std::string& line) {
        lab().ctl({"syslog", "send", from, line});
    }

    // Asks ModemLoggingStatus until its record satisfies done; fails the test after the
    // time-out. Each call clears ModemLogChanged, as the status panel's do.
    ModemLogStatus awaitRecord(const std::function<bool(const ModemLogStatus&)>& done,
                               std::chrono::milliseconds timeout = 5s) {
        ModemLogStatus record{};
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const int32_t r = ModemLoggingStatus(&record);
            if (r == 0 && done(record)) return record;
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "the record never got there; last status " << r << ", event "
                              << record.eventCode;
                return record;
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    ModemLogStatus awaitEvent(int32_t code) {
        return awaitRecord([code](const ModemLogStatus& r) { return r.eventCode == code; });
    }

    // Waits until a socket listens on the syslog port: a worker binds it just after its
    // start call has returned, and a datagram sent before that is lost.
    void awaitListening() {
        ASSERT_TRUE(ulvo::test::awaitUdpListening(lab().syslogPort())) << "nothing listens on the syslog port";
    }

    void startPppoeLogger() {
        ASSERT_EQ(PPPoELoggingThread(), 0);
        awaitListening();
    }

    // How many modem polls access point `id` has been asked.
    size_t pollsSeen(int id = 1) {
        const std::string log = lab().ctl("snmp log " + std::to_string(id));
        size_t n = 0;
        for (size_t at = log.find(kOperStatusOid); at != std::string::npos;
             at = log.find(kOperStatusOid, at + 1)) {
            ++n;
        }
        return n;
    }

    // Moves the clock by step until the worker has made one more poll and is done with it.
    void awaitPoll(std::chrono::milliseconds step, int id = 1) {
        const size_t before = pollsSeen(id);
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (pollsSeen(id) == before) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "no poll came";
            ulvo::plat::moveClock(step);
            std::this_thread::sleep_for(10ms);
        }
        while (GetModemTrafficValuesRunning() == 1) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the poll never ended";
            std::this_thread::sleep_for(5ms);
        }
    }

    // The modem logger following the access point at address, its first poll (due at the
    // first quiet second) made, and ModemLogChanged cleared.
    void startModemLogger(const std::string& address, int id = 1) {
        int32_t modemOn = -1;
        ASSERT_EQ(GetModemConfigure(address.c_str(), &modemOn), 0);
        ASSERT_EQ(modemOn, 1);
        ASSERT_EQ(ModemLoggingThread(address.c_str()), 0);
        awaitPoll(1s, id);
        ModemLogStatus record{};
        ASSERT_EQ(ModemLoggingStatus(&record), 0);
    }

    std::string ap;
};

}  // namespace modemtest
