// Two PCs of the lab, each running WLumora as a process of its own on one X display: a file
// dropped on one panel's window reaches the other PC's shared folder whole, sent to that
// peer's label and sent to every peer from the centre label.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "panel/window/geometry.h"
#include "tests/support/lab_test.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using wlumora::Rect;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A process started with the environment changed by env (NAME=VALUE, replacing NAME).
pid_t spawnWith(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& change : env) replaced |= entry.rfind(change.substr(0, change.find('=') + 1), 0) == 0;
        if (!replaced) envText.push_back(entry);
    }
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], actions, nullptr, args.data(), envp.data()) != 0) return -1;
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(20ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::seconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

class TwoPcsTest : public ulvo::test::LabTest {
protected:
    void SetUp() override {
        ::setenv("ULVO_DISK_FREE", "1000000000000", 1);
        startLab({.windows = "2000", .computer = "ALPHA"});
        alpha = lab().folder();
        bravo = alpha / "bravo";
        ASSERT_EQ(runLab(bravo, {"init", "--windows", "2000", "--computer", "BRAVO", "--join", alpha.string()}), 0);
        bravoLab = spawnWith({ULVO_LAB_PROGRAM, "serve"}, {"ULVO_MACHINE=" + bravo.string()});
        ASSERT_TRUE(waitUntil([&] { return runLab(bravo, {"ctl", "card", "show"}) == 0; }, 10s));
        lab().ctl("ap stations 1 ALPHA BRAVO");
        startDisplay();
        if (display.empty()) GTEST_SKIP() << "no Xvfb";
        // Sharing on, no question before sending, a file of a known name replaced.
        for (const fs::path& pc : {alpha, bravo}) writeFile(pc / "Program Files/Ulvo/ddsetup.set", pc.string() + "\n101");
        alphaPanel = panel(alpha);
        bravoPanel = panel(bravo);
    }

    void TearDown() override {
        stop(alphaPanel);
        stop(bravoPanel);
        stop(bravoLab);
        stop(xvfb);
        LabTest::TearDown();
        ::unsetenv("ULVO_DISK_FREE");
    }

    // ulvo-lab run for the machine folder pc, quietly; its exit status.
    int runLab(const fs::path& pc, std::vector<std::string> args) {
        args.insert(args.begin(), ULVO_LAB_PROGRAM);
        return runQuietly(args, {"ULVO_MACHINE=" + pc.string()});
    }

    static int runQuietly(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        const pid_t pid = spawnWith(argv, env, &quiet);
        posix_spawn_file_actions_destroy(&quiet);
        return pid > 0 ? waitFor(pid) : -1;
    }

    // An Xvfb display of a number no other display has taken.
    void startDisplay() {
        std::mt19937 pick(std::random_device{}());
        for (int attempt = 0; attempt < 20 && display.empty(); ++attempt) {
            const std::string number = std::to_string(100 + pick() % 800);
            const fs::path socket = "/tmp/.X11-unix/X" + number;
            if (fs::exists(socket) || fs::exists("/tmp/.X" + number + "-lock")) continue;
            posix_spawn_file_actions_t quiet;
            posix_spawn_file_actions_init(&quiet);
            posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
            const pid_t pid =
                spawnWith({"/usr/bin/Xvfb", ":" + number, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}, &quiet);
            posix_spawn_file_actions_destroy(&quiet);
            if (pid <= 0) return;
            bool ended = false;
            waitUntil([&] { return fs::exists(socket) || (ended = waitpid(pid, nullptr, WNOHANG) == pid); }, 10s);
            if (!ended && fs::exists(socket)) {
                xvfb = pid;
                display = ":" + number;
            } else if (!ended) {
                stop(pid);
            }
        }
    }

    pid_t panel(const fs::path& pc) {
        return spawnWith({WLUMORA_PROGRAM},
                         {"ULVO_MACHINE=" + pc.string(), "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb"});
    }

    // The component holds the PC's node with its panel's instance.
    bool panelWorking(const std::string& computer) {
        return lab().ctl("p2p nodes").find("name=" + computer + " working=1 instances=1") != std::string::npos;
    }

    // Drops file on the label at of the panel of pid until it reaches the shared folder of
    // receiver whole: the panel sends only to peers it has found, which its next
    // station-list refresh does once the other panel has started.
    bool sendUntilArrived(pid_t pid, const Rect& label, const fs::path& file, const fs::path& receiver) {
        const fs::path arrived = receiver / "WirelessVendelo" / file.filename();
        const std::string content = readFile(file);
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            const int x = (label.left + label.right) / 2, y = (label.top + label.bottom) / 2;
            const int status = runQuietly(
                {ULVO_DROP_PROGRAM, std::to_string(pid), std::to_string(x), std::to_string(y), file.string()},
                {"DISPLAY=" + display});
            if (status == 0 && waitUntil([&] { return readFile(arrived) == content; }, 5s)) return true;
            std::this_thread::sleep_for(500ms);
        }
        return false;
    }

    fs::path alpha, bravo;
    std::string display;
    pid_t bravoLab = -1, xvfb = -1, alphaPanel = -1, bravoPanel = -1;
};

TEST_F(TwoPcsTest, AFileDroppedOnOnePanelArrivesWholeInTheOtherPcsSharedFolder) {
    // Each PC is its own node of the component, named by its own computer name.
    ASSERT_TRUE(waitUntil([&] { return panelWorking("ALPHA") && panelWorking("BRAVO"); }, 60s)) << lab().ctl("p2p nodes");

    std::mt19937 random(7);
    std::string bytes(300000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const fs::path outbox = alpha / "outbox";
    writeFile(outbox / "photo.bin", bytes);
    writeFile(outbox / "notes.txt", "for every peer\n");

    // On BRAVO's label (row 1 of ALPHA's station map), then from BRAVO to every peer.
    ASSERT_TRUE(sendUntilArrived(alphaPanel, wlumora::kStationLabelRects[1], outbox / "photo.bin", bravo));
    ASSERT_TRUE(sendUntilArrived(bravoPanel, wlumora::kCentreLabelRect, outbox / "notes.txt", alpha));
    EXPECT_FALSE(fs::exists(alpha / "WirelessVendelo" / "photo.bin")) << "BRAVO's label sends to BRAVO only";
}

}  // namespace
