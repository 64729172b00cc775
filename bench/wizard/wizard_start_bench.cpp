// The wizards' start, from a fresh process to the ID page shown (the start-up, the string
// table, the libraries bound and their first calls against the lab, the page built), for
// Ostrel and Quenby, against Qt's own floors measured in the same run: a fresh process that
// shows one bare window, and one that shows a window with a line of text (Qt's font set-up,
// which any page with text pays). Each start runs in a child of its own, as a program
// start does; the four starts take turns in each iteration, so that the load of a shared
// machine weighs on each alike.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "tests/support/lab_machine.h"
#include "ui/qt_text.h"
#include "wizard/core/qt_pages.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from the child's start until the window that show() returned is exposed;
// a negative value when the child failed.
double startInChild(const std::function<QWidget*()>& show) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Clock::time_point start = Clock::now();
        int argc = 1;
        char name[] = "bench";
        char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        QWidget* window = show();
        while (window != nullptr && !(window->windowHandle() && window->windowHandle()->isExposed())) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const double ms = window == nullptr ? -1 : std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        (void)!write(fds[1], &ms, sizeof ms);
        _exit(0);
    }
    close(fds[1]);
    double ms = -1;
    if (read(fds[0], &ms, sizeof ms) != sizeof ms) ms = -1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return ms;
}

QWidget* bareWindow() {
    auto* window = new QWidget;
    window->resize(434, 337);
    window->show();
    return window;
}

QWidget* idPage(const std::string& title) {
    static const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("wizard"));
    static ulvo::ui::Messages messages(strings);
    static ulvo::wizard::ApLibraries libraries({KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY});
    static ulvo::wizard::WizardContext context(strings, messages, libraries, ulvo::wizard::machineStartFacts(title));
    context.showIdPage();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("APID")) return widget;
    }
    return nullptr;
}

QWidget* ostrelIdPage() { return idPage(ulvo::wizard::kCustomTitle); }
QWidget* quenbyIdPage() { return idPage(ulvo::wizard::kBasicTitle); }

QWidget* textWindow() {
    auto* window = new QWidget;
    window->resize(434, 337);
    (void)new QLabel(QStringLiteral("Enter Access Point ID and Setup Password"), window);
    window->show();
    return window;
}

struct Start {
    const char* name;
    QWidget* (*show)();
    std::vector<double> times;
};
Start starts[] = {{"bare Qt window", bareWindow, {}},
                  {"Qt window with text", textWindow, {}},
                  {"Ostrel to its ID page", ostrelIdPage, {}},
                  {"Quenby to its ID page", quenbyIdPage, {}}};
constexpr size_t kStarts = sizeof starts / sizeof starts[0];

// The iteration's time is the wizards' two starts; every start is kept for the medians.
void measure(benchmark::State& state) {
    size_t turn = 0;
    for (auto _ : state) {
        double wizards = 0;
        for (size_t i = 0; i < kStarts; ++i) {
            Start& start = starts[(turn + i) % kStarts];
            const double ms = startInChild(start.show);
            if (ms < 0) {
                state.SkipWithError("a child did not show its window");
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
    return 0;
}
