// The modem interface of the access point over the shared SNMP session: whether the modem
// is there and enabled, and the poll of its state and traffic counters.
#include <algorithm>
#include <iterator>
#include <optional>

#include "src/common/export_guard.h"
#include "src/kavrel/kavrel.h"
#include "src/kavrel/logging_worker.h"
#include "src/common/modem_events.h"
#include "src/kavrel/modem_log.h"
#include "src/kavrel/snmp_session.h"

namespace kavrel {

namespace {

// The interface types under which the access point lists a modem: propPointToPointSerial
// and ppp.
constexpr long kModemTypes[] = {22, 23};
// Compared against the ifAdminStatus answer; any other value counts as not enabled.
constexpr long kAdminUp = 1;

// A column of the interface table at the modem's row.
apoid::Ids modemRow(const char* column) {
    // The column's identifier with the modem interface index appended, which selects the modem's
    // row.
    return oidRow(column, static_cast<unsigned long>(modemevent::kModemInterface));
}

// Answer variables are matched by their full identifier, not by their order in the answer.
bool named(const netsnmp_variable_list* v, const apoid::Ids& name) {
    return snmp_oid_compare(v->name, v->name_length, name.data(), name.size()) == 0;
}

// Gives nothing when the type is not INTEGER or the value is missing, so a wrong-typed answer
// leaves that field absent.
std::optional<long> integerOf(const netsnmp_variable_list* v) {
    if (v->type != ASN_INTEGER || v->val.integer == nullptr) return std::nullopt;
    return *v->val.integer;
}

// Counter values are narrowed to 32 bits.
std::optional<uint32_t> counterOf(const netsnmp_variable_list* v) {
    if (v->type != ASN_COUNTER || v->val.integer == nullptr) return std::nullopt;
    return static_cast<uint32_t>(*v->val.integer);
}

}  // namespace

int32_t pollModemInterface() {
    // Built once, on the first poll, and reused afterwards.
    static const apoid::Ids operStatus = modemRow(apoid::kIfOperStatus);
    static const apoid::Ids inOctets = modemRow(apoid::kIfInOctets);
    static const apoid::Ids outOctets = modemRow(apoid::kIfOutOctets);

    SharedSnmpUse use(SharedSnmpUse::Waits::BusyFlagAndStationScan);
    // The poll goes to the address saved by the last GetModemConfigure, not to one passed in.
    const std::string address = logging::modemAccessPoint();
    netsnmp_session* session = use.open(address.c_str());
    // A -1 here makes ModemWorker::quiet fail the whole worker.
    if (session == nullptr) return -1;
    ModemPollAnswer answer;
    {
        SnmpExchange exchange(session, SNMP_MSG_GET);
        if (!exchange.addNull(operStatus) || !exchange.addNull(inOctets) ||
            !exchange.addNull(outOctets)) {
            return -1;
        }
        // No answer, or one with an error, leaves the record as it was.
        if (exchange.send() != STAT_SUCCESS || exchange.errorStatus() != SNMP_ERR_NOERROR) {
            // No answer, or an error status, still returns 0 so the worker goes on;
            // modemRecordPolled is not called.
            return 0;
        }
        for (const netsnmp_variable_list* v = exchange.answer()->variables; v;
             v = v->next_variable) {
            if (named(v, operStatus)) answer.operStatus = integerOf(v);
            else if (named(v, inOctets)) answer.octetsIn = counterOf(v);
            else if (named(v, outOctets)) answer.octetsOut = counterOf(v);
        }
    }
    // This runs after the exchange's scope has ended. It sets ModemLogChanged even when every
    // field of the answer is absent.
    modemRecordPolled(answer);
    return 0;
}

}  // namespace kavrel

using namespace kavrel;
using ulvo::guardedExport;

KAVREL_API int32_t GetModemConfigure(const char* apAddress, int32_t* modemOn) {
    return guardedExport<int32_t>(-1, [&]() -> int32_t {
        static const apoid::Ids type = modemRow(apoid::kIfType);
        static const apoid::Ids adminStatus = modemRow(apoid::kIfAdminStatus);

        if (!isDottedAddress(apAddress) || modemOn == nullptr) return -1;
        SharedSnmpUse use(SharedSnmpUse::Waits::BusyFlag);
        // The address is saved before the session is opened, so even a call that then fails
        // changes what the logger follows.
        logging::setModemAccessPoint(apAddress);
        netsnmp_session* session = use.open(apAddress);
        if (session == nullptr) return -1;
        SnmpExchange exchange(session, SNMP_MSG_GET);
        if (!exchange.addNull(type) || !exchange.addNull(adminStatus)) return -1;
        if (exchange.send() != STAT_SUCCESS || exchange.errorStatus() != SNMP_ERR_NOERROR) {
            return -1;
        }
        // Each value stays absent when the answer lacks it or has it with the wrong type.
        std::optional<long> typeValue, adminValue;
        for (const netsnmp_variable_list* v = exchange.answer()->variables; v;
             v = v->next_variable) {
            if (named(v, type)) typeValue = integerOf(v);
            else if (named(v, adminStatus)) adminValue = integerOf(v);
        }
        // The modem counts as on only with a type in kModemTypes and admin status 1. Type 23 with
        // admin status 2 gives 0, and so does a type outside the list. The call still returns 0 in
        // both cases.
        const bool modem = typeValue && std::find(std::begin(kModemTypes), std::end(kModemTypes),
                                                  *typeValue) != std::end(kModemTypes);
        *modemOn = modem && adminValue == kAdminUp ? 1 : 0;
        return 0;
    });
}
