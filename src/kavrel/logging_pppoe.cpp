// The PPPoE logger: the state of the access point's PPPoE link from its syslog messages,
// handed out once by the status call.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "src/common/export_guard.h"
#include "src/kavrel/kavrel.h"
#include "src/kavrel/logging_worker.h"
#include "src/common/modem_events.h"

namespace kavrel {

namespace {

using namespace modemevent;

// Guards g_pppoeState and g_pppoePeer together; the worker thread writes them and the status call
// reads and resets them.
std::mutex g_pppoeLock;
// The latest state not yet handed out; it goes back to kPppoeNothingNew after each status call and
// after each stop.
int32_t g_pppoeState = kPppoeNothingNew;
// Peer text of the last connected message: at most 15 characters and a NUL, since the status call
// copies all 16 bytes.
char g_pppoePeer[16] = {};

void setPppoeState(int32_t state) {
    std::lock_guard<std::mutex> lock(g_pppoeLock);
    g_pppoeState = state;
}

class PppoeWorker : public logging::Worker {
public:
    void message(const SyslogDatagram& datagram, const SyslogEvent& event) override {
        // The event code is looked up in kPppoeEvents, and the first match wins; a code not listed
        // there leaves the state untouched.
        const auto rule = std::find_if(std::begin(kPppoeEvents), std::end(kPppoeEvents),
                                       [&](const PppoeEvent& e) { return e.code == event.code; });
        if (rule == std::end(kPppoeEvents)) return;
        std::lock_guard<std::mutex> lock(g_pppoeLock);
        // A disconnect that follows an authentication failure does not overwrite it, so the next
        // status call still sees the failure.
        if (rule->state == kPppoeDisconnected && g_pppoeState == kPppoeAuthenticationFailed) {
            return;
        }
        g_pppoeState = rule->state;
        if (rule->state == kPppoeConnected) {
            std::memset(g_pppoePeer, 0, sizeof g_pppoePeer);
            std::memcpy(g_pppoePeer, datagram.sourceText,
                        std::min(std::strlen(datagram.sourceText), sizeof g_pppoePeer - 1));
        }
    }
};

// The state is reset only after stopWorker returns, and a running worker has ended by then. The
// result is stopWorker's: 0, or a failed worker's error.
int32_t stopPppoeLogger(const std::unique_lock<std::mutex>& control) {
    const int32_t stopped = logging::stopWorker(control);
    setPppoeState(kPppoeNothingNew);
    return stopped;
}

}  // namespace

}  // namespace kavrel

using namespace kavrel;
using ulvo::guardedExport;

KAVREL_API int32_t PPPoELoggingThread() {
    return guardedExport<int32_t>(-1, [&]() -> int32_t {
        const auto control = logging::control();
        // Any running logger is stopped first, under the same control lock as the launch, and any
        // error from it gives -1.
        if (stopPppoeLogger(control) != 0) return -1;
        return logging::launch(control, std::make_unique<PppoeWorker>());
    });
}

KAVREL_API int32_t PPPoELoggingThreadStop() {
    return guardedExport<int32_t>(-1, [&]() -> int32_t {
        const auto control = logging::control();
        return stopPppoeLogger(control);
    });
}

KAVREL_API int32_t PPPoELoggingStatus(char* peerAddress) {
    return guardedExport<int32_t>(-1, [&]() -> int32_t {
        // peerAddress must have room for 16 bytes; they are written only when the taken state is
        // connected.
        if (peerAddress == nullptr) return -1;
        int32_t taken;
        {
            std::lock_guard<std::mutex> lock(g_pppoeLock);
            taken = g_pppoeState;
            if (taken == kPppoeConnected) std::memcpy(peerAddress, g_pppoePeer, sizeof g_pppoePeer);
            // Reading clears the state, so each state reaches the caller once.
            g_pppoeState = kPppoeNothingNew;
        }
        // The taken state is returned only while the worker is running or stopping; otherwise the
        // result is -1, though the state was still cleared.
        return logging::state() >= logging::kRunning ? taken : -1;
    });
}
