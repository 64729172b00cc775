#include "platform/single_instance.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/platform/machine_folder.h"

namespace {

using ulvo::plat::SingleInstance;

class SingleInstanceTest : public MachineFolderTest {};

bool readable(int fd, int timeoutMs) {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, timeoutMs) == 1;
}

TEST_F(SingleInstanceTest, ASecondStartAsksTheFirstToComeForward) {
    SingleInstance first("/opt/ulvo/bin/Fennick");
    ASSERT_TRUE(first.isFirst());
    ASSERT_GE(first.requestDescriptor(), 0);
    EXPECT_FALSE(first.askFirstToComeForward());

    SingleInstance second("Fennick");  // the same program by its base name
    ASSERT_FALSE(second.isFirst());
    EXPECT_EQ(second.requestDescriptor(), -1);
    bool asked = false;
    std::thread asker([&] { asked = second.askFirstToComeForward(); });
    ASSERT_TRUE(readable(first.requestDescriptor(), 5000));
    EXPECT_EQ(first.takeRequests(), 1);
    asker.join();
    EXPECT_TRUE(asked);
    EXPECT_EQ(first.takeRequests(), 0);

    // Another program has a lock of its own.
    SingleInstance other("WLumora");
    EXPECT_TRUE(other.isFirst());
}

TEST_F(SingleInstanceTest, TheLockDiesWithTheProcessThatHeldIt) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance held("Fennick");
        const char byte = held.isFirst() ? '1' : '0';
        [[maybe_unused]] ssize_t n = ::write(ready[1], &byte, 1);
        ::pause();  // killed below, without running any destructor
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, '1');
    {
        SingleInstance whileHeld("Fennick");
        EXPECT_FALSE(whileHeld.isFirst());
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    // Its socket file is still there; the new first start listens afresh all the same.
    SingleInstance after("Fennick");
    ASSERT_TRUE(after.isFirst());
    SingleInstance later("Fennick");
    std::thread asker([&] { later.askFirstToComeForward(); });
    EXPECT_TRUE(readable(after.requestDescriptor(), 5000));
    EXPECT_EQ(after.takeRequests(), 1);
    asker.join();
}

// The request socket's place is taken over only from a first start that is gone: anything
// else there (a FIFO, a file, a link, a socket someone answers on) stays as it was, and the
// first start then listens to no one.
TEST_F(SingleInstanceTest, TheSocketsPlaceIsTakenOnlyFromAGoneFirstStart) {
    namespace fs = std::filesystem;
    const fs::path place = folder() / "Fennick.instance";
    const fs::path outside = folder() / "outside";
    std::ofstream(outside) << "kept";
    const auto bound = [&](bool listening) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, place.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (listening) EXPECT_EQ(::listen(fd, 1), 0);
        return fd;
    };
    struct Case {
        const char* name;
        std::function<int()> plant;  // a descriptor to close afterwards, or -1
        bool takenOver;
    };
    const Case cases[] = {
        {"a FIFO", [&] { EXPECT_EQ(::mkfifo(place.c_str(), 0600), 0); return -1; }, false},
        {"a file", [&] { std::ofstream(place) << "a file"; return -1; }, false},
        {"a link", [&] { fs::create_symlink(outside, place); return -1; }, false},
        {"a socket someone answers on", [&] { return bound(true); }, false},
        {"a socket nobody answers on", [&] { ::close(bound(false)); return -1; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(place, ignored);
        const int planted = c.plant();
        const fs::file_status before = fs::symlink_status(place);
        {
            SingleInstance first("Fennick");
            ASSERT_TRUE(first.isFirst());
            EXPECT_EQ(first.requestDescriptor() >= 0, c.takenOver);
            if (!c.takenOver) EXPECT_EQ(fs::symlink_status(place).type(), before.type());
        }
        if (planted >= 0) ::close(planted);
        std::ifstream in(outside);
        std::string kept;
        in >> kept;
        EXPECT_EQ(kept, "kept");
    }
}

}  // namespace
