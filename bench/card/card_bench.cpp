// One CommunicationQuality round trip through the device layer to the lab's card driver:
// open, driver check, four record reads, close. The status panel pays it every second and
// the link test samples it in a loop.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "src/kavrel/kavrel.h"
#include "tests/support/lab_machine.h"
#include "tests/support/library.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The machine first, so that the library's start-up reads its facts.
    ulvo::test::LabMachine lab({.windows = "xp", .set = {}});
    ulvo::test::Library kavrel(KAVREL_LIBRARY);
    auto communicationQuality = ULVO_EXPORT(kavrel, CommunicationQuality);

    benchmark::RegisterBenchmark("CommunicationQuality", [&](benchmark::State& state) {
        for (auto _ : state) {
            int32_t quality = 0, rate = 0, channel = 0;
            if (communicationQuality(&quality, &rate, &channel) != 0) {
                state.SkipWithError("the card did not answer");
                break;
            }
            benchmark::DoNotOptimize(quality);
        }
    })->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
