// The wizard's start, from a fresh process to its ID page shown (the start-up, the
// string table, the libraries bound and their first calls against the lab, the page
// built), against Qt's own floor measured in the same run: a fresh process that shows one
// bare window. Each start runs in a child of its own, as a program start does.
#include <benchmark/benchmark.h>

#include <QApplication>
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

QWidget* wizardIdPage() {
    static const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable(QStringLiteral("wizard"));
    static ulvo::ui::Messages messages(strings);
    static ulvo::wizard::ApLibraries libraries({KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY});
    static ulvo::wizard::WizardContext context(strings, messages, libraries,
                                               ulvo::wizard::machineStartFacts(ulvo::wizard::kCustomTitle));
    context.showIdPage();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("APID")) return widget;
    }
    return nullptr;
}

std::vector<double> bareTimes, wizardTimes;

void measure(benchmark::State& state, QWidget* (*show)(), std::vector<double>& times) {
    for (auto _ : state) {
        const double ms = startInChild(show);
        if (ms < 0) {
            state.SkipWithError("the child did not show its window");
            break;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1000);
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
    benchmark::RegisterBenchmark("BareQtWindowStart", [](benchmark::State& s) { measure(s, bareWindow, bareTimes); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
    benchmark::RegisterBenchmark("WizardStartToIdPage", [](benchmark::State& s) { measure(s, wizardIdPage, wizardTimes); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double bare = median(bareTimes), wizard = median(wizardTimes);
    std::printf("median start: bare Qt window %.2f ms, wizard to its ID page %.2f ms, ratio %.2f (goal: at most 1.5)\n",
                bare, wizard, bare > 0 ? wizard / bare : 0.0);
    return 0;
}
