// The panel window: the time from a tray click to the panel painted on the screen, against
// one full paint of it in the same run, for the program's first click and for later ones,
// with the platform's own cost of showing a window (a bare window's show and first paint)
// as the floor; and the share of one core the process takes while the panel is shown and
// animating, against the same time with the panel hidden.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "bench/ratio_reporter.h"
#include "bench/table_row.h"
#include "panel/window/sample_panel.h"
#include "ui/qt_text.h"

namespace {

using namespace wlumora;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The panel window over the sample state, hidden until the first tray click. paintedAt is
// when the last paint reached the window.
struct Panel {
    Panel() : strings(ulvo::ui::loadStringTable("wlumora", ulvo::ui::Language::kEnglish)), messages(strings) {
        sampleState(state, false);
        window = std::make_unique<PanelWindow>(state, actions, messages);
        QObject::connect(window.get(), &PanelWindow::painted, [this] { paintedAt = Clock::now(); });
    }
    // What a double-click on the tray icon does to a hidden panel.
    void trayClick() {
        state.fastRefresh = true;
        window->layout(LayoutMode::kShow);
        state.panelShown = true;
    }
    // The time from a tray click to its first full paint on the window.
    double clickToPainted() {
        const int before = window->fullPaints();
        const auto start = Clock::now();
        trayClick();
        while (window->fullPaints() == before) QApplication::processEvents();
        return seconds(paintedAt - start);
    }
    // One full paint of the shown panel, drawn and copied to the window.
    double fullPaint() {
        const auto start = Clock::now();
        static_cast<QWidget*>(window.get())->repaint();
        return seconds(Clock::now() - start);
    }
    void close() {
        window->press(hot::kClose);
        QApplication::processEvents();
    }

    ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages;
    PanelState state;
    StillActions actions;
    std::unique_ptr<PanelWindow> window;
    Clock::time_point paintedAt;
};

// The platform's own cost of showing a window: a bare window of the panel's kind and size
// whose paint only copies a finished picture of the panel, shown as the panel is shown.
class BareWindow : public QWidget {
public:
    explicit BareWindow(QImage picture)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), picture_(std::move(picture)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        resize(picture_.size());
        move(100, 100);
    }
    double showToPainted() {
        const int before = paints_;
        const auto start = Clock::now();
        show();
        QWidget::repaint();
        raise();
        activateWindow();
        while (paints_ == before) QApplication::processEvents();
        return seconds(paintedAt_ - start);
    }
    void close() {
        hide();
        QApplication::processEvents();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).drawImage(0, 0, picture_);
        paintedAt_ = Clock::now();
        ++paints_;
    }

private:
    QImage picture_;
    int paints_ = 0;
    Clock::time_point paintedAt_;
};

