// GoogleTest helpers for tests against the lab.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/lab_machine.h"

namespace ulvo::test {

// A test with a lab of its own: startLab() in the test (or SetUp), and TearDown stops it.
// A lab that did not end cleanly (a crash, a sanitizer report) fails the test, and a
// failed test shows what the lab printed.
class LabTest : public ::testing::Test {
protected:
    LabMachine& startLab(const LabOptions& options = {});
    LabMachine& lab();
    void TearDown() override;

    std::unique_ptr<LabMachine> lab_;
};

// A test against the lab's first access point: the lab starts in SetUp, and address is
// where that access point answers.
class AccessPointTest : public LabTest {
protected:
    void SetUp() override {
        startLab();
        address = lab().address(1);
    }

    std::string address;
};

// The registry path of the driver's class key of the suite's card, as the lab's
// installation wrote it on an NT-family or a 9x machine.
std::string cardClassKeyPath(bool ntFamily);

// What `card show` reports now under key; nothing when it does not list the key.
std::optional<std::string> cardShows(const LabMachine& lab, const std::string& key);

// Waits until a UDP socket of this machine listens on port (a worker binds its socket just
// after its start call has returned, and a datagram sent before that is lost). False after
// about five seconds.
bool awaitUdpListening(uint16_t port);

// Runs body in a forked child and waits for it. The child starts with the parent's state
// but anything it loads or changes (a library opened with dlopen there, its caches) dies
// with it, so each call meets a fresh library. The child's gtest failures are printed as
// they happen; the result tells whether it passed.
bool runInChild(const std::function<void()>& body,
                std::chrono::seconds timeout = std::chrono::seconds(120));

// A test that needs a process of its own, as when a library answers a question once per
// process and an earlier test of the same program may have asked it:
//
//   if (!ulvo::test::inOwnProcess()) {
//       EXPECT_TRUE(ulvo::test::runInOwnProcess());
//       return;
//   }
//
// runInOwnProcess starts this test program again for the running test alone and tells
// whether it passed there; inOwnProcess is true in that process.
bool inOwnProcess();
bool runInOwnProcess();

}  // namespace ulvo::test
