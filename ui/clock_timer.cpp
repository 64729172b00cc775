/*
 * Keeps each thread's ClockTimers in a thread-local set. Each timer is backed by a single-shot
 * QTimer armed for the time left until its deadline on the machine clock. When that QTimer wakes,
 * check re-arms it if the machine clock has not yet reached the deadline, else it fires. When the
 * machine clock moves, the waiter's descriptor turns readable and a QSocketNotifier runs fireDue
 * over every live timer of the thread.
 */
#include "ui/clock_timer.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cstdint>

#include <climits>
#include <memory>
#include <set>

#include "platform/clock.h"

namespace ulvo::ui {

namespace {

// The live timers of this thread, and one watch on the clock's moves for all of them.
struct ThreadTimers {
    std::set<ClockTimer*> timers;
    ulvo::plat::ClockWaiter waiter;
    std::unique_ptr<QSocketNotifier> notifier;
};

ThreadTimers& threadTimers() {
    thread_local ThreadTimers state;
    // The notifier is created lazily, and only when the waiter offers a descriptor. Without one,
    // timers fire only through their QTimers or an explicit fireDue.
    if (!state.notifier && state.waiter.movedDescriptor() >= 0) {
        state.notifier = std::make_unique<QSocketNotifier>(state.waiter.movedDescriptor(),
                                                           QSocketNotifier::Read);
        QObject::connect(state.notifier.get(), &QSocketNotifier::activated, [] {
            threadTimers().waiter.drainMoved();
            ClockTimer::fireDue();
        });
    }
    return state;
}

}  // namespace

ClockTimer::ClockTimer(QObject* parent) : QObject(parent) {
    host_.setSingleShot(true);
    host_.setTimerType(Qt::PreciseTimer);
    connect(&host_, &QTimer::timeout, this, &ClockTimer::check);
    threadTimers().timers.insert(this);
}

ClockTimer::~ClockTimer() { threadTimers().timers.erase(this); }

void ClockTimer::start(std::chrono::milliseconds interval) {
    interval_ = interval;
    deadline_ = ulvo::plat::clockMilliseconds() + interval.count();
    active_ = true;
    arm();
}

void ClockTimer::stop() {
    active_ = false;
    host_.stop();
}

void ClockTimer::arm() {
    const int64_t left = deadline_ - ulvo::plat::clockMilliseconds();
    // A deadline already passed arms the QTimer with 0, which fires on the next loop pass. Waits
    // longer than INT32_MAX ms are capped.
    host_.start(static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX)));
}

void ClockTimer::check() {
    if (!active_) return;
    const int64_t now = ulvo::plat::clockMilliseconds();
    if (now < deadline_) {
        arm();
        return;
    }
    if (singleShot_) {
        active_ = false;
    } else {
        // The next deadline counts from now, not from the old deadline. A 1000 ms timer whose
        // clock jumps 3500 ms fires once, then again at now+1000.
        deadline_ = now + interval_.count();
        arm();
    }
    emit timeout();
}

void ClockTimer::fireDue() {
    // A handler may start, stop or delete timers: work on a copy and skip the gone.
    const std::set<ClockTimer*> snapshot = threadTimers().timers;
    for (ClockTimer* timer : snapshot) {
        if (threadTimers().timers.count(timer) != 0) timer->check();
    }
}

}  // namespace ulvo::ui
