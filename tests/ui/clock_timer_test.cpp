/*
 * Checks ClockTimer against a clock the tests move with ulvo::plat::moveClock, and against real
 * host time. Each test connects a counter to timeout, starts a timer, moves the clock or sleeps,
 * then runs events or calls ClockTimer::fireDue and checks how often the timer fired and whether
 * it is still active.
 */
#include "ui/clock_timer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"

using namespace std::chrono_literals;
using ulvo::ui::ClockTimer;

namespace {

void runEvents() {
    // Runs several passes, so that events posted while earlier ones were handled are handled too.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(ClockTimer, AMovedClockFiresOncePerMovePastTheInterval) {
    ClockTimer timer;
    int fired = 0;
    QObject::connect(&timer, &ClockTimer::timeout, [&] { ++fired; });
    timer.start(1h);
    runEvents();
    EXPECT_EQ(fired, 0);

    ulvo::plat::moveClock(1h);
    runEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer.isActive());

    // A jump over many intervals fires once, and the next deadline counts from there.
    ulvo::plat::moveClock(5h);
    runEvents();
    EXPECT_EQ(fired, 2);
    ulvo::plat::moveClock(59min);
    runEvents();
    EXPECT_EQ(fired, 2);
    // The 59 and the 1 minutes make the full hour counted from the jump, so the third firing comes
    // only now.
    ulvo::plat::moveClock(1min);
    runEvents();
    EXPECT_EQ(fired, 3);
}

TEST(ClockTimer, SingleShotAndStop) {
    QObject context;
    int shots = 0;
    ClockTimer::singleShot(10min, &context, [&] { ++shots; });
    ClockTimer stopped;
    int stoppedFired = 0;
    QObject::connect(&stopped, &ClockTimer::timeout, [&] { ++stoppedFired; });
    stopped.start(10min);
    stopped.stop();

    ulvo::plat::moveClock(10min);
    // fireDue fires the timers due after the first move. The second move then checks that the
    // single shot does not fire again and that the stopped timer never fires.
    ClockTimer::fireDue();
    ulvo::plat::moveClock(10min);
    runEvents();
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(stoppedFired, 0);
}

TEST(ClockTimer, AHandlerMayDeleteAnotherTimer) {
    auto* victim = new ClockTimer;
    ClockTimer killer;
    int victimFired = 0;
    QObject::connect(victim, &ClockTimer::timeout, [&] { ++victimFired; });
    QObject::connect(&killer, &ClockTimer::timeout, [&] {
        delete victim;
        victim = nullptr;
    });
    killer.start(1s);
    victim->start(1s);
    ulvo::plat::moveClock(1s);
    ClockTimer::fireDue();
    EXPECT_EQ(victim, nullptr);
    // Whether the victim fires before it is deleted depends on which handler runs first. The test
    // requires only that the deleted timer is not fired afterwards.
    EXPECT_LE(victimFired, 1);
}

TEST(ClockTimer, HostTimeAloneFiresAShortTimer) {
    ClockTimer timer;
    timer.setSingleShot(true);
    bool fired = false;
    QObject::connect(&timer, &ClockTimer::timeout, [&] { fired = true; });
    timer.start(20ms);
    // Real time only: up to 200 rounds of 5 ms, about one second, for a 20 ms shot.
    for (int i = 0; i < 200 && !fired; ++i) {
        std::this_thread::sleep_for(5ms);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(fired);
    EXPECT_FALSE(timer.isActive());
}

TEST(ClockTimer, HostTimeAloneRepeatsATimer) {
    ClockTimer timer;
    int fired = 0;
    QObject::connect(&timer, &ClockTimer::timeout, [&] { ++fired; });
    timer.start(10ms);
    // Up to 400 rounds of 5 ms, about two seconds, for three firings of a 10 ms timer.
    for (int i = 0; i < 400 && fired < 3; ++i) {
        std::this_thread::sleep_for(5ms);
        QCoreApplication::processEvents();
    }
    EXPECT_GE(fired, 3);
    EXPECT_TRUE(timer.isActive());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);  // the boxes need widgets
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
