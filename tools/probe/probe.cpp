// ulvo-probe: prints what the card answers through Kavrel, call by call, as the programs
// of the suite see it.
#include <chrono>
#include <cstdio>
#include <thread>

#include "src/kavrel/kavrel.h"
#include "src/pellin/pellin.h"
#include "ui/command_line.h"

namespace {

// Maps the quality class that CommunicationQuality writes to a word. Only -1 through 3 have names;
// any other value prints "?".
const char* qualityName(int32_t quality) {
    switch (quality) {
    case -1: return "no card";
    case 0: return "out of range";
    case 1: return "poor";
    case 2: return "acceptable";
    case 3: return "good";
    default: return "?";
    }
}

// The count that ScanSSID returns is taken as the number of filled entries, so a count of zero or
// less prints the header and no rows.
void printScan() {
    ScanSsidEntry entries[32];
    const int32_t count = ScanSSID(entries);
    std::printf("scan:           %d\n", count);
    for (int32_t i = 0; i < count; ++i) {
        // The name is not read as a zero-terminated string. It is printed by length with %.*s, and
        // a stated length above 32 is cut to 32, so printing stops within 32 bytes.
        const size_t length = entries[i].ssidLength < 32 ? entries[i].ssidLength : 32;
        std::printf("  %2d  %.*s\n", i + 1, static_cast<int>(length), entries[i].ssid);
    }
}

// Finds the access point the card is linked to by its station ID, as the wizards do,
// then reads its versions and MAC address over SNMP.
void printAccessPoint(const char* stationId) {
    int32_t error = 0;
    // Any return other than 1 means the search did not start. The error code written by the call
    // is printed instead of a result.
    if (PingAccessPointThread(&error) != 1) {
        std::printf("access point:   (ping could not start, error %d)\n", error);
        return;
    }
    char key[7] = {}, address[16] = {}, version[32] = {};
    int32_t status = 1;
    // Polls every 100 ms for as long as the status is 1. A negative status means not found, and
    // any other value is treated as found, with the address and version filled in.
    while (status == 1) {
        // The key is refilled from the station ID before each poll. snprintf cuts it to six
        // characters plus the terminating zero.
        std::snprintf(key, sizeof key, "%s", stationId);
        status = PingAccessPointStatusWithVersion(key, address, version, &error);
        if (status == 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (status < 0) {
        std::printf("access point:   %s not found (error %d)\n", stationId, error);
        return;
    }
    std::printf("access point:   %s at %s, firmware %s\n", stationId, address, version);
    SystemVersionInfo info{};
    const int32_t versions = GetSystemVersion(address, &info);
    // Only -1 counts as failure. Any other result is printed at the end of the versions line.
    if (versions == -1) {
        std::printf("versions:       (failed)\n");
        return;
    }
    // Minor numbers of the card firmware and the access point are zero-padded to two digits, so
    // major 1 with minor 5 prints "1.05".
    std::printf("versions:       driver %d.%d, card firmware %d.%02d, access point %d.%02d (result %d)\n",
                info.driverMajor, info.driverMinor, info.firmwareMajor, info.firmwareMinor, info.apMajor,
                info.apMinor, versions);
    // Eighteen bytes hold six two-digit groups, five colons and the terminating zero.
    char mac[18] = {};
    if (GetMacAddress(address, mac) == 0) std::printf("ap mac:         %s\n", mac);
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = ulvo::ui::answerCommandLine(
        argc, argv,
        {"ulvo-probe",
         "prints what the wireless card and its access point answer, as the suite sees them",
         "Prints the card's quality class, rate, channel, BSSID, network name, the access point's\n"
                        "station ID, the port status, the PC's address on the card's adapter, the linked access\n"
                        "point found by its station ID with its versions, and the networks in range.",
         {{"--no-scan", "leave out the networks in range"}}});
    // answerCommandLine returns only the options the program declares, and --no-scan is the only
    // one. So any returned option means --no-scan was given.
    const bool scan = options.empty();

    int32_t quality = 0, rate = 0, channel = 0;
    const int32_t result = CommunicationQuality(&quality, &rate, &channel);
    std::printf("quality:        %d %s (result %d)\n", quality, qualityName(quality), result);
    // The rate comes in tenths of a Mbit/s. A value of 55 prints "5.5 Mbit/s".
    std::printf("rate:           %d.%d Mbit/s\n", rate / 10, rate % 10);
    if (result == 0) std::printf("channel:        %d\n", channel);

    uint8_t bssid[6] = {};
    if (GetCurrentBSSID(bssid) == 0) {
        std::printf("bssid:          %02x:%02x:%02x:%02x:%02x:%02x\n", bssid[0], bssid[1], bssid[2],
                    bssid[3], bssid[4], bssid[5]);
    } else {
        std::printf("bssid:          (failed)\n");
    }
    char name[33] = {};
    std::printf("network name:   %s\n", GetCurrentSSID(name) == 0 ? name : "(failed)");
    char id[7] = {};
    std::printf("station ID:     %s\n", GetCurSSID(id) == 0 ? id : "(failed)");
    // Starts at -1 so that a call which writes nothing shows -1 rather than an uninitialised
    // value.
    int32_t status = -1;
    const int32_t portResult = GetPortStatus(&status);
    std::printf("port status:    %d (result %d)\n", status, portResult);
    int32_t flag = -1;
    if (GetEncryption(&flag) == 0) std::printf("encryption:     %s\n", flag ? "on" : "off");
    char address[16] = {}, mask[16] = {};
    if (LocalIPAddressWithNetmask(address, mask) == 0) {
        std::printf("pc address:     %s / %s\n", address, mask);
    } else {
        std::printf("pc address:     (no card adapter)\n");
    }
    // The access point is searched only when the port call did not fail, the port status is 4 and
    // a non-empty station ID was read.
    if (portResult >= 0 && status == 4 && id[0] != '\0') printAccessPoint(id);
    if (scan) printScan();
    // The exit code depends only on the quality call: 0 when it returned 0, else 1.
    return result == 0 ? 0 : 1;
}
