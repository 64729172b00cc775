// Times a full image load (the readiness GET, then 14 GETs of up to five chunks) and a full
// save (the readiness GET, 68 chunk SETs, the commit) through the library against the lab's
// access point on loopback. Their floor, in the same run: the same requests made bare with
// Net-SNMP on one open session, naming the same chunk objects and, for the save, carrying
// the same chunks, so the lab does the same work for both. Prints how many times the bare
// requests' time each transfer takes. The library saves on a thread of its own while its
// caller polls the status, so the save is also timed against the same bare requests made
// that way.
#include <benchmark/benchmark.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/table_row.h"
#include "platform/snmp_init.h"
#include "src/common/ap_oids.h"
#include "src/dorvex/config_image.h"
#include "src/dorvex/dorvex.h"
#include "tests/support/lab_machine.h"

namespace {

constexpr int kChunksPerGet = 5;
// How often the save's caller asks whether it has ended. A tighter poll only takes the
// processor from the save's own thread.
constexpr auto kStatusPoll = std::chrono::milliseconds(1);
const char* const kCommunity = "ravelk";

std::string g_address;

void BM_FullLoad(benchmark::State& state) {
    for (auto _ : state) {
        if (LoadAccessPointConfigComm(g_address.c_str(), kCommunity) != 0) state.SkipWithError("load failed");
    }
}

void BM_FullSave(benchmark::State& state) {
    if (LoadAccessPointConfigComm(g_address.c_str(), kCommunity) != 0) state.SkipWithError("load failed");
    for (auto _ : state) {
        SaveAccessPointConfigComm(g_address.c_str(), kCommunity);
        while (GetSaveAPConfigStatus() == 1) std::this_thread::sleep_for(kStatusPoll);
        if (GetSaveAPConfigStatus() != 0) state.SkipWithError("save failed");
    }
}

// One SNMPv1 session of the bare requests, held under the process's SNMP lock.
class BareSession {
public:
    BareSession() {
        ulvo::plat::snmpInitOnce();
        std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
        netsnmp_session settings;
        ulvo::plat::snmpV1Settings(&settings, g_address, community_, &peer_);
        session_ = snmp_open(&settings);
    }
    ~BareSession() {
        std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
        if (response_ != nullptr) snmp_free_pdu(response_);
        if (session_ != nullptr) snmp_close(session_);
    }
    BareSession(const BareSession&) = delete;
    BareSession& operator=(const BareSession&) = delete;
    bool open() const { return session_ != nullptr; }

    // The response's variables when it came without an error, else nothing; the response
    // stays until the next exchange.
    const variable_list* exchange(netsnmp_pdu* request) {
        if (response_ != nullptr) snmp_free_pdu(response_);
        response_ = nullptr;
        if (snmp_synch_response(session_, request, &response_) != STAT_SUCCESS || response_ == nullptr ||
            response_->errstat != SNMP_ERR_NOERROR) {
            return nullptr;
        }
        return response_->variables;
    }
    bool get(const std::vector<apoid::Ids>& names) {
        netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
        for (const apoid::Ids& name : names) snmp_add_null_var(request, name.data(), name.size());
        return exchange(request) != nullptr;
    }
    bool set(const apoid::Ids& name, u_char type, const void* value, size_t size) {
        netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_SET);
        snmp_pdu_add_variable(request, name.data(), name.size(), type, value, size);
        return exchange(request) != nullptr;
    }

private:
    const std::string community_ = kCommunity;  // the settings point into it
    std::string peer_;
    netsnmp_session* session_ = nullptr;
    netsnmp_pdu* response_ = nullptr;
};

apoid::Ids chunkName(const char* table, int n) { return apoid::parse(apoid::indexed(table, n).c_str()); }

// The GETs of a load: the readiness, then the chunks five to a request.
std::vector<std::vector<apoid::Ids>> loadRequests() {
    std::vector<std::vector<apoid::Ids>> requests{{apoid::parse(apoid::kApTransferState)}};
    for (int first = 1; first <= dorvex::kImageChunks; first += kChunksPerGet) {
        std::vector<apoid::Ids> names;
        for (int n = first; n <= std::min(first + kChunksPerGet - 1, dorvex::kImageChunks); ++n) {
            names.push_back(chunkName(apoid::kApReadChunk, n));
        }
        requests.push_back(names);
    }
    return requests;
}

void BM_BareLoad(benchmark::State& state) {
    BareSession session;
    if (!session.open()) {
        state.SkipWithError("no session");
        return;
    }
    const auto requests = loadRequests();
    std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
    for (auto _ : state) {
        for (const auto& names : requests) {
            if (!session.get(names)) state.SkipWithError("no answer");
        }
    }
}

