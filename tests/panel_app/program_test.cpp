// The program WLumora as a process against the lab: one instance per user, a start after a
// killed one, and the installed program.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine.h"
#include "tests/support/lab_test.h"

// posix_spawn takes the environment explicitly; passing environ gives the child this process's
// variables, including QT_QPA_PLATFORM as set in start.
extern char** environ;

namespace {

using namespace std::chrono_literals;

class ProgramTest : public ulvo::test::LabTest {
protected:
    void SetUp() override { startLab({.windows = "2000"}); }

    void TearDown() override {
        for (pid_t pid : started_) {
            // WNOHANG returns 0 only for a child still running; such children are killed and
            // reaped so that no instance outlives the test. Children already reaped by ended are
            // left alone.
            if (waitpid(pid, nullptr, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        // The base tear-down runs only after every started child is gone.
        LabTest::TearDown();
    }

    pid_t start(const std::string& program) {
        // The offscreen platform lets the GUI program run without a display; setenv changes this
        // process's environment, which posix_spawn then passes on.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = -1;
        // A failed spawn records a non-fatal failure, and the test carries on.
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0) << program;
        started_.push_back(pid);
        return pid;
    }

    // The exit status of pid once it ended within the time, or nothing.
    static std::optional<int> ended(pid_t pid, std::chrono::milliseconds within) {
        const auto end = std::chrono::steady_clock::now() + within;
        do {
            int status = 0;
            // A normal exit gives its code; a death by signal gives 128 plus the signal, so
            // SIGKILL (9) gives 137.
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

    // The panel has searched for the access point: the lab saw its discovery.
    bool searched() {
        // Polls the lab's management log up to 500 times, 20 ms apart, which is about 10 seconds.
        for (int i = 0; i < 500; ++i) {
            if (lab().ctl("mgmt log").find("hex=01") != std::string::npos) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Every pid that was started; TearDown ends the ones still running.
    std::vector<pid_t> started_;
};

TEST_F(ProgramTest, ASecondStartBringsTheFirstForwardAndEndsWithZero) {
    const pid_t first = start(WLUMORA_PROGRAM);
    ASSERT_TRUE(searched()) << "the first start runs against the lab";
    const pid_t second = start(WLUMORA_PROGRAM);
    // EXPECT_FALSE on the optional holds only when no exit status came back, meaning the first
    // instance is still running after half a second.
    EXPECT_EQ(ended(second, 20s), 0);
    EXPECT_FALSE(ended(first, 500ms)) << "the first one keeps running";
}

TEST_F(ProgramTest, AStartAfterAKilledOneRuns) {
    const pid_t killed = start(WLUMORA_PROGRAM);
    ASSERT_TRUE(searched());
    // SIGKILL gives the instance no chance to clean up, so any lock it held is left behind;
    // reaping it ensures it is gone before the next start.
    kill(killed, SIGKILL);
    waitpid(killed, nullptr, 0);
    const pid_t next = start(WLUMORA_PROGRAM);
    EXPECT_FALSE(ended(next, 3s)) << "the killed one's lock did not hold it back";
    // A further start must now defer to next and exit 0, which shows that next took the first
    // instance's role.
    EXPECT_EQ(ended(start(WLUMORA_PROGRAM), 20s), 0) << "and it is the first now";
}

TEST_F(ProgramTest, TheInstalledPanelRunsWithItsDataBesideIt) {
    const std::filesystem::path prefix = lab().folder() / "prefix";
    const std::string install = std::string(CMAKE_COMMAND) + " --install " + ULVO_BUILD_DIR + " --prefix " +
                                prefix.string() + " > /dev/null";
    // Installs the build into a prefix inside the lab's folder; a nonzero shell status stops the
    // test.
    ASSERT_EQ(std::system(install.c_str()), 0);
    for (const char* file : {"bin/WLumora", "bin/Brissa", "lib/ulvo/libkavrel.so.1", "lib/ulvo/libpellin.so.1",
                             "lib/ulvo/libdorvex.so.1",
                             "share/ulvo/help/wlumora/ja/T020LMRA.html",
                             "share/applications/example.ulvo.WLumora.desktop",
                             "share/icons/hicolor/128x128/apps/wlumora.png"}) {
        EXPECT_TRUE(std::filesystem::exists(prefix / file)) << file;
    }
    // Compiled into the programs, so never read from the installation.
    for (const char* folder : {"share/ulvo/images", "share/ulvo/strings"})
        EXPECT_FALSE(std::filesystem::exists(prefix / folder)) << folder;
    // Starts the installed binary, not the one in the build tree, so it must find its libraries
    // and data under the prefix.
    const pid_t panel = start((prefix / "bin/WLumora").string());
    EXPECT_TRUE(searched());
    EXPECT_FALSE(ended(panel, 500ms));
}

}  // namespace
