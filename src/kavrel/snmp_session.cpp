// The shared SNMP session: its exclusion, SnmpBusyFlag and snmp_open2.
#include "src/kavrel/snmp_session.h"

#include <arpa/inet.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "src/common/export_guard.h"
#include "platform/clock.h"

namespace kavrel {
namespace {

constexpr auto kWaitStep = std::chrono::milliseconds(100);

// Held by the one user of the shared session, from its snmp_open2 to its last response.
std::mutex sessionExclusion;
std::atomic<std::thread::id> exclusionHolder{};
int exclusionDepth = 0;  // the holder's nested holds

// 1 while the modem work of this library holds the shared session.
std::atomic<int32_t> SnmpBusyFlag{0};

// Read and written only by the holder of the exclusion. Never destroyed: a logging worker
// may still hold the session while the process exits.
netsnmp_session* SharedSnmpSession = nullptr;
std::string& sharedPeer = *new std::string;

// Pellin links against this library, not the other way round: its station-scan state is
// looked up among the objects loaded in the process at each use (a program may load Pellin
// later). Without Pellin no station scan can run. RTLD_DEFAULT searches this library's own
// lookup scope, and a Pellin opened with RTLD_LOCAL after it still lands there: the dynamic
// loader adds a new object's group to the scope of every already loaded object it depends
// on, and Pellin depends on this library.
int32_t stationScanRunning() {
    using Running = int32_t (*)();
    const auto running = reinterpret_cast<Running>(dlsym(RTLD_DEFAULT, "ScanTessalStationRunning"));
    return running ? running() : 0;
}

bool holdsExclusion() { return exclusionHolder.load() == std::this_thread::get_id(); }

// A template's peer as Net-SNMP opens it: the dotted address at the SNMP port of the
// settings, which stands for the library's default port. Empty for any other text.
std::string peerOf(const char* peername) {
    if (!isDottedAddress(peername)) return {};
    return std::string(peername) + ":" + std::to_string(ulvo::plat::netSettings().snmpPort);
}

netsnmp_session* openAt(const netsnmp_session& sessionTemplate, std::string peer) {
    if (peer.empty()) return nullptr;
    ulvo::plat::snmpInitOnce();
    netsnmp_session session = sessionTemplate;
    session.peername = peer.data();
    std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
    return snmp_open(&session);
}

void closeSession(netsnmp_session* session) {
    if (!session) return;
    std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
    snmp_close(session);
}

}  // namespace

bool isDottedAddress(const char* text) {
    in_addr parsed{};
    return text && inet_pton(AF_INET, text, &parsed) == 1;
}

OwnSession::OwnSession(const char* apAddress) {
    SessionTemplate sessionTemplate(apAddress);
    session_ = openAt(*sessionTemplate.get(), peerOf(apAddress));
}

OwnSession::~OwnSession() { closeSession(session_); }

SharedSnmpUse::SharedSnmpUse(Waits waits) {
    const bool waitForScan = waits == Waits::BusyFlagAndStationScan;
    for (;;) {
        while (waitForScan && stationScanRunning() == 1) ulvo::plat::sleepFor(kWaitStep);
        while (SnmpBusyFlag.load() == 1) ulvo::plat::sleepFor(kWaitStep);
        LockSharedSnmpSession();
        // A scan that started while we waited goes first: the poll never sends while the
        // scan's state says it runs.
        if (waitForScan && stationScanRunning() == 1) {
            UnlockSharedSnmpSession();
            continue;
        }
        SnmpBusyFlag.store(1);
        return;
    }
}

SharedSnmpUse::~SharedSnmpUse() {
    SnmpBusyFlag.store(0);
    UnlockSharedSnmpSession();
}

netsnmp_session* SharedSnmpUse::open(const char* apAddress) {
    SessionTemplate sessionTemplate(apAddress);
    return snmp_open2(sessionTemplate.get());
}

}  // namespace kavrel

using namespace kavrel;
using ulvo::guardedExport;

extern "C" {

void LockSharedSnmpSession(void) {
    if (!holdsExclusion()) {
        // A lock that cannot be taken leaves the caller without the session: snmp_open2
        // then refuses it.
        try {
            sessionExclusion.lock();
        } catch (...) {
            return;
        }
        exclusionHolder.store(std::this_thread::get_id());
    }
    ++exclusionDepth;
}

void UnlockSharedSnmpSession(void) {
    if (!holdsExclusion()) return;
    if (--exclusionDepth > 0) return;
    exclusionHolder.store(std::thread::id{});
    sessionExclusion.unlock();
}

struct snmp_session* snmp_open2(struct snmp_session* sessionTemplate) {
    return guardedExport<netsnmp_session*>(nullptr, [&]() -> netsnmp_session* {
        // Only the holder may use the cache: a caller without the exclusion could close the
        // session under the user who holds it.
        if (!sessionTemplate || !holdsExclusion()) return nullptr;
        // The peer compared is the one opened: the address text and the port it goes to.
        const std::string peer = peerOf(sessionTemplate->peername);
        if (SharedSnmpSession && sharedPeer != peer) {
            closeSession(SharedSnmpSession);
            SharedSnmpSession = nullptr;
        }
        if (!SharedSnmpSession) {
            SharedSnmpSession = openAt(*sessionTemplate, peer);
            if (SharedSnmpSession) sharedPeer = peer;
        }
        return SharedSnmpSession;
    });
}

int32_t GetModemTrafficValuesRunning(void) { return SnmpBusyFlag.load(); }

}  // extern "C"
