// Times a full image load (15 round trips) and a full save (70 round trips) through the
// library against the lab's access point on loopback, and the same numbers of single GETs
// made directly with Net-SNMP on one session, then prints how many times slower the
// library's transfers are than the bare round trips.
#include <benchmark/benchmark.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "src/common/ap_oids.h"
#include "src/dorvex/dorvex.h"
#include "platform/settings.h"
#include "platform/snmp_init.h"
#include "bench/ratio_reporter.h"
#include "tests/support/lab_machine.h"

namespace {

constexpr int kLoadRoundTrips = 15;  // readiness, then 14 GETs of up to five chunks
constexpr int kSaveRoundTrips = 70;  // readiness, 68 chunks, the commit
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
        while (GetSaveAPConfigStatus() == 1) std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (GetSaveAPConfigStatus() != 0) state.SkipWithError("save failed");
    }
}

// state.range(0) single GETs of sysName on one open session.
void BM_BareRoundTrips(benchmark::State& state) {
    ulvo::plat::snmpInitOnce();
    const std::string peer = "udp:" + g_address + ":" + std::to_string(ulvo::plat::netSettings().snmpPort);
    netsnmp_session settings;
    netsnmp_session* session = nullptr;
    {
        std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
        snmp_sess_init(&settings);
        settings.version = SNMP_VERSION_1;
        settings.peername = const_cast<char*>(peer.c_str());
        settings.community = reinterpret_cast<u_char*>(const_cast<char*>(kCommunity));
        settings.community_len = std::strlen(kCommunity);
        session = snmp_open(&settings);
    }
    if (session == nullptr) {
        state.SkipWithError("no session");
        return;
    }
    const apoid::Ids name = apoid::parse(apoid::kSysName);
    std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
    for (auto _ : state) {
        for (int64_t i = 0; i < state.range(0); ++i) {
            netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
            snmp_add_null_var(request, name.data(), name.size());
            netsnmp_pdu* response = nullptr;
            if (snmp_synch_response(session, request, &response) != STAT_SUCCESS) state.SkipWithError("no answer");
            if (response) snmp_free_pdu(response);
        }
    }
    snmp_close(session);
}

BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRoundTrips)->Arg(kLoadRoundTrips)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRoundTrips)->Arg(kSaveRoundTrips)->Unit(benchmark::kMillisecond);

using ulvo::bench::RatioReporter;

void printRatio(const RatioReporter& r, const std::string& library, const std::string& bare, int trips) {
    const auto a = r.seconds.find(library), b = r.seconds.find(bare);
    if (a == r.seconds.end() || b == r.seconds.end() || b->second <= 0) return;
    std::printf("%s: %.3f ms, %d bare round trips: %.3f ms, ratio %.2f\n", library.c_str(), a->second * 1e3, trips,
                b->second * 1e3, a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Numeric names only: no MIB files to load.
    ulvo::test::LabMachine lab({.snmpConf = "mibs :\ntimeout 1\nretries 0\n"});
    g_address = lab.address(1);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio(reporter, "BM_FullLoad", "BM_BareRoundTrips/" + std::to_string(kLoadRoundTrips), kLoadRoundTrips);
    printRatio(reporter, "BM_FullSave", "BM_BareRoundTrips/" + std::to_string(kSaveRoundTrips), kSaveRoundTrips);
    benchmark::Shutdown();
    return 0;
}
