#include "panel/window/animation.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/blocking.h"

namespace wlumora {

bool AnimationCycle::advance() {
    bool pause = false;
    if (++step == kStepsPerCycle) {
        pause = true;
        step = 0;
    }
    if (rising) {
        if (frame == kLastFrame) {
            rising = false;
            frame = kLastFrame - 1;
        } else {
            ++frame;
        }
    } else if (frame == 0) {
        rising = true;
    } else {
        --frame;
    }
    return pause;
}

Animation::Animation(std::function<void()> tick)
    : tick_(std::move(tick)), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Animation::~Animation() {
    stop();
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) ulvo::plat::joinThread(thread_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void Animation::start() {
    std::lock_guard lock(mutex_);
    if (running_.load()) return;
    // A thread asked to stop may still be in its last step: let it end before the next one
    // starts, so that never two threads step the same frame.
    if (thread_.joinable()) ulvo::plat::joinThread(thread_);
    uint64_t drained = 0;
    while (::read(wakeFd_, &drained, sizeof drained) > 0) {
    }
    stop_ = false;
    running_ = true;
    ++started_;
    thread_ = std::thread([this] { run(); });
}

void Animation::stop() {
    stop_ = true;
    running_ = false;
    const uint64_t one = 1;
    if (wakeFd_ >= 0) [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void Animation::run() {
    ++alive_;
    ulvo::plat::ClockWaiter waiter;
    auto sleep = [&](std::chrono::milliseconds time) { waiter.wait({wakeFd_}, time); };
    cycle_.step = 0;
    while (!stop_) {
        if (cycle_.advance()) sleep(AnimationCycle::kPause);
        if (stop_) break;
        frame_.store(cycle_.frame, std::memory_order_relaxed);
        sleep(AnimationCycle::kStepTime);
        if (stop_) break;
        tick_();
    }
    --alive_;
}

}  // namespace wlumora
