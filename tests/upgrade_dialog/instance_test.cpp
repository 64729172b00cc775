// Fennick started from the file system: one instance at a time, whatever the program file
// is called.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t start(const fs::path& program) {
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0) << path;
    return pid;
}

// The exit code, or -1 when it still runs at the limit.
int exitWithin(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

void stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(FennickInstance, ACopyOrALinkOfTheProgramFindsTheFirstInstance) {
    char pattern[] = "/tmp/fiXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    setenv("ULVO_MACHINE", pattern, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The copy lies in a folder laid out as installed, so it finds its libraries.
    const fs::path program = FENNICK_PROGRAM;
    fs::create_directories(folder / "copy" / "bin");
    fs::create_directories(folder / "link");
    fs::create_symlink(program.parent_path().parent_path() / "lib", folder / "copy" / "lib");
    fs::copy_file(program, folder / "copy" / "bin" / "Fennick-3.83");
    fs::create_symlink(program, folder / "link" / "upgrade");

    const pid_t first = start(FENNICK_PROGRAM);
    // The first is up once it listens for later starts.
    bool listening = false;
    for (auto end = std::chrono::steady_clock::now() + 30s; !listening && std::chrono::steady_clock::now() < end;) {
        for (const auto& entry : fs::directory_iterator(folder)) listening |= entry.is_socket();
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(listening);

    for (const fs::path& other : {folder / "copy" / "bin" / "Fennick-3.83", folder / "link" / "upgrade"}) {
        SCOPED_TRACE(other.string());
        const pid_t second = start(other);
        const int code = exitWithin(second, 20s);
        if (code < 0) stop(second);
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(exitWithin(first, 0s), -1);  // the first runs on
    stop(first);
    unsetenv("ULVO_MACHINE");
    fs::remove_all(folder);
}

}  // namespace
