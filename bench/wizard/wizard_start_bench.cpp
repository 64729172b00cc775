// The wizards' start, from the exec of a fresh process to the ID page on the screen (the
// dynamic loading, the start-up, the string table, the libraries bound and their first calls
// against the lab, the page built and exposed), for Ostrel and Quenby, against Qt's own
// floors measured in the same run: a fresh process that shows one bare window, and one that
// shows a window with a line of text (Qt's font set-up, which any page with text pays). Each
// start is its program spawned anew; a small library preloaded into it (shown_probe.cpp)
// says when its window was exposed, and the program is then killed. The four starts take
// turns in each iteration, so that the load of a shared machine weighs on each alike.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/table_row.h"
#include "tests/support/lab_machine.h"

extern char** environ;

namespace {

// The descriptor on which the probe reports, in the child.
constexpr int kShownFd = 3;
// A start that shows nothing by then has failed.
constexpr int kStartLimitMs = 30'000;

int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

struct Start {
    const char* name;
    const char* program;
    const char* argument;  // or null
    const char* window;    // the object name of the window that ends the start
    std::vector<double> times;
};

// Milliseconds from the spawn until the program's window was exposed; negative when the
// program ended, or showed nothing in time, or could not be started.
double startProgram(const Start& start) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    if (fds[1] == kShownFd) {  // a dup2 onto itself would keep its close-on-exec
        const int moved = fcntl(fds[1], F_DUPFD_CLOEXEC, kShownFd + 1);
        close(fds[1]);
        fds[1] = moved;
    }
    std::vector<std::string> settings = {"LD_PRELOAD=" SHOWN_PROBE, "ULVO_BENCH_SHOWN_FD=" + std::to_string(kShownFd),
                                         std::string("ULVO_BENCH_SHOWN_WINDOW=") + start.window};
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    for (std::string& s : settings) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(start.program)};
    if (start.argument != nullptr) argv.push_back(const_cast<char*>(start.argument));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kShownFd);
    pid_t pid = -1;
    const int64_t spawned = monotonicNs();
    const int failed = posix_spawn(&pid, start.program, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    double ms = -1;
    if (failed == 0) {
        pollfd ready{fds[0], POLLIN, 0};
        int64_t shown = 0;
        if (poll(&ready, 1, kStartLimitMs) == 1 && read(fds[0], &shown, sizeof shown) == sizeof shown) {
            ms = static_cast<double>(shown - spawned) / 1e6;
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    return ms;
}

Start starts[] = {{"bare Qt window", FLOOR_PROGRAM, "bare", "floor", {}},
                  {"Qt window with text", FLOOR_PROGRAM, "text", "floor", {}},
                  {"Ostrel to its ID page", OSTREL_PROGRAM, nullptr, "APID", {}},
                  {"Quenby to its ID page", QUENBY_PROGRAM, nullptr, "APID", {}}};
constexpr size_t kStarts = sizeof starts / sizeof starts[0];

// The iteration's time is the wizards' two starts; every start is kept for the medians.
void measure(benchmark::State& state) {
    size_t turn = 0;
    for (auto _ : state) {
        double wizards = 0;
        for (size_t i = 0; i < kStarts; ++i) {
            Start& start = starts[(turn + i) % kStarts];
            const double ms = startProgram(start);
            if (ms < 0) {
                state.SkipWithError((std::string(start.name) + ": the program did not show its window").c_str());
                return;
            }
            start.times.push_back(ms);
            if (&start == &starts[2] || &start == &starts[3]) wizards += ms;
        }
        ++turn;
        state.SetIterationTime(wizards / 1000);
    }
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ulvo::test::LabMachine lab({.windows = "xp"});
    benchmark::RegisterBenchmark("WizardStartsInTurn", measure)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double load[1] = {0};
    (void)getloadavg(load, 1);
    const double bare = median(starts[0].times), text = median(starts[1].times);
    std::printf("median start, load average %.1f:\n", load[0]);
    for (const Start& start : starts) {
        const double ms = median(start.times);
        std::printf("  %-22s %7.2f ms, ratio %.2f to the bare window (goal: at most 1.5), %.2f to the window with text\n",
                    start.name, ms, bare > 0 ? ms / bare : 0.0, text > 0 ? ms / text : 0.0);
    }
    for (const Start* start : {&starts[2], &starts[3]}) {
        const double ms = median(start->times);
        ulvo::bench::printRow(std::string(start->name) + ", a fresh process (wizard_start_bench)",
                              "a fresh process showing a bare window; beside it, one with a line of text: " +
                                  ulvo::bench::ratioFigure(ms, text, 1, "ms"),
                              "at most 1.5 × the bare window", ulvo::bench::ratioFigure(ms, bare, 1, "ms"),
                              ulvo::bench::goalMet(ms <= 1.5 * bare));
    }
    return 0;
}