// The chunks the access point serves now: what a save of the image it runs with sends.
std::vector<uint8_t> servedStream() {
    BareSession session;
    const auto requests = loadRequests();
    std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
    std::vector<uint8_t> stream;
    for (size_t i = 1; i < requests.size(); ++i) {
        netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
        for (const apoid::Ids& name : requests[i]) snmp_add_null_var(request, name.data(), name.size());
        for (const variable_list* v = session.exchange(request); v != nullptr; v = v->next_variable) {
            stream.insert(stream.end(), v->val.string, v->val.string + v->val_len);
        }
    }
    return stream;
}

// The requests of a save, bare: the readiness, each chunk, the commit.
class BareSave {
public:
    BareSave() : stream_(servedStream()), readiness_{apoid::parse(apoid::kApTransferState)} {
        for (int n = 1; n <= dorvex::kImageChunks; ++n) chunks_.push_back(chunkName(apoid::kApWriteChunk, n));
    }
    bool ready() const { return stream_.size() == dorvex::kImageStreamSize; }

    // With the SNMP lock held.
    bool run(BareSession& session) const {
        if (!session.get(readiness_)) return false;
        for (size_t i = 0; i < chunks_.size(); ++i) {
            if (!session.set(chunks_[i], ASN_OCTET_STR, stream_.data() + dorvex::kChunkSize * i, dorvex::kChunkSize)) {
                return false;
            }
        }
        const long length = static_cast<long>(dorvex::kImageSize);
        return session.set(commit_, ASN_INTEGER, &length, sizeof length);
    }

private:
    std::vector<uint8_t> stream_;
    std::vector<apoid::Ids> readiness_;
    std::vector<apoid::Ids> chunks_;
    apoid::Ids commit_ = apoid::parse(apoid::kApTransferCommit);
};

void BM_BareSave(benchmark::State& state) {
    const BareSave save;
    BareSession session;
    if (!save.ready() || !session.open()) {
        state.SkipWithError("no image or no session");
        return;
    }
    std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
    for (auto _ : state) {
        if (!save.run(session)) state.SkipWithError("the save was refused");
    }
}

// The same requests as the library's save makes them: from a thread started for the save,
// on a session of its own, while the caller polls for the end as BM_FullSave does.
void BM_BareSaveOnAWorker(benchmark::State& state) {
    const BareSave save;
    if (!save.ready()) {
        state.SkipWithError("no image");
        return;
    }
    for (auto _ : state) {
        std::atomic<int> status{1};
        std::thread([&] {
            BareSession session;
            std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
            status = session.open() && save.run(session) ? 0 : -1;
        }).detach();
        while (status == 1) std::this_thread::sleep_for(kStatusPoll);
        if (status != 0) state.SkipWithError("the save was refused");
    }
}

BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FullSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareSaveOnAWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

// The goal of both transfers: at most 1.1 times the same requests made bare.
constexpr double kGoal = 1.1;

void printRatio(const ulvo::bench::RatioReporter& r, const char* library, const char* bare, const char* what,
                const char* measure) {
    const auto a = r.medians.find(library), b = r.medians.find(bare);
    if (a == r.medians.end() || b == r.medians.end() || b->second <= 0) return;
    std::printf("%s: %.3f ms, %s: %.3f ms, ratio %.2f (medians of 9)\n", library, a->second * 1e3, what,
                b->second * 1e3, a->second / b->second);
    ulvo::bench::printRow(measure, what, "at most 1.1 ×", ulvo::bench::ratioFigure(a->second, b->second, 1e3, "ms"),
                          ulvo::bench::goalMet(a->second <= kGoal * b->second));
}

}  // namespace

int main(int argc, char** argv) {
    ulvo::bench::initializeInterleaved(argc, argv);
    // Numeric names only: no MIB files to load.
    ulvo::test::LabMachine lab;
    g_address = lab.address(1);
    ulvo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "BM_FullLoad", "BM_BareLoad", "the same 15 GETs bare",
               "a configuration image loaded from the lab's access point (dorvex_transfer_bench)");
    printRatio(reporter, "BM_FullSave", "BM_BareSave", "the same GET and 69 SETs bare",
               "a configuration image saved to the lab's access point (dorvex_transfer_bench)");
    printRatio(reporter, "BM_FullSave", "BM_BareSaveOnAWorker", "the same bare from a thread started for them",
               "a configuration image saved, against the same requests from a thread of their own (dorvex_transfer_bench)");
    benchmark::Shutdown();
    return 0;
}
