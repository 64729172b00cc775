// The panel window: the time from a tray click to the panel painted on the screen, against
// one full paint of it in the same run; and the share of one core the process takes while
// the panel is shown and animating, against the same time with the panel hidden.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

#include "panel/window/sample_panel.h"
#include "ui/qt_text.h"

namespace {

using namespace wlumora;
using Clock = std::chrono::steady_clock;

// The panel window over the sample state, hidden until the first tray click.
struct Panel {
    Panel() : strings(ulvo::ui::loadStringTable("wlumora", ulvo::ui::Language::kEnglish)), messages(strings) {
        sampleState(state, false);
        window = std::make_unique<PanelWindow>(state, actions, messages);
    }
    // What a double-click on the tray icon does to a hidden panel.
    void trayClick() {
        state.fastRefresh = true;
        window->layout(LayoutMode::kShow);
        state.panelShown = true;
    }
    void close() { window->press(hot::kClose); }

    ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages;
    PanelState state;
    StillActions actions;
    std::unique_ptr<PanelWindow> window;
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_TrayClickToPainted(benchmark::State& s) {
    Panel panel;
    panel.state.collapsed = s.range(0) == 0;
    double shown = 0, painted = 0, layoutTime = 0;
    for (auto _ : s) {
        const int before = panel.window->fullPaints();
        const auto start = Clock::now();
        panel.trayClick();
        layoutTime += seconds(Clock::now() - start);
        while (panel.window->fullPaints() == before) QApplication::processEvents();
        const auto end = Clock::now();
        s.SetIterationTime(seconds(end - start));
        shown += seconds(end - start);
        // The floor: one full paint of the shown panel, drawn and copied to the window.
        const auto paintStart = Clock::now();
        static_cast<QWidget*>(panel.window.get())->repaint();
        painted += seconds(Clock::now() - paintStart);
        panel.close();
        QApplication::processEvents();
    }
    s.counters["click_to_painted_us"] = shown / s.iterations() * 1e6;
    s.counters["full_paint_us"] = painted / s.iterations() * 1e6;
    s.counters["ratio"] = shown / painted;
    s.counters["layout_us"] = layoutTime / s.iterations() * 1e6;
}
BENCHMARK(BM_TrayClickToPainted)->Arg(0)->Arg(1)->ArgName("collapsed")->UseManualTime()->Unit(benchmark::kMicrosecond);

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Runs the event loop for the given time; the process's CPU time over that wall time.
double cpuShare(int milliseconds) {
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuSeconds() - cpuStart) / (wall.elapsed() / 1000.0);
}

void BM_CpuWhileAnimating(benchmark::State& s) {
    Panel panel;
    double animating = 0, idle = 0;
    int ticks = 0;
    for (auto _ : s) {
        panel.close();
        idle += cpuShare(1000);  // the floor: the same process with the panel hidden
        panel.trayClick();
        const int before = panel.window->animationPaints();
        animating += cpuShare(3000);
        ticks += panel.window->animationPaints() - before;
    }
    s.counters["cpu_animating_pct"] = animating / s.iterations() * 100;
    s.counters["cpu_hidden_pct"] = idle / s.iterations() * 100;
    s.counters["map_paints_per_s"] = ticks / (3.0 * s.iterations());
}
BENCHMARK(BM_CpuWhileAnimating)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
