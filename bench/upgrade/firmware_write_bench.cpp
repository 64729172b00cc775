// Times the upgrade utility's firmware write (930 chunks, the length and the commit) into
// the lab's access point on loopback, and the same 932 SETs made bare with Net-SNMP on one
// session with names parsed beforehand, then prints how many times slower the write is.
#include <benchmark/benchmark.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/table_row.h"
#include "src/common/ap_oids.h"
#include "src/dorvex/config_image.h"
#include "platform/snmp_init.h"
#include "tests/support/lab_machine.h"
#include "upgrade/firmware_image.h"
#include "upgrade/firmware_write.h"
#include "upgrade/snmp_link.h"

namespace {

constexpr char kCommunity[] = "ravelk";
constexpr int kSets = fennick::kFirmwareChunks + 2;
std::string g_address;

// The access point takes firmware only after the upgrade start; it is sent untimed.
void startUpgrade(fennick::SnmpLink& link, benchmark::State& state) {
    if (!link.setInteger(apoid::kApUpgradeStart, apoid::kUpgradeStartValue).done()) state.SkipWithError("no start");
}

void BM_FirmwareWrite(benchmark::State& state) {
    fennick::SnmpLink link(g_address, kCommunity);
    const std::vector<uint8_t> firmware(fennick::carriedFirmware().begin(), fennick::carriedFirmware().end());
    for (auto _ : state) {
        state.PauseTiming();
        startUpgrade(link, state);
        state.ResumeTiming();
        if (fennick::writeFirmware(link, firmware, {}) != fennick::WriteEnd::kDone) state.SkipWithError("write failed");
    }
}

void BM_BareSets(benchmark::State& state) {
    fennick::SnmpLink starter(g_address, kCommunity);
    ulvo::plat::snmpInitOnce();
    std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
    netsnmp_session settings;
    std::string peer;
    const std::string community = kCommunity;
    ulvo::plat::snmpV1Settings(&settings, g_address, community, &peer);
    void* session = snmp_sess_open(&settings);
    if (session == nullptr) {
        state.SkipWithError("no session");
        return;
    }
    std::vector<apoid::Ids> chunkNames;
    for (int n = 1; n <= fennick::kFirmwareChunks; ++n) {
        chunkNames.push_back(apoid::parse(apoid::indexed(apoid::kApWriteChunk, n).c_str()));
    }
    const apoid::Ids lengthName = apoid::parse(apoid::kApImageLength), commitName = apoid::parse(apoid::kApTransferCommit);
    const std::vector<uint8_t> stream = dorvex::buildChunkStream(fennick::carriedFirmware());
    auto set = [&](const apoid::Ids& name, u_char type, const void* value, size_t length) {
        netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_SET);
        snmp_pdu_add_variable(request, name.data(), name.size(), type, value, length);
        netsnmp_pdu* response = nullptr;
        if (snmp_sess_synch_response(session, request, &response) != STAT_SUCCESS || response->errstat != 0) {
            state.SkipWithError("set failed");
        }
        if (response) snmp_free_pdu(response);
    };
    const long size = static_cast<long>(fennick::kFirmwareSize);
    for (auto _ : state) {
        state.PauseTiming();
        ulvo::plat::snmpMutex().unlock();
        startUpgrade(starter, state);
        ulvo::plat::snmpMutex().lock();
        state.ResumeTiming();
        for (int n = 0; n < fennick::kFirmwareChunks; ++n) {
            set(chunkNames[n], ASN_OCTET_STR, stream.data() + dorvex::kChunkSize * n, dorvex::kChunkSize);
        }
        set(lengthName, ASN_INTEGER, &size, sizeof size);
        set(commitName, ASN_INTEGER, &size, sizeof size);
    }
    snmp_sess_close(session);
}

// The write and its floor take turns in random order, and the ratio is that of their medians,
// so a load that comes and goes on a shared machine weighs on both alike.
BENCHMARK(BM_FirmwareWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareSets)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    ulvo::bench::initializeInterleaved(argc, argv);
    ulvo::test::LabMachine lab;
    g_address = lab.address(1);
    ulvo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto write = reporter.medians.find("BM_FirmwareWrite"), bare = reporter.medians.find("BM_BareSets");
    if (write != reporter.medians.end() && bare != reporter.medians.end() && bare->second > 0) {
        std::printf("firmware write: %.1f ms, %d bare SETs: %.1f ms, ratio %.2f\n", write->second * 1e3, kSets,
                    bare->second * 1e3, write->second / bare->second);
        ulvo::bench::printRow("the firmware write: 932 SETs into the lab's access point (fennick_write_bench)",
                              "the same 932 SETs made bare with Net-SNMP", "at most 1.1 ×",
                              ulvo::bench::ratioFigure(write->second, bare->second, 1e3, "ms"),
                              ulvo::bench::goalMet(write->second <= 1.1 * bare->second));
    }
    benchmark::Shutdown();
    return 0;
}
