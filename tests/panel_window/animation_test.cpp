// The station map's animation: the order of its frames, and the one thread that steps them
// however quickly the panel is closed and opened again.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "panel/window/animation.h"
#include "platform/blocking.h"

namespace wlumora {
namespace {

TEST(AnimationCycle, BouncesBetweenTheEndsAndPausesOnFrameZero) {
    AnimationCycle cycle;
    std::vector<int> frames;
    std::vector<int> pausedAt;
    for (int i = 0; i < 22; ++i) {
        if (cycle.advance()) pausedAt.push_back(i);
        frames.push_back(cycle.frame);
    }
    const std::vector<int> expected = {1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 0};
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(pausedAt, (std::vector<int>{10, 21}));
}

TEST(Animation, OneThreadAtATimeAndNoFrameOutOfRange) {
    std::atomic<int> ticks{0};
    std::atomic<int> highestTicked{0};  // the frames a tick has the panel paint
    Animation* stepping = nullptr;
    Animation animation([&] {
        highestTicked = std::max(highestTicked.load(), stepping->frame());
        ++ticks;
    });
    stepping = &animation;
    std::atomic<bool> watching{true};
    std::atomic<int> worstAlive{0}, badFrames{0};
    std::thread watcher([&] {
        while (watching) {
            const int f = animation.frame();
            if (f < 0 || f > AnimationCycle::kLastFrame) ++badFrames;
            worstAlive = std::max(worstAlive.load(), animation.threadsAlive());
        }
    });
    // The panel closed and opened again at once, many times over.
    for (int i = 0; i < 200; ++i) {
        animation.start();
        animation.start();  // a second paint before the thread has stepped
        if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        animation.stop();
    }
    animation.start();
    while (ticks < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    watching = false;
    watcher.join();
    EXPECT_EQ(animation.threadsStarted(), 201);
    EXPECT_LE(worstAlive.load(), 1);
    EXPECT_EQ(badFrames.load(), 0);
    EXPECT_GT(highestTicked.load(), 0) << "each tick paints the frame the thread stepped to";
    EXPECT_TRUE(animation.running());
}

// The window that owns the animation goes on the window's thread, which may not wait: its
// thread is let go, stopped in a step or in the pause, and never ticks the window again.
TEST(Animation, EndsWithoutWaitingForItsThreadAndNeverTicksAfter) {
    ulvo::plat::setBlockingReport(ulvo::plat::BlockingReport::kStop);
    for (const int ticksFirst : {1, 10}) {  // a step under way; the pause before the 11th
        std::atomic<int> ticks{0};
        std::atomic<bool> gone{false};
        std::atomic<int> ticksAfter{0};
        auto animation = std::make_unique<Animation>([&] {
            if (gone) ++ticksAfter;
            ++ticks;
        });
        animation->start();
        while (ticks < ticksFirst) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            ulvo::plat::MayNotWait windowThread;
            animation.reset();
        }
        gone = true;
        std::this_thread::sleep_for(AnimationCycle::kStepTime * 4);
        EXPECT_EQ(ticksAfter.load(), 0) << ticksFirst;
    }
}

}  // namespace
}  // namespace wlumora
