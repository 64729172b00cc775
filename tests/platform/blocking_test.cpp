// The blocking mark: which waits a thread that may not wait is told of, and that the
// platform's waits carry it while its file and registry layers hold their allowances.
#include "platform/blocking.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/p2p.h"
#include "platform/registry.h"
#include "platform/snmp_init.h"
#include "platform/whole_file.h"
#include "tests/platform/machine_folder.h"

namespace blocking_test {
namespace {

using namespace std::chrono_literals;
using ulvo::plat::AllowBlocking;
using ulvo::plat::Blocking;
using ulvo::plat::BlockingCall;
using ulvo::plat::BlockingReport;
using ulvo::plat::WholeWrite;

// Runs work on a thread of its own, marked or not, as a program's window thread is.
void onThread(bool marked, const std::function<void()>& work) {
    // The lambda captures by reference, which holds because the thread is joined before onThread
    // returns; the mark is taken inside the new thread, so only that thread is marked.
    std::thread thread([&] {
        if (marked) ulvo::plat::markThisThreadMayNotWait();
        work();
    });
    thread.join();
}

// Swaps the report mode for one scope and restores the one before, so later tests still see the
// program's own setting, which TheTestProgramsStop checks.
class ReportAs {
public:
    explicit ReportAs(BlockingReport report) : before_(ulvo::plat::blockingReport()) {
        ulvo::plat::setBlockingReport(report);
    }
    ~ReportAs() { ulvo::plat::setBlockingReport(before_); }

private:
    BlockingReport before_;
};

// One mark taken on a thread: whether the thread is marked, the kind of wait, the allowance held
// while the mark is made (if any), and whether the log should tell of it.
struct MarkCase {
    const char* name;
    bool marked;
    Blocking kind;
    std::optional<Blocking> allowance;
    bool reported;
};

// On a marked thread only three pairs go untold: a file wait under a file allowance, a registry
// wait under a registry allowance, and an outside wait under the harness allowance; an outside
// allowance does not pass an outside wait, and neither the file nor the registry allowance passes
// the other's kind.
const MarkCase kMarkCases[] = {
    {"unmarked_outside", false, Blocking::kOutside, std::nullopt, false},
    {"unmarked_file", false, Blocking::kLocalFile, std::nullopt, false},
    {"marked_outside", true, Blocking::kOutside, std::nullopt, true},
    {"outside_under_file", true, Blocking::kOutside, Blocking::kLocalFile, true},
    {"outside_under_registry", true, Blocking::kOutside, Blocking::kRegistryDatabase, true},
    {"outside_under_outside", true, Blocking::kOutside, Blocking::kOutside, true},
    {"outside_under_harness", true, Blocking::kOutside, Blocking::kTestHarness, false},
    {"file_unallowed", true, Blocking::kLocalFile, std::nullopt, true},
    {"file_under_file", true, Blocking::kLocalFile, Blocking::kLocalFile, false},
    {"file_under_registry", true, Blocking::kLocalFile, Blocking::kRegistryDatabase, true},
    {"registry_unallowed", true, Blocking::kRegistryDatabase, std::nullopt, true},
    {"registry_under_registry", true, Blocking::kRegistryDatabase, Blocking::kRegistryDatabase, false},
    {"registry_under_file", true, Blocking::kRegistryDatabase, Blocking::kLocalFile, true},
};

TEST(BlockingMarkTest, OnlyAMarkedThreadIsToldAndOnlyItsAllowedKindPasses) {
    // kLog writes the report to stderr and lets the call go on, so one test program can run every
    // case; the allowance is made before the mark and both end with the lambda.
    const ReportAs logged(BlockingReport::kLog);
    for (const MarkCase& c : kMarkCases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        onThread(c.marked, [&] {
            std::optional<AllowBlocking> allowed;
            if (c.allowance) allowed.emplace(*c.allowance);
            BlockingCall mark(c.name, c.kind);
        });
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(told.find(std::string("ulvo: ") + c.name + " may wait") != std::string::npos, c.reported) << told;
    }
}

// The inner allowance ends inside the outer one, yet inside_outer stays untold, so an allowance of
// the same kind is counted rather than switched off; after_both, taken once both have ended, is
// told.
TEST(BlockingMarkTest, AnAllowanceEndsWithItsScopeAndCountsNestedOnes) {
    const ReportAs logged(BlockingReport::kLog);
    testing::internal::CaptureStderr();
    onThread(true, [] {
        {
            AllowBlocking outer(Blocking::kLocalFile);
            { AllowBlocking inner(Blocking::kLocalFile); }
            BlockingCall mark("inside_outer", Blocking::kLocalFile);
        }
        BlockingCall mark("after_both", Blocking::kLocalFile);
    });
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.find("inside_outer"), std::string::npos) << told;
    EXPECT_NE(told.find("after_both"), std::string::npos) << told;
}

// Three passes through the same two marks produce one report for each name, and passed reaching 3
// shows the log mode never stops the thread.
TEST(BlockingMarkTest, TheLogTellsEachCallOnceAndTheCallGoesOn) {
    const ReportAs logged(BlockingReport::kLog);
    testing::internal::CaptureStderr();
    int passed = 0;
    onThread(true, [&] {
        for (int i = 0; i < 3; ++i) {
            BlockingCall first("told_once_first");
            BlockingCall second("told_once_second");
            ++passed;
        }
    });
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(passed, 3);
    for (const std::string name : {"told_once_first", "told_once_second"}) {
        const size_t at = told.find(name);
        ASSERT_NE(at, std::string::npos) << told;
        EXPECT_EQ(told.find(name, at + 1), std::string::npos) << told;
    }
}

// A thread started by a marked thread is not marked: it may wait, and its mark is never told.
TEST(BlockingMarkTest, TheMarkBelongsToTheThreadThatTookIt) {
    const ReportAs logged(BlockingReport::kLog);
    testing::internal::CaptureStderr();
    onThread(true, [] {
        EXPECT_FALSE(ulvo::plat::thisThreadMayWait());
        onThread(false, [] {
            EXPECT_TRUE(ulvo::plat::thisThreadMayWait());
            BlockingCall mark("worker_of_a_marked_thread");
        });
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("worker_of_a_marked_thread"), std::string::npos);
}

// The test program's own setting is kStop, which the death tests below rely on.
TEST(BlockingMarkTest, TheTestProgramsStop) {
    EXPECT_EQ(ulvo::plat::blockingReport(), BlockingReport::kStop);
}

// The platform's waits, each reached on a marked thread of a test program: the program stops
// and names the call.
struct WaitCase {
    const char* name;
    const char* told;
    std::function<void()> wait;
};

// The test passes only if the report is printed, so each call's mark must come before anything its
// empty or null arguments reach.
const WaitCase kWaits[] = {
    {"clock_wait", "ClockWaiter::wait", [] { ulvo::plat::ClockWaiter().wait({}, 20ms); }},
    {"sleep", "sleep", [] { ulvo::plat::sleepFor(1ms); }},
    {"join", "join",
     [] {
         std::thread done([] {});
         ulvo::plat::joinThread(done);
     }},
    {"component", "component connect",
     [] {
         std::unique_ptr<ulvo::plat::p2p::Component> component;
         ulvo::plat::p2p::createComponent({}, &component);
     }},
    {"snmp", "snmp_synch_response", [] { ulvo::plat::snmpExchange(nullptr, nullptr, nullptr); }},
    {"snmp_single_session", "snmp_sess_synch_response",
     [] { ulvo::plat::snmpSessionExchange(nullptr, nullptr, nullptr); }},
};

class BlockingWaitsTest : public MachineFolderTest {};

TEST_F(BlockingWaitsTest, EveryWaitStopsAMarkedThreadNamingItself) {
    // The threadsafe style re-runs the test program for each death statement, which is needed
    // because onThread starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const WaitCase& c : kWaits) {
        SCOPED_TRACE(c.name);
        // The report names the call, then gives the stack from the mark down.
        EXPECT_DEATH(onThread(true, c.wait), std::string("ulvo: ") + c.told + " may wait(.|\n)*BlockingCall");
    }
}

// These run on a marked thread under the program's kStop setting, so any report would end the
// program; done is set only if the lambda reached its end, since the ASSERT leaves only the
// lambda.
TEST_F(BlockingWaitsTest, LocalFilesTheRegistryAndAnUnwaitedPollPassAMarkedThread) {
    const std::filesystem::path file = folder() / "settings.ini";
    bool done = false;
    onThread(true, [&] {
        EXPECT_EQ(ulvo::plat::writeWholeFile(file, "a=1\n", 0600), WholeWrite::kWritten);
        EXPECT_EQ(ulvo::plat::appendToFile(file, "b=2\n", 0600), 0);
        EXPECT_EQ(ulvo::plat::readRegularFile(file, 64), std::optional<std::string>("a=1\nb=2\n"));
        ulvo::plat::reg::Key key = nullptr;
        ASSERT_EQ(ulvo::plat::reg::createKey(ulvo::plat::reg::kCurrentUser, "Software\\Mark", ulvo::plat::reg::kAllAccess, &key), 0);
        const uint32_t value = 7;
        EXPECT_EQ(ulvo::plat::reg::setValue(key, "Seven", 4, &value, sizeof value), 0);
        ulvo::plat::reg::closeKey(key);
        // A wait of zero time returns kTimedOut at once and passes the mark.
        EXPECT_EQ(ulvo::plat::ClockWaiter().wait({}, 0ms), ulvo::plat::ClockWaiter::kTimedOut);
        done = true;
    });
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace blocking_test
