/*
 * Carries out the waiting checks declared in blocking.h. Each thread has a flag for whether it may
 * not wait, and a count of live allowances for each Blocking kind. BlockingCall checks both and
 * hands any fault to report(). report() either logs once per call name or writes the stack and
 * aborts, depending on the process-wide setting.
 */
#include "platform/blocking.h"

#include <execinfo.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

// Given by the sanitizers' runtime when one is linked: a symbolised stack.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace ulvo::plat {

namespace {

constexpr size_t kKinds = 4;

thread_local bool t_mayNotWait = false;
// Indexed by Blocking value. Nested AllowBlocking of the same kind add up, so the allowance lasts
// until the last of them ends.
thread_local std::array<unsigned, kKinds> t_allowed{};

#ifdef ULVO_BLOCKING_STOP
constexpr BlockingReport kBuiltReport = BlockingReport::kStop;
#else
constexpr BlockingReport kBuiltReport = BlockingReport::kLog;
#endif

BlockingReport reportFromEnvironment() {
    const char* asked = std::getenv("ULVO_BLOCKING");
    if (asked == nullptr) return kBuiltReport;
    if (std::strcmp(asked, "stop") == 0) return BlockingReport::kStop;
    if (std::strcmp(asked, "log") == 0) return BlockingReport::kLog;
    // Any other value falls back to the build's default.
    return kBuiltReport;
}

std::atomic<BlockingReport>& currentReport() {
    // The environment is read once, on first use; setBlockingReport replaces the value afterwards.
    static std::atomic<BlockingReport> report{reportFromEnvironment()};
    return report;
}

void writeStack() {
    // The weak symbol is null when no sanitizer runtime is linked. In that case up to 64 raw
    // frames go straight to stderr's descriptor.
    if (__sanitizer_print_stack_trace != nullptr) {
        __sanitizer_print_stack_trace();
        return;
    }
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

// Once per call name, so a wait in a periodic tick does not fill the log.
bool firstReportOf(const char* call) {
    static std::mutex mutex;
    // Allocated and never destroyed, so a report made during static destruction still finds the
    // set.
    static std::set<std::string>* reported = new std::set<std::string>;
    std::lock_guard lock(mutex);
    return reported->insert(call).second;
}

void report(const char* call) {
    const bool stop = currentReport().load() == BlockingReport::kStop;
    // In stop mode every report is written, since the process aborts right after.
    if (!stop && !firstReportOf(call)) return;
    std::fprintf(stderr, "ulvo: %s may wait, on a thread that may not wait\n", call);
    std::fflush(stderr);
    writeStack();
    if (stop) std::abort();
}

}  // namespace

BlockingCall::BlockingCall(const char* call, Blocking kind) {
    // Calls on an unmarked thread pass. A kTestHarness allowance lets every kind pass.
    if (!t_mayNotWait || t_allowed[static_cast<size_t>(Blocking::kTestHarness)] > 0) return;
    // A kOutside mark is never let through by an allowance of its own kind.
    if (kind != Blocking::kOutside && t_allowed[static_cast<size_t>(kind)] > 0) return;
    report(call);
}

AllowBlocking::AllowBlocking(Blocking kind) : kind_(kind) {
    if (kind_ != Blocking::kOutside) ++t_allowed[static_cast<size_t>(kind_)];
}

AllowBlocking::~AllowBlocking() {
    if (kind_ != Blocking::kOutside) --t_allowed[static_cast<size_t>(kind_)];
}

void joinThread(std::thread& thread) {
    BlockingCall mark("join");
    thread.join();
}

void markThisThreadMayNotWait() { t_mayNotWait = true; }

bool thisThreadMayWait() { return !t_mayNotWait; }

// The previous flag is restored on destruction, so a thread already marked stays marked.
MayNotWait::MayNotWait() : before_(t_mayNotWait) { t_mayNotWait = true; }

MayNotWait::~MayNotWait() { t_mayNotWait = before_; }

BlockingReport blockingReport() { return currentReport().load(); }

void setBlockingReport(BlockingReport report) { currentReport().store(report); }

}  // namespace ulvo::plat
