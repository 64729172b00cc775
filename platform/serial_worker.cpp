/*
 * Runs posted tasks on one detached thread that drains a shared queue. post appends under the
 * mutex and wakes the thread, and the destructor only sets the ending flag, so the thread still
 * runs whatever is queued and then returns. The worker and its thread each hold the queue by
 * shared pointer, so it lives until the later of the two lets go.
 */
#include "platform/serial_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/blocking.h"

namespace ulvo::plat {

struct SerialWorker::Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;
    bool ending = false;

    // The worker's loop: it holds the queue, so the queue outlives its poster.
    static void run(const std::shared_ptr<Queue>& queue) {
        for (;;) {
            std::function<void()> task;
            {
                BlockingCall mark("serial worker wait");
                std::unique_lock lock(queue->mutex);
                queue->posted.wait(lock, [&] { return queue->ending || !queue->tasks.empty(); });
                // With the wait's condition met, an empty queue means ending was set, so the
                // thread returns only once every posted task has run.
                if (queue->tasks.empty()) return;
                task = std::move(queue->tasks.front());
                queue->tasks.pop_front();
            }
            // Called outside the lock, so post never waits for a running task.
            task();
        }
    }
};

SerialWorker::SerialWorker() : queue_(std::make_shared<Queue>()) {
    std::thread([queue = queue_] { Queue::run(queue); }).detach();
}

SerialWorker::~SerialWorker() {
    const std::lock_guard lock(queue_->mutex);
    queue_->ending = true;
    queue_->posted.notify_one();
}

void SerialWorker::post(std::function<void()> task) {
    const std::lock_guard lock(queue_->mutex);
    queue_->tasks.push_back(std::move(task));
    queue_->posted.notify_one();
}

}  // namespace ulvo::plat
