#include "panel/window/animation.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "platform/clock.h"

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

// What the window and its threads share. The step lock is held for a step and its tick, and
// by a stop: once a stop has marked its thread, that thread never touches the cycle, the
// frame or the tick again, however late it wakes.
struct Animation::Shared {
    explicit Shared(std::function<void()> t) : tick(std::move(t)) {}
    std::function<void()> tick;
    std::mutex step;
    AnimationCycle cycle;  // kept from one thread to the next
    std::atomic<int> frame{0};
    std::atomic<int> stepping{0};  // threads not yet marked stopped
};

// One thread's own: its stop mark and the descriptor that wakes it from a sleep, closed when
// the thread, the last to hold it, ends.
struct Animation::Run {
    Run() : wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Run() {
        if (wakeFd >= 0) ::close(wakeFd);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    bool stopped = false;  // under the step lock
    int wakeFd;
};

Animation::Animation(std::function<void()> tick) : shared_(std::make_shared<Shared>(std::move(tick))) {}

Animation::~Animation() { stop(); }

int Animation::frame() const { return shared_->frame.load(std::memory_order_relaxed); }
int Animation::threadsAlive() const { return shared_->stepping.load(); }

void Animation::start() {
    if (run_ != nullptr) return;
    run_ = std::make_shared<Run>();
    ++started_;
    ++shared_->stepping;
    std::thread([shared = shared_, self = run_] { run(shared, self); }).detach();
}

void Animation::stop() {
    if (run_ == nullptr) return;
    {
        std::lock_guard lock(shared_->step);
        run_->stopped = true;
        --shared_->stepping;
    }
    const uint64_t one = 1;
    if (run_->wakeFd >= 0) [[maybe_unused]] ssize_t written = ::write(run_->wakeFd, &one, sizeof one);
    run_.reset();
}

void Animation::run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Run>& self) {
    ulvo::plat::ClockWaiter waiter;
    auto sleep = [&](std::chrono::milliseconds time) { waiter.wait({self->wakeFd}, time); };
    {
        std::lock_guard lock(shared->step);
        if (self->stopped) return;
        shared->cycle.step = 0;
    }
    for (;;) {
        bool pause = false;
        {
            std::lock_guard lock(shared->step);
            if (self->stopped) return;
            pause = shared->cycle.advance();
        }
        if (pause) sleep(AnimationCycle::kPause);
        {
            std::lock_guard lock(shared->step);
            if (self->stopped) return;
            shared->frame.store(shared->cycle.frame, std::memory_order_relaxed);
        }
        sleep(AnimationCycle::kStepTime);
        std::lock_guard lock(shared->step);
        if (self->stopped) return;
        shared->tick();
    }
}

}  // namespace wlumora
