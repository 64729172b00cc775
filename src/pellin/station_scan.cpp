// The station scan: the access point is told over SNMP to look for the wireless stations
// around it, and the names it found are read one GET at a time. The worker borrows the
// service library's shared SNMP session and holds it from snmp_open2 to its last answer.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "src/kavrel/kavrel.h"
#include "src/kavrel/snmp_session.h"
#include "src/pellin/operation.h"
#include "src/pellin/pellin.h"
#include "platform/winerror.h"
#include "platform/clock.h"

namespace pellin {
namespace {

using kavrel::oidRow;

constexpr int kStationSlots = PELLIN_STATION_SLOTS;
constexpr size_t kSlotRoom = PELLIN_STATION_NAME_ROOM;
constexpr auto kWaitStep = std::chrono::milliseconds(100);
// What the access point needs to find the stations around it.
constexpr auto kScanSettle = std::chrono::seconds(3);

constexpr apoid::Ids kScanValue1 = oidRow(apoid::kApStationScanValue, 1);
constexpr apoid::Ids kScanControl1 = oidRow(apoid::kApStationScanControl, 1);
constexpr apoid::Ids kScanValue2 = oidRow(apoid::kApStationScanValue, 2);
constexpr apoid::Ids kScanControl2 = oidRow(apoid::kApStationScanControl, 2);

struct StationScan {
    // StationScanState: 1 running, 0 done, -1 failed. Written last by the worker
    // (release), read first by the status call (acquire).
    std::atomic<int32_t> state{0};
    // The rest, guarded by lock: a status call may copy while a new scan fills slots.
    std::mutex lock;
    int32_t error = 0;
    int8_t count = 0;
    char names[kStationSlots][kSlotRoom] = {};
};

StationScan& scan() {
    static StationScan shared;
    return shared;
}

void finishScan(int32_t state, int32_t error, int8_t count = 0) {
    StationScan& s = scan();
    {
        std::lock_guard<std::mutex> lock(s.lock);
        s.error = error;
        if (state == 0) s.count = count;
    }
    s.state.store(state, std::memory_order_release);
}

// The system's error after an exchange that failed, as a Windows Sockets number: a silent
// access point has timed out; an answer with an error status leaves no system error.
int32_t exchangeError(int status) {
    if (status == STAT_TIMEOUT) return ulvo::plat::kWsaEtimedout;
    if (status == STAT_SUCCESS) return 0;
    return ulvo::plat::winsockError(errno);
}

// Slot k takes the name only when it is an OCTET STRING, cut to the room of the slot.
void storeName(int slot, const netsnmp_variable_list* value) {
    StationScan& s = scan();
    std::lock_guard<std::mutex> lock(s.lock);
    char* name = s.names[slot];
    std::memset(name, 0, kSlotRoom);
    if (value && value->type == ASN_OCTET_STR && value->val.string)
        std::memcpy(name, value->val.string, std::min(value->val_len, kSlotRoom - 1));
}

void runScan(const std::string& apAddress) {
    kavrel::SharedSessionHold hold;
    kavrel::SessionTemplate sessionTemplate(apAddress.c_str());
    errno = 0;
    netsnmp_session* session = snmp_open2(sessionTemplate.get());
    if (!session) return finishScan(-1, ulvo::plat::winsockError(errno));

    {
        kavrel::SnmpExchange start(session, SNMP_MSG_SET);
        if (!start.addInteger(kScanValue1, apoid::kStationScanValueValue) ||
            !start.addInteger(kScanControl1, apoid::kStationScanControlValue) ||
            !start.addInteger(kScanValue2, apoid::kStationScanValueValue) ||
            !start.addInteger(kScanControl2, apoid::kStationScanControlValue))
            return finishScan(-1, ulvo::plat::winsockError(errno));
        const int status = start.send();
        if (status != STAT_SUCCESS || start.errorStatus() != SNMP_ERR_NOERROR)
            return finishScan(-1, exchangeError(status));
    }

    ulvo::plat::sleepFor(kScanSettle);

    int8_t count = 0;
    for (int i = 1; i <= kStationSlots; ++i) {
        kavrel::SnmpExchange get(session, SNMP_MSG_GET);
        if (!get.addNull(oidRow(apoid::kApStationName, i)))
            return finishScan(-1, ulvo::plat::winsockError(errno));
        const int status = get.send();
        if (status != STAT_SUCCESS) return finishScan(-1, exchangeError(status));
        if (get.errorStatus() == SNMP_ERR_NOSUCHNAME) break;  // the end of the list
        if (get.errorStatus() != SNMP_ERR_NOERROR) return finishScan(-1, exchangeError(status));
        storeName(count, get.answer()->variables);
        ++count;
    }
    // The shared session stays open for its next user.
    finishScan(0, 0, count);
}

void scanWorker(const std::string& apAddress) {
    try {
        runScan(apAddress);
    } catch (...) {
        finishScan(-1, ulvo::plat::kWsaEnobufs);
    }
}

}  // namespace
}  // namespace pellin

using namespace pellin;

PELLIN_API int32_t ScanTessalStationThread(char* apAddress) {
    return guarded(1, [&] {
        // The caller's text is read now; it need not outlive this call.
        std::string address = apAddress ? apAddress : "";
        StationScan& s = scan();
        // A scan that runs owns the table until it ends: this one waits for it, so that
        // its caller gets the names of its own access point, never the other's.
        for (;;) {
            while (GetModemTrafficValuesRunning() == 1) ulvo::plat::sleepFor(kWaitStep);
            int32_t current = s.state.load();
            if (current != 1 && s.state.compare_exchange_strong(current, 1)) break;
            ulvo::plat::sleepFor(kWaitStep);
        }
        try {
            std::thread(scanWorker, std::move(address)).detach();
        } catch (const std::system_error& failure) {
            const int error = ulvo::plat::winsockError(failure.code().value());
            finishScan(-1, error != 0 ? error : ulvo::plat::kWsaEnobufs);
        }
        return 1;
    });
}

PELLIN_API int32_t ScanTessalStationStatus(char* names, int32_t* count, int32_t* error) {
    return guarded(PELLIN_STATUS_FAILED, [&] {
        if (count == nullptr || error == nullptr) return PELLIN_STATUS_FAILED;
        StationScan& s = scan();
        const int32_t state = s.state.load(std::memory_order_acquire);
        std::lock_guard<std::mutex> lock(s.lock);
        *count = 0;
        *error = 0;
        if (state == 1) return PELLIN_STATUS_RUNNING;
        if (state != 0) {
            *error = s.error;
            return PELLIN_STATUS_FAILED;
        }
        if (names == nullptr) {
            *error = ulvo::plat::kWsaEfault;
            return PELLIN_STATUS_FAILED;
        }
        *count = s.count;
        std::memcpy(names, s.names, sizeof s.names);
        return PELLIN_STATUS_DONE;
    });
}

PELLIN_API int32_t ScanTessalStationRunning(void) { return scan().state.load(); }
