// The event loop's watchdog of a program's window thread, as the road tests switch it on:
// passes that come within the limit write nothing; a pass held past it writes the thread's
// stack, once for that gap.
#include "ui/window_thread.h"

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/blocking.h"

namespace {

std::string contentsOf(const std::string& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs the event loop for `during`, a timer holding the thread for `held` every 30 ms
// (once only when !again).
void runHolding(std::chrono::milliseconds held, std::chrono::milliseconds during, bool again) {
    QTimer holder;
    holder.setSingleShot(!again);
    QObject::connect(&holder, &QTimer::timeout, [held] { std::this_thread::sleep_for(held); });
    holder.start(30);
    QTimer::singleShot(static_cast<int>(during.count()), QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
}

TEST(WindowThreadTest, AGapPastTheLimitWritesTheStackOnceAndShortPassesNothing) {
    char name[] = "/tmp/watchdogXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    setenv("ULVO_WATCHDOG_MS", "200", 1);
    setenv("ULVO_WATCHDOG_FILE", name, 1);
    ulvo::ui::markWindowThread();
    EXPECT_FALSE(ulvo::plat::thisThreadMayWait());

    runHolding(std::chrono::milliseconds(60), std::chrono::milliseconds(600), true);
    EXPECT_EQ(contentsOf(name), "") << "passes held 60 ms are within 200";

    runHolding(std::chrono::milliseconds(450), std::chrono::milliseconds(700), false);
    const std::string told = contentsOf(name);
    EXPECT_EQ(count(told, "the window's thread held its event loop"), 1) << told;
    EXPECT_NE(told.find("sleep"), std::string::npos) << "the stack is the held thread's: " << told;
    EXPECT_EQ(told.find('\0'), std::string::npos) << "text only";
    ::unlink(name);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
