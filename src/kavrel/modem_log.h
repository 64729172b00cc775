// The modem connection record that the modem logger keeps, as the rest of the library sees
// it. Internal to the library.
#pragma once

#include <cstdint>
#include <optional>

namespace kavrel {

// ModemLogChanged: 1 when the modem logger has a new event since the last
// ModemLoggingStatus, else 0. GetPortStatus gives it as its result.
int32_t modemLogChanged();

// A hang-up was sent: the record is cleared, its traffic counters kept.
void modemRecordHungUp();

// What one poll of the modem interface brought; absent values were missing or of the
// wrong type in the answer.
struct ModemPollAnswer {
    std::optional<long> operStatus;
    std::optional<uint32_t> octetsIn;
    std::optional<uint32_t> octetsOut;
};

// Puts a poll's answer into the record: the connection state by the interface's
// operational status, the traffic counters, and ModemLogChanged.
void modemRecordPolled(const ModemPollAnswer& answer);

// One poll of the modem interface of the modem access point over the shared session.
// 0 when it was asked (an answer, or none: the record then stays as it was), -1 when no
// session or request could be made.
int32_t pollModemInterface();

}  // namespace kavrel