// The first tray click of the program, when nothing has been drawn in the process yet; it
// runs first. Its start-up (the window made, which prepares what a first paint needs) is
// timed apart.
void BM_FirstTrayClick(benchmark::State& s) {
    for (auto _ : s) {
        const auto start = Clock::now();
        Panel panel;
        const double startup = seconds(Clock::now() - start);
        const double shown = panel.clickToPainted();
        const double painted = panel.fullPaint();
        s.SetIterationTime(shown);
        s.counters["startup_us"] = startup * 1e6;
        s.counters["click_to_painted_us"] = shown * 1e6;
        s.counters["full_paint_us"] = painted * 1e6;
        s.counters["ratio"] = shown / painted;
        panel.close();
        // The floor: the first show of a new bare window in the same process.
        BareWindow bare(panel.window->render());
        const double bareShown = bare.showToPainted();
        s.counters["bare_first_show_us"] = bareShown * 1e6;
        s.counters["ratio_floor"] = (bareShown + painted) / painted;
        bare.close();
    }
}
BENCHMARK(BM_FirstTrayClick)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The platform's own first show: a bare window's first show and paint. Run alone
// (--benchmark_filter=FirstBareShow) it is the first window of its process, the floor of
// the program's first tray click; after the others it is a new window in a warm process.
void BM_FirstBareShow(benchmark::State& s) {
    for (auto _ : s) {
        QImage picture(kPanelWidth, kCollapsedHeight, QImage::Format_RGB32);
        picture.fill(Qt::darkGray);
        BareWindow bare(picture);
        bare.winId();  // the desktop's window made beforehand, as the panel makes its own
        const double shown = bare.showToPainted();
        s.SetIterationTime(shown);
        s.counters["bare_first_show_us"] = shown * 1e6;
        bare.close();
    }
}
BENCHMARK(BM_FirstBareShow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Every later tray click, against one full paint and against the bare window's first paint,
// in turns in the same run.
void BM_TrayClickToPainted(benchmark::State& s) {
    Panel panel;
    panel.state.collapsed = s.range(0) == 1;
    BareWindow bare(panel.window->render());
    double shown = 0, painted = 0, bareShown = 0;
    for (auto _ : s) {
        const double t = panel.clickToPainted();
        s.SetIterationTime(t);
        shown += t;
        painted += panel.fullPaint();
        panel.close();
        bareShown += bare.showToPainted();
        bare.close();
    }
    const double n = static_cast<double>(s.iterations());
    s.counters["click_to_painted_us"] = shown / n * 1e6;
    s.counters["full_paint_us"] = painted / n * 1e6;
    s.counters["bare_show_us"] = bareShown / n * 1e6;
    s.counters["ratio"] = shown / painted;
    s.counters["ratio_floor"] = (bareShown + painted) / painted;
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

// The later clicks' goal: at most 1.5 paints, or the platform's own show of a bare window plus
// one paint where that is more.
constexpr double kClickGoal = 1.5;

void printRows(const ulvo::bench::RatioReporter& reporter) {
    using ulvo::bench::printRow;
    char figure[200];
    for (const auto& [collapsed, form] : {std::pair{1, "small"}, std::pair{0, "large"}}) {
        auto c = reporter.countersOf("BM_TrayClickToPainted/collapsed:" + std::to_string(collapsed));
        if (c.empty()) continue;
        std::snprintf(figure, sizeof figure, "%.0f µs against a paint of %.0f µs: %.2f × (a bare window's show %.0f µs: %.2f ×)",
                      c["click_to_painted_us"], c["full_paint_us"], c["ratio"], c["bare_show_us"], c["ratio_floor"]);
        printRow(std::string("a later tray click until the panel is painted, ") + form + " form (panel_window_bench)",
                 "one full paint of the panel, and a bare window's show and paint", "at most 1.5 × a paint, or the bare window's show and a paint",
                 figure, ulvo::bench::goalMet(c["ratio"] <= std::max(kClickGoal, c["ratio_floor"])));
    }
    if (auto c = reporter.countersOf("BM_FirstTrayClick"); !c.empty()) {
        std::snprintf(figure, sizeof figure, "%.2f ms against a paint of %.2f ms; a bare window's first show %.2f ms; start-up %.1f ms",
                      c["click_to_painted_us"] / 1e3, c["full_paint_us"] / 1e3, c["bare_first_show_us"] / 1e3, c["startup_us"] / 1e3);
        printRow("the program's first tray click until the panel is painted (panel_window_bench)",
                 "one full paint, and a bare window's first show in the same process", "none", figure, ulvo::bench::Goal::kNone);
    }
    if (auto c = reporter.countersOf("BM_CpuWhileAnimating"); !c.empty()) {
        std::snprintf(figure, sizeof figure, "%.2f %% of one core against %.2f %% hidden; %.0f station-map paints a second",
                      c["cpu_animating_pct"], c["cpu_hidden_pct"], c["map_paints_per_s"]);
        printRow("CPU while the panel is shown and animating, the sample state, offscreen (panel_window_bench)",
                 "the same process with the panel hidden", "below 1 % of one core", figure,
                 ulvo::bench::goalMet(c["cpu_animating_pct"] < 1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ulvo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printRows(reporter);
    return 0;
}
