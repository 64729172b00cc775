// The worker that runs posted tasks in order and is let go: what was posted before its end
// still runs, in order, off the poster's thread, and its thread then ends by itself.
#include "platform/serial_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace serial_worker_test {
namespace {

using namespace std::chrono_literals;

// Threads of other tests of the same run may end meanwhile, never start: no more than before.
size_t threadsOfThisProcess() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Waits within a bound of real time until done holds.
bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    return done();
}

TEST(SerialWorkerTest, TasksPostedBeforeTheEndRunInOrderOffThePostersThreadAndThenTheThreadEnds) {
    const size_t before = threadsOfThisProcess();
    auto log = std::make_shared<std::vector<int>>();
    auto mutex = std::make_shared<std::mutex>();
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto otherThread = std::make_shared<std::atomic<bool>>(true);
    const std::thread::id poster = std::this_thread::get_id();
    {
        ulvo::plat::SerialWorker worker;
        // The first task holds the worker until the end has been asked, so the rest run after it.
        worker.post([released] {
            while (!*released) std::this_thread::sleep_for(1ms);
        });
        for (int i = 1; i <= 5; ++i) {
            worker.post([=] {
                if (std::this_thread::get_id() == poster) *otherThread = false;
                const std::lock_guard lock(*mutex);
                log->push_back(i);
            });
        }
    }  // let go with six tasks waiting
    *released = true;
    EXPECT_TRUE(eventually([&] {
        const std::lock_guard lock(*mutex);
        return log->size() == 5;
    }));
    const std::lock_guard lock(*mutex);
    EXPECT_EQ(*log, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(*otherThread);
    EXPECT_TRUE(eventually([&] { return threadsOfThisProcess() <= before; })) << "the worker's thread ends";
}

TEST(SerialWorkerTest, ATaskRunsWhileItsWorkerLives) {
    ulvo::plat::SerialWorker worker;
    for (int i = 0; i < 3; ++i) {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        worker.post([ran] { *ran = true; });
        EXPECT_TRUE(eventually([&] { return ran->load(); })) << "task " << i;
    }
}

TEST(SerialWorkerTest, AWorkerLetGoWithNothingPostedEndsItsThread) {
    const size_t before = threadsOfThisProcess();
    for (int i = 0; i < 3; ++i) ulvo::plat::SerialWorker idle;
    EXPECT_TRUE(eventually([&] { return threadsOfThisProcess() <= before; }));
}

}  // namespace
}  // namespace serial_worker_test
