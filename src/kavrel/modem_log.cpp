// The modem logger: the access point's modem events from its syslog messages and, every
// minute or more, the modem interface's state and counters, kept in one ModemLogStatus.
#include "src/kavrel/modem_log.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>

#include "src/common/export_guard.h"
#include "src/kavrel/kavrel.h"
#include "src/kavrel/logging_worker.h"
#include "src/common/modem_events.h"
#include "platform/clock.h"
#include "src/kavrel/snmp_session.h"

namespace kavrel {

namespace {

constexpr int64_t kPollIntervalSeconds = 60;

using namespace modemevent;

// The record is written by the worker and the hang-up call and copied by the status call.
std::mutex g_recordLock;
ModemLogStatus g_record{};
int32_t g_lastReported = 0;
std::atomic<int32_t> g_changed{0};

void clearKeepingCounters() {
    const uint32_t in = g_record.octetsIn;
    const uint32_t out = g_record.octetsOut;
    g_record = ModemLogStatus{};
    g_record.octetsIn = in;
    g_record.octetsOut = out;
}

void clearAll() {
    g_record = ModemLogStatus{};
    g_changed = 0;
    g_lastReported = 0;
}

void report(int32_t code) {
    g_record.eventCode = code;
    if (code != g_lastReported) {
        g_changed = 1;
        g_lastReported = code;
    }
}

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// sscanf's "%Ns": skips blanks, then takes up to width characters that are not blanks.
std::string_view scanWord(std::string_view text, size_t* pos, size_t width) {
    size_t i = *pos;
    while (i < text.size() && isBlank(text[i])) ++i;
    const size_t first = i;
    while (i < text.size() && !isBlank(text[i]) && i - first < width) ++i;
    *pos = i;
    return text.substr(first, i - first);
}

// The dialled number: "%4s%s" from "ATD" on, the four characters from "ATD" skipped; a
// number longer than the field is cut.
void readDialledNumber(std::string_view from) {
    size_t pos = 0;
    scanWord(from, &pos, 4);
    const std::string_view number =
        scanWord(from, &pos, std::numeric_limits<size_t>::max());
    if (number.empty()) return;
    const size_t kept = std::min(number.size(), sizeof g_record.dialledNumber - 1);
    std::memset(g_record.dialledNumber, 0, sizeof g_record.dialledNumber);
    std::memcpy(g_record.dialledNumber, number.data(), kept);
}

// The speed: "%s%d" from "CONNECT" on; a speed that does not fit leaves the field alone.
void readConnectSpeed(std::string_view from) {
    size_t pos = 0;
    scanWord(from, &pos, std::numeric_limits<size_t>::max());
    while (pos < from.size() && isBlank(from[pos])) ++pos;
    bool negative = false;
    if (pos < from.size() && (from[pos] == '+' || from[pos] == '-')) negative = from[pos++] == '-';
    long long speed = 0;
    size_t digits = 0;
    for (; pos < from.size() && std::isdigit(static_cast<unsigned char>(from[pos])); ++pos) {
        speed = speed * 10 + (from[pos] - '0');
        if (speed > std::numeric_limits<int32_t>::max()) return;
        ++digits;
    }
    if (digits == 0) return;
    g_record.connectSpeed = static_cast<int32_t>(negative ? -speed : speed);
}

// A modem trace line (code 220). Gives the code to report, or 0 to ignore the message.
int32_t readModemTrace(std::string_view text) {
    if (const size_t at = text.find(kTraceDial); at != std::string_view::npos) {
        readDialledNumber(text.substr(at));
    } else if (const size_t at = text.find(kTraceConnect); at != std::string_view::npos) {
        readConnectSpeed(text.substr(at));
    } else if (text.find(kTraceOk) != std::string_view::npos && g_record.eventCode == kDialling) {
        clearKeepingCounters();
        return kLinkDown;
    } else {
        return 0;
    }
    // Dialling and connecting are reported every time, even twice in a row.
    g_lastReported = 0;
    return kDialling;
}

void handleModemMessage(const SyslogDatagram& datagram, int code) {
    std::lock_guard<std::mutex> lock(g_recordLock);
    switch (code) {
    case kRetryLater:
    case kNoDialTone:
    case kLineBusy:
    case kRebootAccessPoint:
    case kModemNotReady:
    case kAuthenticationFailed:
    case kAuthenticationRefused:
        clearKeepingCounters();
        break;
    case kDialling:
        g_record.connected = 0;
        break;
    case kLinkDown:
        // The link going down after a refused login keeps the refusal in sight.
        if (g_record.eventCode == kAuthenticationFailed ||
            g_record.eventCode == kAuthenticationRefused) {
            code = g_record.eventCode;
        }
        clearKeepingCounters();
        break;
    case kModemTrace:
        code = readModemTrace(datagram.text());
        if (code == 0) return;
        break;
    case kConnected:
        std::memset(g_record.peerAddress, 0, sizeof g_record.peerAddress);
        std::memcpy(g_record.peerAddress, datagram.sourceText,
                    std::min(std::strlen(datagram.sourceText), sizeof g_record.peerAddress - 1));
        g_record.connected = 1;
        g_record.connectTime = static_cast<int32_t>(ulvo::plat::clockSeconds());
        break;
    default:
        return;
    }
    report(code);
}

class ModemWorker : public logging::Worker {
public:
    int32_t prepare() override {
        const std::string address = logging::modemAccessPoint();
        return isDottedAddress(address.c_str()) ? 0 : -1;
    }

