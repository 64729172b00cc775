// The panel's idle poll against the lab: a fixed number of poll ticks of the panel core on
// a quiet link with the access point's modem idle, against the floor measured in the same
// run, the library calls such a tick makes (the port status, the link quality, the BSSID
// of the access point in use and the modem record) made directly. Goal: a tick costs at most 1.2 times its library calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "panel/core/panel.h"
#include "panel/core/refresh_worker.h"
#include "src/kavrel/kavrel.h"
#include "bench/table_row.h"
#include "tests/support/lab_machine.h"
#include "tests/support/recording_desktop.h"

namespace {

constexpr int kTicks = 10;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ulvo::test::LabMachine lab({.windows = "2000"});
    const auto table = ulvo::ui::StringTable::parse("61267\tDisconnected\tx\n", ulvo::ui::Language::kEnglish);
    ulvo::test::RecordingDesktop desktop;
    wlumora::Panel panel(*table, desktop);
    panel.create();
    panel.awaitRefresh();
    if (!panel.state().modemPresent) {
        std::fprintf(stderr, "the access point's modem was not found\n");
        return 1;
    }

    // The two are measured in turns, batch by batch, so that a machine busy with other work
    // weighs on both alike.
    std::vector<double> tickUs, floorUs;
    auto timed = [](auto&& body) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kTicks; ++i) body();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kTicks;
    };
    benchmark::RegisterBenchmark("PanelPollTickAgainstItsLibraryCalls", [&](benchmark::State& state) {
        for (auto _ : state) {
            tickUs.push_back(timed([&] {
                panel.state().tickCounter = 2;  // idle ticks only: no refresh falls due
                panel.pollTick();
            }));
            floorUs.push_back(timed([] {
                int32_t port = 0, quality = 0, rate = 0, channel = 0;
                ModemLogStatus record{};
                uint8_t bssid[6] = {};
                GetPortStatus(&port);
                CommunicationQuality(&quality, &rate, &channel);
                GetCurrentBSSID(bssid);
                ModemLoggingStatus(&record);
                benchmark::DoNotOptimize(record);
            }));
            state.SetIterationTime((tickUs.back() + floorUs.back()) * kTicks / 1e6);
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double tick = median(tickUs), floor = median(floorUs);
    std::printf("median per idle tick: panel %.1f us, its library calls %.1f us, ratio %.2f (goal: at most 1.2)\n",
                tick, floor, floor > 0 ? tick / floor : 0);
    ulvo::bench::printRow("the panel's idle poll tick, quiet link, idle modem (panel_poll_bench)",
                          "its four library calls made directly", "at most 1.2 ×",
                          ulvo::bench::ratioFigure(tick, floor, 1e-3, "ms"), ulvo::bench::goalMet(tick <= 1.2 * floor));
    panel.destroy();
    // What the panel leaves running at its end ends before the lab goes.
    wlumora::RefreshWorker::waitForLetGoJobs();
    ModemLoggingThreadStop();
    PPPoELoggingThreadStop();
    return 0;
}
