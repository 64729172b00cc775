// The floor of the status panel's idle CPU: the library work of its idle poll alone, in a
// process without windows. The modem's logger runs (its own wakeups count, as they do in
// the panel's process), and once a second the calls an idle tick makes: the port status,
// the link quality, the BSSID of the access point in use and the modem record. Prints the
// share of one core the process took over the given seconds. It runs against the lab of
// the current machine folder (scripts/panel-cpu.sh starts one and runs this after the
// program, as both would listen on the syslog port).
//   panel_idle_floor ACCESS_POINT_ADDRESS [SECONDS]
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "src/kavrel/kavrel.h"

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: panel_idle_floor ACCESS_POINT_ADDRESS [SECONDS]\n");
        return 2;
    }
    const char* address = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    int32_t present = 0;
    if (GetModemConfigure(address, &present) != 0 || present != 1 || ModemLoggingThread(address) != 0) {
        std::fprintf(stderr, "no modem logger for %s\n", address);
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the logger's first poll
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    for (int tick = 1; tick <= seconds; ++tick) {
        int32_t port = 0, quality = 0, rate = 0, channel = 0;
        uint8_t bssid[6] = {};
        ModemLogStatus record{};
        GetPortStatus(&port);
        CommunicationQuality(&quality, &rate, &channel);
        GetCurrentBSSID(bssid);
        ModemLoggingStatus(&record);
        std::this_thread::sleep_until(start + std::chrono::seconds(tick));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.2f\n", 100 * (cpuSeconds() - cpuStart) / wall);
    ModemLoggingThreadStop();
    return 0;
}
