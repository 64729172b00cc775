// The shared SNMP session: cached for one peer, reopened for another, lent to one user at
// a time, with SnmpBusyFlag set while the library's modem work holds it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "src/kavrel/kavrel.h"
#include "src/kavrel/snmp_session.h"
#include "tests/support/lab_test.h"

namespace {

using namespace std::chrono_literals;
using ulvo::test::LabTest;

size_t openDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// One GET of sysName over the session; true when it was answered.
bool askSysName(netsnmp_session* session) {
    kavrel::SnmpExchange exchange(session, SNMP_MSG_GET);
    return exchange.addNull(apoid::parse(apoid::kSysName)) && exchange.send() == STAT_SUCCESS &&
           exchange.errorStatus() == SNMP_ERR_NOERROR;
}

class SharedSessionTest : public LabTest {
protected:
    void SetUp() override {
        startLab();
        lab().ctl("ap add");
        first = lab().address(1);
        second = lab().address(2);
    }

    bool logged(int ap, const std::string& text) {
        return lab().ctl("snmp log " + std::to_string(ap)).find(text) != std::string::npos;
    }

    std::string first, second;
};

TEST_F(SharedSessionTest, IsCachedForOnePeerAndReopenedForAnother) {
    ulvo::plat::snmpInitOnce();  // its own descriptors are not the session's
    kavrel::SharedSessionHold hold;
    kavrel::SessionTemplate toFirst(first.c_str()), toSecond(second.c_str());

    const size_t before = openDescriptors();
    netsnmp_session* a = snmp_open2(toFirst.get());
    ASSERT_NE(a, nullptr);
    const size_t withOne = openDescriptors();
    EXPECT_EQ(withOne, before + 1);
    EXPECT_EQ(snmp_open2(toFirst.get()), a) << "the same peer keeps its session";
    EXPECT_EQ(openDescriptors(), withOne);
    ASSERT_TRUE(askSysName(a));
    EXPECT_TRUE(logged(1, "GET community=ravelk .1.3.6.1.2.1.1.5.0"));

    netsnmp_session* b = snmp_open2(toSecond.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(openDescriptors(), withOne) << "the first peer's session is closed";
    EXPECT_EQ(snmp_open2(toSecond.get()), b);
    lab().ctl("snmp log 1 clear");
    ASSERT_TRUE(askSysName(b));
    EXPECT_TRUE(logged(2, ".1.3.6.1.2.1.1.5.0"));
    EXPECT_FALSE(logged(1, ".1.3.6.1.2.1.1.5.0"));

    // A text that is no dotted address closes the cached session and opens nothing.
    kavrel::SessionTemplate toNowhere("udp:127.0.0.1:9");
    EXPECT_EQ(snmp_open2(toNowhere.get()), nullptr);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(SharedSessionTest, IsRefusedToACallerThatDoesNotHoldIt) {
    kavrel::SessionTemplate toFirst(first.c_str());
    EXPECT_EQ(snmp_open2(toFirst.get()), nullptr);
    EXPECT_EQ(snmp_open2(nullptr), nullptr);

    // Holds nest on one thread; the session stays held until the outer hold ends.
    LockSharedSnmpSession();
    LockSharedSnmpSession();
    UnlockSharedSnmpSession();
    EXPECT_NE(snmp_open2(toFirst.get()), nullptr);
    UnlockSharedSnmpSession();
    EXPECT_EQ(snmp_open2(toFirst.get()), nullptr);
}

TEST_F(SharedSessionTest, TheBusyFlagIsSetOnlyWhileTheModemWorkHoldsTheSession) {
    EXPECT_EQ(GetModemTrafficValuesRunning(), 0);
    lab().ctl("snmp fault 1 delay 400 ifType.3");

    std::atomic<bool> seenBusy{false};
    auto configure = std::async(std::launch::async, [&] {
        int32_t modemOn = -1;
        return GetModemConfigure(first.c_str(), &modemOn) == 0 && modemOn == 1;
    });
    while (configure.wait_for(5ms) != std::future_status::ready) {
        if (GetModemTrafficValuesRunning() == 1) seenBusy = true;
    }
    EXPECT_TRUE(configure.get());
    EXPECT_TRUE(seenBusy);
    EXPECT_EQ(GetModemTrafficValuesRunning(), 0);
}

TEST_F(SharedSessionTest, AModemUserWaitsUntilTheHolderHasHadItsLastAnswer) {
    lab().ctl("snmp log 1 clear");
    LockSharedSnmpSession();
    kavrel::SessionTemplate toSecond(second.c_str());
    netsnmp_session* held = snmp_open2(toSecond.get());
    ASSERT_NE(held, nullptr);

    auto configure = std::async(std::launch::async, [&] {
        int32_t modemOn = -1;
        return GetModemConfigure(first.c_str(), &modemOn);
    });
    EXPECT_EQ(configure.wait_for(500ms), std::future_status::timeout);
    // The waiting user neither sent anything nor changed the peer under the holder.
    EXPECT_FALSE(logged(1, "1.3.6.1.2.1.2.2.1.3.3"));
    EXPECT_EQ(GetModemTrafficValuesRunning(), 0);
    EXPECT_TRUE(askSysName(held));
    EXPECT_TRUE(logged(2, ".1.3.6.1.2.1.1.5.0"));
    UnlockSharedSnmpSession();

    EXPECT_EQ(configure.get(), 0);
    EXPECT_TRUE(logged(1, ".1.3.6.1.2.1.2.2.1.3.3"));
}

}  // namespace
