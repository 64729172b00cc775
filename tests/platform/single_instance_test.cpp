#include "platform/single_instance.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

}  // namespace
