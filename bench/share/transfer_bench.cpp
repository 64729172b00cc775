// Times one 100 MB file dropped on one panel until it lies in the other panel's shared
// folder (the sender's copy into the component, the component's delivery, the receiver's
// move into its folder), and a plain copy of the same file on the same disk, then prints
// how many times slower the transfer is than the copy: two copies are the design's floor.
// The two take turns in random order, and the ratio is that of their medians, so both see
// the same load on the machine.
// The file lives in a temporary folder that is removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "panel/share/vendelo.h"
#include "platform/clock.h"
#include "bench/ratio_reporter.h"
#include "bench/table_row.h"
#include "tests/share/await_start.h"
#include "tests/support/lab_machine.h"
#include "ui/messages.h"

namespace {

namespace share = wlumora::share;

// The drop's limit is 100 MiB, so the benchmark's file is 100 MB.
constexpr uint64_t kSentBytes = 100'000'000;
constexpr int kRow1 = 31;

class Host : public share::VendeloHost {
public:
    explicit Host(std::vector<std::string> names) : names_(std::move(names)) {}
    int stationCount() const override { return static_cast<int>(names_.size()); }
    std::string stationName(int row) const override { return names_.at(static_cast<size_t>(row)); }
    void refreshStationList() override {}
    void acceptDrops(bool) override {}
    bool confirmSend(const share::SendConfirmation&) override { return true; }
    void folderNotice(int, const std::string&) override {}
    std::optional<std::filesystem::path> saveAs(const std::filesystem::path&, const std::string&,
                                                const std::string&) override {
        return std::nullopt;
    }

private:
    std::vector<std::string> names_;
};

struct Panel {
    Panel(const std::string& name, const std::string& other, const std::filesystem::path& base)
        : host({name, other}), place{base / name / "prog", (base / name).string()} {
        std::filesystem::create_directories(place.programFolder);
        std::ofstream(place.settingsFile()) << place.programDrive << "\n101";  // no confirmation
        core = std::make_unique<share::Vendelo>(host, messages, place, name);
    }
    ulvo::ui::StringTable strings;
    ulvo::ui::Messages messages{strings};
    Host host;
    share::VendeloPlace place;
    std::unique_ptr<share::Vendelo> core;
};

std::filesystem::path g_folder;
std::unique_ptr<Panel> g_a, g_b;

// Takes each panel's messages as they come, as each panel's event loop would.
void pump(const std::function<bool()>& done) {
    ulvo::plat::ClockWaiter waiter;
    while (!done()) {
        waiter.wait({g_a->core->window().descriptor(), g_b->core->window().descriptor()}, std::chrono::milliseconds(1));
        g_a->core->dispatchMessages();
        g_b->core->dispatchMessages();
    }
}

void BM_PanelToPanel(benchmark::State& state) {
    const std::filesystem::path source = g_folder / "outbox" / "big.bin";
    const std::filesystem::path received = std::filesystem::path(g_b->core->settings.sharedFolder) / "big.bin";
    for (auto _ : state) {
        g_a->core->drop({source}, kRow1, 0);
        if (g_a->core->sendInProgress != 1) state.SkipWithError("the drop sent nothing");
        pump([&] { return std::filesystem::exists(received); });
        // The component's removal of the sender's copy after the delivery is its cleanup, as
        // the removal of the plain copy below is: neither is timed.
        state.PauseTiming();
        pump([&] { return g_a->core->sendInProgress == 0; });
        std::filesystem::remove(received);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSentBytes));
}

void BM_PlainCopy(benchmark::State& state) {
    const std::filesystem::path source = g_folder / "outbox" / "big.bin";
    const std::filesystem::path copy = g_folder / "copy.bin";
    for (auto _ : state) {
        std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
        state.PauseTiming();
        std::filesystem::remove(copy);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSentBytes));
}

constexpr int kRepetitions = 11;
BENCHMARK(BM_PanelToPanel)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime()
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PlainCopy)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime()
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

using ulvo::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
    ulvo::bench::initializeInterleaved(argc, argv);
    ulvo::test::LabMachine lab;
    ::setenv("ULVO_DISK_FREE", "1000000000000", 1);
    g_folder = lab.folder() / "share-bench";
    std::filesystem::create_directories(g_folder / "outbox");
    {
        // Random bytes, so no layer can make the copy cheap by compressing it.
        std::ofstream out(g_folder / "outbox" / "big.bin", std::ios::binary);
        std::mt19937_64 random(19);
        std::vector<uint64_t> block(1 << 17);
        for (uint64_t written = 0; written < kSentBytes; written += block.size() * 8) {
            for (uint64_t& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(std::min<uint64_t>(block.size() * 8, kSentBytes - written)));
        }
    }
    g_a = std::make_unique<Panel>("ALPHA", "BETA", g_folder);
    g_b = std::make_unique<Panel>("BETA", "ALPHA", g_folder);
    g_a->core->StartVendelo();
    g_b->core->StartVendelo();
    for (Panel* p : {g_a.get(), g_b.get()}) share::awaitComponentStart(*p->core, [p] { p->core->dispatchMessages(); });
    g_a->core->DiscoverPeers();
    if (g_a->core->NextPeerRow(0) != 1) {
        std::fprintf(stderr, "the other panel was not found\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto t = reporter.medians.find("BM_PanelToPanel");
    const auto c = reporter.medians.find("BM_PlainCopy");
    if (t != reporter.medians.end() && c != reporter.medians.end() && c->second > 0) {
        std::printf("100 MB panel to panel: %.1f ms, plain copy: %.1f ms, ratio %.2f (medians of %d)\n",
                    t->second * 1e3, c->second * 1e3, t->second / c->second, kRepetitions);
        ulvo::bench::printRow("a 100 MB file from one panel to another through the lab's component (share_transfer_bench)",
                              "a plain copy of the same file on the same disk (two copies are the design's floor, 2.0)",
                              "at most 2.2 ×", ulvo::bench::ratioFigure(t->second, c->second, 1e3, "ms"),
                              ulvo::bench::goalMet(t->second <= 2.2 * c->second));
    }
    g_a.reset();
    g_b.reset();
    std::filesystem::remove_all(g_folder);
    benchmark::Shutdown();
    return 0;
}
