// The station map's animation: its frame rule and the one thread that steps it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace wlumora {

// The frames run 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 0 and again, with a pause of two seconds
// before every eleventh step, while frame 0 is on the screen.
struct AnimationCycle {
    static constexpr int kLastFrame = 5;
    static constexpr int kStepsPerCycle = 11;
    static constexpr std::chrono::milliseconds kStepTime{37};
    static constexpr std::chrono::milliseconds kPause{2000};

    int frame = 0;
    bool rising = true;
    int step = 0;

    // One step; true when the pause comes before it. The frame is only ever set to a value
    // it may take: the painting thread reads it at any moment.
    bool advance();
};

// The animation thread. It writes the frame and reads the stop request; the window's
// thread reads the frame while painting and asks the thread to stop. At most one thread
// runs: a start while a stopped thread is still ending waits for that end first.
class Animation {
public:
    // tick runs on the animation thread after every step; it must only post work to the
    // window's thread (ask for a repaint of the station map).
    explicit Animation(std::function<void()> tick);
    ~Animation();  // stops the thread and waits for its end
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Starts the thread unless it runs.
    void start();
    // Asks the thread to end; it ends by itself within one step.
    void stop();
    bool running() const { return running_.load(); }
    int frame() const { return frame_.load(std::memory_order_relaxed); }
    // How many threads were started, for the checks of the one-thread rule.
    int threadsStarted() const { return started_.load(); }
    int threadsAlive() const { return alive_.load(); }

private:
    void run();

    std::function<void()> tick_;
    AnimationCycle cycle_;  // the thread's own; kept from one thread to the next
    std::mutex mutex_;  // start, stop and the end of the thread
    std::thread thread_;
    int wakeFd_ = -1;  // written by stop, so that a sleeping thread ends at once
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> frame_{0};
    std::atomic<int> started_{0};
    std::atomic<int> alive_{0};
};

}  // namespace wlumora
