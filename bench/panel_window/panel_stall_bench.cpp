// The window's thread with the panel open against the lab: two minutes of panel time (120
// poll ticks on the machine's clock, with the fast refreshes of an open panel and their
// station scans), the longest time the thread was busy at once (a tick, or one pass of the
// event loop: a refresh applied, paints, the animation), against one full paint of the panel
// in the same run; and how long each refresh took on its worker, which is how long the
// thread stood still while the refresh ran on it. Goal: no stall above 50 ms.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "panel/core/panel.h"
#include "panel/core/refresh_worker.h"
#include "panel/window/panel_binding.h"
#include "panel/window/panel_window.h"
#include "platform/clock.h"
#include "src/kavrel/kavrel.h"
#include "bench/table_row.h"
#include "tests/support/lab_machine.h"
#include "tests/support/recording_desktop.h"
#include "ui/qt_text.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace wlumora;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ulvo::test::LabMachine lab({.windows = "2000"});
    lab.ctl("ap stations 1 ULVOPC alpha beta gamma delta");
    QApplication app(argc, argv);
    const ulvo::ui::StringTable strings = ulvo::ui::loadStringTable("wlumora", ulvo::ui::Language::kEnglish);
    ulvo::ui::Messages messages(strings);
    // The refresh's results come through the event loop, as the program's desktop brings them.
    ulvo::test::RecordingDesktop desktop;
    desktop.onPost = [](std::function<void()> work) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    };
    Panel panel(strings, desktop);
    PanelBinding binding(panel, desktop);
    PanelWindow window(panel.state(), binding, messages);
    panel.setWindowParts(&window);

    double longest = 0;
    double* part = nullptr;  // the longest of the kind being timed
    auto busy = [&](auto&& work) {
        const auto start = Clock::now();
        work();
        const double took = ms(Clock::now() - start);
        longest = std::max(longest, took);
        if (part != nullptr) *part = std::max(*part, took);
    };
    busy([&] { panel.create(); });
    const double createMs = longest;
    panel.awaitRefresh();
    panel.trayMessage(TrayIconId::kMain, TrayEvent::kDoubleClick);  // the panel open: fast refreshes
    QApplication::processEvents();
    longest = 0;

    std::vector<double> refreshes;
    double longestTick = 0, longestPass = 0;
    int stepsOfLoop = 0;
    for (int tick = 0; tick < 120; ++tick) {
        ulvo::plat::moveClock(1s);
        part = &longestTick;
        busy([&] { panel.pollTick(); });
        part = &longestPass;
        const bool refreshing = panel.refreshing();
        const auto start = Clock::now();
        // The event loop between ticks: a second of panel time, of which the benchmark
        // lets 20 ms pass, or as long as a refresh runs on its worker.
        do {
            busy([] { QApplication::processEvents(QEventLoop::AllEvents); });
            ++stepsOfLoop;
            std::this_thread::sleep_for(1ms);
        } while (Clock::now() < start + 20ms || panel.refreshing());
        if (refreshing) refreshes.push_back(ms(Clock::now() - start));
    }

    // One full paint of the open panel, drawn and copied to the window.
    std::vector<double> paints;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        static_cast<QWidget&>(window).repaint();
        paints.push_back(ms(Clock::now() - start));
    }
    std::sort(paints.begin(), paints.end());
    const double paint = paints[paints.size() / 2];
    const double longestRefresh = refreshes.empty() ? 0 : *std::max_element(refreshes.begin(), refreshes.end());

    std::printf("two minutes of panel time with the panel open: %zu refreshes on the worker, the longest %.0f ms\n",
                refreshes.size(), longestRefresh);
    std::printf("start: create() held the window's thread %.1f ms\n", createMs);
    std::printf("longest the window's thread was busy at once: %.2f ms; one full paint %.2f ms; ratio %.1f "
                "(goal: no stall above 50 ms)\n",
                longest, paint, paint > 0 ? longest / paint : 0.0);
    ulvo::bench::printRow("the window's thread with the panel open, 120 poll ticks, refreshes included (panel_stall_bench)",
                          "one full paint of the open panel", "no stretch above 50 ms",
                          [&] {
                              char text[80];
                              std::snprintf(text, sizeof text, "longest %.2f ms; a paint %.2f ms", longest, paint);
                              return std::string(text);
                          }(),
                          ulvo::bench::goalMet(longest <= 50));
    std::printf("of which: the longest poll tick %.2f ms, the longest event-loop pass %.2f ms\n", longestTick,
                longestPass);
    std::printf("event-loop passes: %d, station-map paints: %d\n", stepsOfLoop, window.animationPaints());
    panel.setWindowParts(nullptr);
    panel.destroy();
    // What the panel leaves running at its end ends before the lab goes.
    wlumora::RefreshWorker::waitForLetGoJobs();
    ModemLoggingThreadStop();
    PPPoELoggingThreadStop();
    return 0;
}
