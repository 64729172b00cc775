#include "panel/core/refresh_worker.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include "platform/blocking.h"

namespace wlumora {
namespace {

// One lock for every job's hand-over: the jobs are few and the sections short.
std::mutex& handOver() {
    static std::mutex lock;
    return lock;
}

std::condition_variable& handOverSignal() {
    static std::condition_variable signal;
    return signal;
}

int g_letGoRunning = 0;  // under handOver()

}  // namespace

struct RefreshWorker::Job {
    StopFlag stop{false};
    // Under handOver():
    bool returned = false;
    bool ended = false;    // the thread has nothing more to do
    bool letGo = false;    // no worker holds the job any more
    std::function<void()> finished;
};

RefreshWorker::~RefreshWorker() { stop(); }

void RefreshWorker::start(std::function<void(const StopFlag&)> work, std::function<void()> finished) {
    stop();
    auto job = std::make_shared<Job>();
    job->finished = std::move(finished);
    job_ = job;
    // The thread holds the job and the work; nothing of the worker object, which may go first.
    std::thread([job, work = std::move(work)]() mutable {
        work(job->stop);
        work = nullptr;  // what it captured goes with it, before the job counts as ended
        std::lock_guard<std::mutex> hold(handOver());
        job->returned = true;
        // Under the lock: a job stopped meanwhile is never announced, so its finished call
        // cannot reach an owner that has gone.
        if (!job->stop.load() && job->finished) job->finished();
        job->finished = nullptr;
        job->ended = true;
        if (job->letGo) --g_letGoRunning;
        handOverSignal().notify_all();
    }).detach();
}

bool RefreshWorker::collect() {
    if (!job_) return false;
    std::lock_guard<std::mutex> hold(handOver());
    if (!job_->returned) return false;
    // The thread may still be on its last lines; it holds its own share of the job.
    if (!job_->ended) {
        job_->letGo = true;
        ++g_letGoRunning;
    }
    job_.reset();
    return true;
}

void RefreshWorker::stop() {
    if (!job_) return;
    job_->stop = true;
    std::lock_guard<std::mutex> hold(handOver());
    job_->finished = nullptr;
    if (!job_->ended) {
        job_->letGo = true;
        ++g_letGoRunning;
    }
    job_.reset();
}

void RefreshWorker::waitUntilReturned() {
    if (!job_) return;
    ulvo::plat::BlockingCall mark("refresh return");
    std::unique_lock<std::mutex> hold(handOver());
    handOverSignal().wait(hold, [this] { return job_->returned; });
}

void RefreshWorker::waitForLetGoJobs() {
    ulvo::plat::BlockingCall mark("let-go refreshes");
    std::unique_lock<std::mutex> hold(handOver());
    handOverSignal().wait(hold, [] { return g_letGoRunning == 0; });
}

}  // namespace wlumora
