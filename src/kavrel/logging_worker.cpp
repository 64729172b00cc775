#include "src/kavrel/logging_worker.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <system_error>
#include <thread>

#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/winerror.h"
#include "platform/blocking.h"

namespace kavrel::logging {

namespace {

constexpr auto kQuietWait = std::chrono::seconds(1);
constexpr auto kStopStep = std::chrono::seconds(1);

std::atomic<int32_t> g_state{kIdle};
std::atomic<int32_t> g_error{0};

std::mutex g_addressLock;
// Never destroyed: the worker reads it until the runner below has stopped it at exit.
std::string& g_modemAccessPoint = *new std::string;

// The worker thread and the descriptor through which a stop wakes it. Owned by whoever
// holds the control lock; the destructor ends a worker still running at unload.
class Runner {
public:
    ~Runner() {
        int32_t running = kRunning;
        g_state.compare_exchange_strong(running, kStopRequested);
        wake();
        reap();
    }

    std::mutex controlLock;

    void wake() {
        if (wakeFd_ >= 0) {
            const uint64_t one = 1;
            (void)!::write(wakeFd_, &one, sizeof one);
        }
    }

    // Waits until the worker is in a final state, notified by the worker as it ends.
    void awaitEnd() {
        ulvo::plat::BlockingCall mark("logging worker end");
        std::unique_lock<std::mutex> lock(endLock_);
        while (!ended_) endSignal_.wait_for(lock, kStopStep);
    }

    void reap() {
        if (thread_.joinable()) ulvo::plat::joinThread(thread_);
        if (wakeFd_ >= 0) ::close(wakeFd_);
        wakeFd_ = -1;
    }

    int32_t start(std::unique_ptr<Worker> worker) {
        // Only an idle or failed logger takes a new worker; the control lock keeps every
        // other starter and stopper out meanwhile.
        int32_t previous = g_state.load();
        if (previous == kRunning || previous == kStopRequested) return -1;
        reap();
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd_ < 0) return fail();
        {
            std::lock_guard<std::mutex> lock(endLock_);
            ended_ = false;
        }
        g_error = 0;
        if (!g_state.compare_exchange_strong(previous, kRunning)) return fail();
        try {
            thread_ = std::thread([this, w = std::move(worker), fd = wakeFd_]() mutable {
                int32_t failure = -1;
                try {
                    failure = run(*w, fd);
                } catch (...) {
                    // A worker that cannot go on fails like any other; nothing leaves the thread.
                }
                w.reset();
                finish(failure);
            });
        } catch (const std::system_error&) {
            return fail();
        }
        return 0;
    }

private:
    // No worker came to be: the state says failed, never running.
    int32_t fail() {
        g_error = -1;
        g_state = kFailed;
        reap();
        std::lock_guard<std::mutex> lock(endLock_);
        ended_ = true;
        return -1;
    }

    // The final state, set once the worker's socket is closed so that a start right after
    // it can bind the port again.
    void finish(int32_t failure) {
        if (failure != 0) {
            g_error = failure;
            g_state = kFailed;
        } else {
            int32_t requested = kStopRequested;
            g_state.compare_exchange_strong(requested, kIdle);
        }
        std::lock_guard<std::mutex> lock(endLock_);
        ended_ = true;
        endSignal_.notify_all();
    }

    // 0 when the worker ended on request, else its error.
    static int32_t run(Worker& worker, int wakeFd) {
        if (const int32_t e = worker.prepare()) return e;
        SyslogListener listener;
        if (const int e = listener.open(ulvo::plat::netSettings().syslogPort)) return e;
        ulvo::plat::ClockWaiter waiter;
        SyslogDatagram datagram;
        for (;;) {
            const int ready = waiter.wait({listener.fd(), wakeFd}, kQuietWait);
            if (ready == ulvo::plat::ClockWaiter::kFailed) {
                const int e = ulvo::plat::winsockError(errno);
                return e != 0 ? e : -1;
            }
            // Whatever ended the wait (the stop's wake-up, which stays readable, a datagram
            // of a flood, or a time-out the stop came with), a stop asked for is seen here,
            // before anything else is done.
            if (g_state.load() >= kStopRequested) return 0;
            if (ready == 1) continue;
            if (ready == ulvo::plat::ClockWaiter::kTimedOut) {
                if (const int32_t e = worker.quiet()) return e;
                continue;
            }
            if (const int e = listener.receive(&datagram)) return e;
            if (!fromModemAccessPoint(datagram)) continue;
            if (const auto event = parseSyslogEvent(datagram.text())) {
                worker.message(datagram, *event);
            }
        }
    }

    static bool fromModemAccessPoint(const SyslogDatagram& datagram) {
        in_addr followed{};
        const std::string address = modemAccessPoint();
        return ::inet_pton(AF_INET, address.c_str(), &followed) == 1 &&
               followed.s_addr == datagram.source.s_addr;
    }

    std::thread thread_;
    int wakeFd_ = -1;
    std::mutex endLock_;
    std::condition_variable endSignal_;
    bool ended_ = true;
};

Runner g_runner;

}  // namespace

int32_t state() { return g_state.load(); }
int32_t error() { return g_error.load(); }

void setModemAccessPoint(const char* dottedAddress) {
    std::lock_guard<std::mutex> lock(g_addressLock);
    g_modemAccessPoint.assign(dottedAddress ? dottedAddress : "");
    if (g_modemAccessPoint.size() > 31) g_modemAccessPoint.resize(31);
}

std::string modemAccessPoint() {
    std::lock_guard<std::mutex> lock(g_addressLock);
    return g_modemAccessPoint;
}

std::unique_lock<std::mutex> control() { return std::unique_lock<std::mutex>(g_runner.controlLock); }

int32_t stopWorker(const std::unique_lock<std::mutex>&) {
    int32_t running = kRunning;
    const bool asked = g_state.compare_exchange_strong(running, kStopRequested);
    if (asked) {
        g_runner.wake();
        g_runner.awaitEnd();
    }
    g_runner.reap();
    return asked && g_state.load() == kFailed ? g_error.load() : 0;
}

int32_t launch(const std::unique_lock<std::mutex>&, std::unique_ptr<Worker> worker) {
    return g_runner.start(std::move(worker));
}

}  // namespace kavrel::logging