    void message(const SyslogDatagram& datagram, const SyslogEvent& event) override {
        handleModemMessage(datagram, event.code);
    }

    int32_t quiet() override {
        const int64_t now = ulvo::plat::clockSeconds();
        if (now - lastPoll_ <= kPollIntervalSeconds) return 0;
        // A poll that cannot even be made is a failure of the worker, with or without a
        // socket error behind it.
        if (pollModemInterface() == -1) return -1;
        lastPoll_ = now;
        return 0;
    }

private:
    int64_t lastPoll_ = 0;
};

int32_t stopModemLogger(const std::unique_lock<std::mutex>& control) {
    if (const int32_t e = logging::stopWorker(control)) return e;
    std::lock_guard<std::mutex> lock(g_recordLock);
    clearAll();
    return 0;
}

}  // namespace

int32_t modemLogChanged() { return g_changed.load(); }

void modemRecordHungUp() {
    std::lock_guard<std::mutex> lock(g_recordLock);
    clearKeepingCounters();
}

void modemRecordPolled(const ModemPollAnswer& answer) {
    std::lock_guard<std::mutex> lock(g_recordLock);
    int32_t code = 0;
    if (answer.operStatus == 1 && g_record.connected != 1) {
        g_record.connected = 1;
        g_record.connectTime = static_cast<int32_t>(ulvo::plat::clockSeconds());
        code = kConnected;
    } else if (answer.operStatus == 2 && g_record.connected != 0) {
        clearKeepingCounters();
        code = kLinkDown;
    }
    if (code != 0) report(code);
    if (answer.octetsIn) g_record.octetsIn = *answer.octetsIn;
    if (answer.octetsOut) g_record.octetsOut = *answer.octetsOut;
    g_changed = 1;
}

}  // namespace kavrel

using namespace kavrel;
using ulvo::guardedExport;

KAVREL_API int32_t ModemLoggingThread(const char* apAddress) {
    return guardedExport<int32_t>(-1, [&]() -> int32_t {
        // The worker follows the address of the last GetModemConfigure; this one is only
        // checked for its form.
        if (!isDottedAddress(apAddress)) return -1;
        const auto control = logging::control();
        const int32_t stopped = stopModemLogger(control);
        if (stopped < 0) return stopped;
        return logging::launch(control, std::make_unique<ModemWorker>());
    });
}

KAVREL_API int32_t ModemLoggingThreadStop() {
    return guardedExport<int32_t>(-1, [&]() -> int32_t {
        const auto control = logging::control();
        return stopModemLogger(control);
    });
}

KAVREL_API int32_t ModemLoggingStatus(ModemLogStatus* record) {
    return guardedExport<int32_t>(-1, [&]() -> int32_t {
        const int32_t state = logging::state();
        if (state < 0) return logging::error();
        if (state == logging::kIdle || record == nullptr) return -1;
        std::lock_guard<std::mutex> lock(g_recordLock);
        *record = g_record;
        g_changed = 0;
        return 0;
    });
}
