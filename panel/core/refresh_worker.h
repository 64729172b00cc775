// One piece of the poll's work at a time on a thread beside the window's. The window's
// thread starts it, asks whether it is busy and collects it once it has ended; none of
// these waits. A job that is stopped is let go: its thread makes no further library call
// of its own accord, ends after the one it is in, and owns everything it still touches, so
// the panel may go (or the process end) meanwhile.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace wlumora {

class RefreshWorker {
public:
    // What the job's work is asked to honour: once set, it makes no further library call.
    using StopFlag = std::atomic<bool>;

    RefreshWorker() = default;
    ~RefreshWorker();  // a job still under way is let go, as by stop()
    RefreshWorker(const RefreshWorker&) = delete;
    RefreshWorker& operator=(const RefreshWorker&) = delete;

    // Runs work on a thread of its own. Once work has returned, finished is called on that
    // thread (to wake the window's thread), unless the job has been stopped meanwhile.
    // A job still busy is let go first.
    void start(std::function<void(const StopFlag&)> work, std::function<void()> finished);
    // A job has been started and neither collected nor stopped.
    bool busy() const { return job_ != nullptr; }
    // Ends the job whose work has returned (true); false while it still runs or when none is
    // busy. What the work made is the caller's, in what it captured.
    bool collect();
    // Tells the job to stop and lets it go without waiting for it.
    void stop();
    // Blocks until the busy job's work has returned (tests and benchmarks only).
    void waitUntilReturned();

    // Blocks until every job let go by any worker of the process has ended (tests, before
    // the lab the job may still be talking to goes away).
    static void waitForLetGoJobs();

private:
    struct Job;
    std::shared_ptr<Job> job_;
};

}  // namespace wlumora
