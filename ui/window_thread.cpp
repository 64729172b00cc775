#include "ui/window_thread.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/blocking.h"

namespace ulvo::ui {
namespace {

// How often the event loop pets the watchdog; a gap is measured between two pets.
constexpr auto kPetInterval = std::chrono::milliseconds(20);
constexpr auto kLookInterval = std::chrono::milliseconds(10);

std::atomic<int64_t> g_lastPet{0};  // steady-clock milliseconds; 0: the loop has not run yet
int g_reportFd = STDERR_FILENO;
const int kStackSignal = SIGRTMIN + 3;

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// On the window's thread, in the middle of whatever holds it.
void writeStack(int) {
    static const char kHead[] = "ulvo: the window's thread held its event loop; its stack:\n";
    (void)!::write(g_reportFd, kHead, sizeof kHead - 1);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, g_reportFd);
    (void)!::write(g_reportFd, "\n", 1);
}

void watch(pthread_t window, int64_t limitMs) {
    int64_t reportedPet = -1;
    for (;;) {
        std::this_thread::sleep_for(kLookInterval);
        const int64_t pet = g_lastPet.load();
        if (pet == 0 || pet == reportedPet || nowMs() - pet <= limitMs) continue;
        reportedPet = pet;  // once per gap
        pthread_kill(window, kStackSignal);
    }
}

void startWatchdog(int64_t limitMs) {
    if (const char* file = std::getenv("ULVO_WATCHDOG_FILE"); file != nullptr && *file != '\0') {
        const int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) g_reportFd = fd;
    }
    // The first backtrace loads its unwinder; done here, the handler's one allocates nothing.
    void* frame[1];
    ::backtrace(frame, 1);
    struct sigaction action {};
    action.sa_handler = writeStack;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(kStackSignal, &action, nullptr);

    // Goes with the application; from then on there is no event loop to watch.
    auto* pet = new QTimer(QCoreApplication::instance());
    QObject::connect(pet, &QTimer::timeout, [] { g_lastPet.store(nowMs()); });
    QObject::connect(pet, &QObject::destroyed, [] { g_lastPet.store(0); });
    pet->start(static_cast<int>(kPetInterval.count()));
    std::thread(watch, pthread_self(), limitMs).detach();
}

}  // namespace

void markWindowThread() {
    plat::markThisThreadMayNotWait();
    const char* limit = std::getenv("ULVO_WATCHDOG_MS");
    if (limit == nullptr) return;
    const long ms = std::strtol(limit, nullptr, 10);
    if (ms > 0) startWatchdog(ms);
}

}  // namespace ulvo::ui
