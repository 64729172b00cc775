// The machine's wall clock. Programs read the time of day from here, never from the host,
// so that a test can move time forward (a one-minute poll, a connect time) in a few
// milliseconds instead of sleeping. Waits that are measured by this clock wake as soon as
// it moves, so a worker that waits "up to one second" sees the jump at once.
#pragma once

#include "platform/plat_api.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>

namespace ulvo::plat {

// Milliseconds since 1970: the host's time plus the offset that moveClock added.
ULVO_PLAT_API int64_t clockMilliseconds();
// Seconds since 1970, as time() gives them.
ULVO_PLAT_API int64_t clockSeconds();

// Test hook: moves the clock of this process by delta (back when negative) and wakes every
// ClockWaiter at once.
ULVO_PLAT_API void moveClock(std::chrono::milliseconds delta);

// Sleeps for time of the host's clock: a thread's pause between polls of another's state.
ULVO_PLAT_API void sleepFor(std::chrono::milliseconds time);

// Waits on file descriptors with a time-out measured by the machine's clock. One waiter
// belongs to one thread; it holds a descriptor of its own through which moveClock wakes it.
class ULVO_PLAT_API ClockWaiter {
public:
    static constexpr int kTimedOut = -1;
    static constexpr int kFailed = -2;  // errno tells why

    ClockWaiter();
    ~ClockWaiter();
    ClockWaiter(const ClockWaiter&) = delete;
    ClockWaiter& operator=(const ClockWaiter&) = delete;

    // Waits until one of fds is readable, or until timeout has passed on the machine's
    // clock. Gives the index of the first readable descriptor, kTimedOut or kFailed.
    // Negative descriptors are skipped.
    int wait(std::initializer_list<int> fds, std::chrono::milliseconds timeout);

    // The descriptor that becomes readable when moveClock runs, for an event loop that
    // watches it itself (ui/clock_timer.h); drainMoved() makes it quiet again.
    int movedDescriptor() const { return moved_; }
    void drainMoved();

private:
    int moved_ = -1;  // eventfd that moveClock writes; -1: only host time ends a wait
};

}  // namespace ulvo::plat
