#include "platform/clock.h"

#include "platform/blocking.h"

#include "platform/blocking.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace ulvo::plat {

namespace {

std::atomic<int64_t> g_offsetMs{0};

// The eventfds of the live waiters, so that a move wakes every one of them. Never destroyed:
// a worker that ends while the process unloads (a library's logging worker, a job let go at
// exit) still takes its waiter out.
std::mutex g_waitersLock;
std::set<int>& waiters() {
    static std::set<int>* fds = new std::set<int>;
    return *fds;
}

int64_t hostMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t clockMilliseconds() { return hostMilliseconds() + g_offsetMs.load(); }

int64_t clockSeconds() {
    const int64_t ms = clockMilliseconds();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void moveClock(std::chrono::milliseconds delta) {
    g_offsetMs += delta.count();
    std::lock_guard<std::mutex> lock(g_waitersLock);
    for (int fd : waiters()) {
        const uint64_t one = 1;
        (void)!::write(fd, &one, sizeof one);
    }
}

void sleepFor(std::chrono::milliseconds time) {
    BlockingCall mark("sleep");
    std::this_thread::sleep_for(time);
}

ClockWaiter::ClockWaiter() : moved_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (moved_ >= 0) {
        std::lock_guard<std::mutex> lock(g_waitersLock);
        waiters().insert(moved_);
    }
}

ClockWaiter::~ClockWaiter() {
    if (moved_ >= 0) {
        {
            std::lock_guard<std::mutex> lock(g_waitersLock);
            waiters().erase(moved_);
        }
        ::close(moved_);
    }
}

void ClockWaiter::drainMoved() {
    uint64_t count = 0;
    if (moved_ >= 0) (void)!::read(moved_, &count, sizeof count);
}

int ClockWaiter::wait(std::initializer_list<int> fds, std::chrono::milliseconds timeout) {
    // The wait ends when the machine's clock passes the deadline, and in any case after
    // timeout of real time, so that the host's clock stepping back cannot stretch it.
    if (timeout.count() > 0) BlockingCall mark("ClockWaiter::wait");
    const int64_t deadline = clockMilliseconds() + timeout.count();
    const auto realEnd = std::chrono::steady_clock::now() + timeout;
    std::vector<pollfd> polled;
    for (int fd : fds) polled.push_back({fd, POLLIN, 0});
    const size_t movedIndex = polled.size();
    polled.push_back({moved_, POLLIN, 0});

    for (;;) {
        const auto realLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  realEnd - std::chrono::steady_clock::now())
                                  .count();
        const int64_t left = std::min<int64_t>(deadline - clockMilliseconds(), realLeft);
        if (left <= 0) return kTimedOut;
        for (auto& p : polled) p.revents = 0;
        const int n = ::poll(polled.data(), polled.size(),
                             static_cast<int>(std::min<int64_t>(left, INT_MAX)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return kFailed;
        }
        for (size_t i = 0; i < movedIndex; ++i) {
            if (polled[i].fd >= 0 && polled[i].revents != 0) return static_cast<int>(i);
        }
        if (moved_ >= 0 && polled[movedIndex].revents != 0) drainMoved();
    }
}

}  // namespace ulvo::plat
