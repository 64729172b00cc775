/*
 * Provides the LabTest fixture, which owns one LabMachine per test and in TearDown requires a lab
 * it saw running to exit with status 0. The free helpers wait for a UDP listener by reading
 * /proc/net/udp, look up the card's driver class key in the registry, and read single fields from
 * `card show`. Two more run test code apart from this process: in a forked child, or in a fresh
 * copy of the test program filtered to the current test.
 */
#include "tests/support/lab_test.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/card_driver.h"
#include "platform/registry.h"

namespace ulvo::test {

// The old lab is destroyed first. Otherwise its release, running after the new constructor, would
// restore the environment from before the old lab and wipe the new lab's variables.
LabMachine& LabTest::startLab(const LabOptions& options) {
    lab_.reset();
    lab_ = std::make_unique<LabMachine>(options);
    return *lab_;
}

LabMachine& LabTest::lab() {
    if (!lab_) throw std::runtime_error("no lab: call startLab() first");
    return *lab_;
}

// running() is read before stop() because stop() returns nothing for a lab that is not running. A
// lab the test stopped itself is therefore not judged here. The lab's output is printed for any
// failure in the test, not only an unclean exit.
void LabTest::TearDown() {
    if (!lab_) return;
    const bool wasRunning = lab_->running();
    const std::optional<int> status = lab_->stop();
    if (wasRunning) {
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "the lab did not end cleanly (status " << status.value_or(-1) << ")";
    }
    if (HasFailure()) std::cout << "---- lab output ----\n" << lab_->labOutput() << "--------------------\n";
    lab_.reset();
}

// Tries 1000 rounds 5 ms apart, about five seconds. The local address column ends in the port as
// four uppercase hex digits: port 20040 gives ":4E48". Any local address matches, and only IPv4
// sockets are listed in this table.
bool awaitUdpListening(uint16_t port) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ":%04X", port);
    for (int i = 0; i < 1000; ++i) {
        std::ifstream table("/proc/net/udp");
        std::string line;
        std::getline(table, line);  // the heading
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local;
            fields >> slot >> local;
            if (local.size() > 5 && local.compare(local.size() - 5, 5, suffix) == 0) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The 9x enum path uses the id in upper case, the NT path as written. A failed open or read is
// recorded as a test failure, but the path is still returned.
std::string cardClassKeyPath(bool ntFamily) {
    namespace reg = ulvo::plat::reg;
    const std::string id = "Tavo_Corporation-TVRA-K290-FFBF";
    std::string enumPath;
    if (ntFamily) {
        enumPath = std::string(ulvo::card::kEnumPrefixNt) + id + ulvo::card::kEnumInstanceNt;
    } else {
        std::string upper = id;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        enumPath = std::string(ulvo::card::kEnumPrefix9x) + upper + ulvo::card::kEnumInstance9x;
    }
    reg::Key enumKey = nullptr;
    EXPECT_EQ(reg::openKey(reg::kLocalMachine, enumPath, reg::kQueryValue, &enumKey), 0);
    std::string driver;
    EXPECT_EQ(reg::readText(enumKey, ulvo::card::kValueDriver, &driver), 0);
    reg::closeKey(enumKey);
    return std::string(ntFamily ? ulvo::card::kClassRootNt : ulvo::card::kClassRoot9x) + driver;
}

// rfind(prefix, 0) is a starts-with test. Because the prefix includes '=', key "ssid" matches
// "ssid=home" and returns "home", but not "ssidHidden=1". The first matching line wins.
std::optional<std::string> cardShows(const LabMachine& lab, const std::string& key) {
    const std::string prefix = key + "=";
    std::istringstream in(lab.ctl("card show"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    }
    return std::nullopt;
}

namespace {
constexpr char kOwnProcessVariable[] = "ULVO_TEST_OWN_PROCESS";
}  // namespace

bool inOwnProcess() { return std::getenv(kOwnProcessVariable) != nullptr; }

bool runInOwnProcess() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        setenv(kOwnProcessVariable, "1", 1);
        execl("/proc/self/exe", "own-process", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child exits with 0 when the body passed, 1 after a gtest failure and 2 after an exception.
// _exit skips static and stack destructors, so objects copied from the parent, such as a lab it
// holds, are not torn down by the child. Output is flushed by hand because _exit does not flush
// stdio. A child still running at the deadline is killed and reaped.
bool runInChild(const std::function<void()>& body, std::chrono::seconds timeout) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    if (pid == 0) {
        int code = 0;
        try {
            body();
            code = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception& e) {
            std::cout << "child: exception: " << e.what() << std::endl;
            code = 2;
        } catch (...) {
            std::cout << "child: unknown exception" << std::endl;
            code = 2;
        }
        std::fflush(nullptr);
        _exit(code);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the child did not finish within " << timeout.count() << " s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the child died of signal " << WTERMSIG(status);
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ulvo::test
