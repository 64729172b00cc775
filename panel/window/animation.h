// The station map's animation: its frame rule and the one thread that steps it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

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
// thread reads the frame while painting and asks the thread to stop. A stopped thread is let
// go, never waited for: from the stop on it steps no frame and calls no tick, and it ends by
// itself within one step, so a start right after it runs beside it but is the only one that
// steps.
class Animation {
public:
    // tick runs on the animation thread after every step; it must only post work to the
    // window's thread (ask for a repaint of the station map). It is never called once stop
    // (or the destructor) has returned.
    explicit Animation(std::function<void()> tick);
    ~Animation();  // stops the thread, which is let go
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Starts the thread unless it runs.
    void start();
    // Asks the thread to end; it steps no more from now on.
    void stop();
    bool running() const { return run_ != nullptr; }
    int frame() const;
    // How many threads were started, and how many may still step a frame, for the checks of
    // the one-thread rule.
    int threadsStarted() const { return started_; }
    int threadsAlive() const;

private:
    struct Shared;
    struct Run;
    static void run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Run>& self);

    std::shared_ptr<Shared> shared_;  // held by every thread started, ending or not
    std::shared_ptr<Run> run_;        // the thread that steps, none while stopped
    int started_ = 0;
};

}  // namespace wlumora
