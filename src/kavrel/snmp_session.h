// SNMP to the access point: session templates, one exchange at a time per process, and the
// one cached session that the service library lends to its modem work and to the scan
// library's station scan.
//
// Who holds what:
// - Net-SNMP's traditional interface is not thread-safe: every call into it (open, build a
//   request, exchange, close) runs under ulvo::plat::snmpMutex(). SnmpExchange holds that
//   lock from building a request to reading its answer; it is never held across a sleep.
// - The cached session of snmp_open2 has one user at a time. Each user holds the session
//   exclusion from its call of snmp_open2 to its last response, so that no other user sends
//   on the session meanwhile and a change of peer never closes it under someone. In C:
//   LockSharedSnmpSession(), snmp_open2(), the exchanges, UnlockSharedSnmpSession() (see
//   kavrel.h). In C++: SharedSessionHold (any library) or SharedSnmpUse (this library's
//   modem work, which also keeps SnmpBusyFlag set while it holds the session).
// - Order: the session exclusion first, then snmpMutex() per exchange; never the reverse.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "src/common/ap_oids.h"
#include "src/kavrel/kavrel.h"
#include "platform/settings.h"
#include "platform/snmp_init.h"

namespace kavrel {

// ---- Header-only helpers, for this library and the scan library alike ----

// The numeric name of a table object's row: the prefix with the index appended.
constexpr apoid::Ids oidRow(const char* prefix, unsigned long index) {
    apoid::Ids ids = apoid::parse(prefix);
    ids.ids[ids.len++] = index;
    return ids;
}

// A session template filled as the suite fills it by hand: SNMPv1, peername the access
// point's dotted address, the default community, the library's default retries, time-out
// and port (snmp_open2 and OwnSession send to the SNMP port of the settings). Net-SNMP's
// own defaults fill the rest: this version of the library refuses a session whose message
// sizes are zero.
class SessionTemplate {
public:
    explicit SessionTemplate(const char* apAddress)
        : peer_(apAddress ? apAddress : ""),
          community_(ulvo::plat::setting(apoid::kDefaultCommunityKey,
                                         apoid::kDefaultCommunityFallback)) {
        ulvo::plat::snmpInitOnce();
        {
            std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
            snmp_sess_init(&session_);
        }
        session_.version = SNMP_VERSION_1;
        session_.peername = peer_.data();
        session_.community = reinterpret_cast<u_char*>(community_.data());
        session_.community_len = community_.size();
        session_.retries = SNMP_DEFAULT_RETRIES;
        session_.timeout = SNMP_DEFAULT_TIMEOUT;
    }
    SessionTemplate(const SessionTemplate&) = delete;
    SessionTemplate& operator=(const SessionTemplate&) = delete;

    netsnmp_session* get() { return &session_; }

private:
    std::string peer_;
    std::string community_;
    netsnmp_session session_;
};

// One request and its answer, under the process-wide SNMP lock from the building of the
// request to the reading of the answer. The answer is freed with the exchange.
class SnmpExchange {
public:
    SnmpExchange(netsnmp_session* session, int command)
        : lock_(ulvo::plat::snmpMutex()), session_(session), request_(snmp_pdu_create(command)) {}
    ~SnmpExchange() {
        if (request_) snmp_free_pdu(request_);
        if (answer_) snmp_free_pdu(answer_);
    }
    SnmpExchange(const SnmpExchange&) = delete;
    SnmpExchange& operator=(const SnmpExchange&) = delete;

    // False when the request could not be built.
    bool addNull(const apoid::Ids& name) {
        return request_ && snmp_add_null_var(request_, name.data(), name.size()) != nullptr;
    }
    bool addInteger(const apoid::Ids& name, long value) {
        return request_ && snmp_pdu_add_variable(request_, name.data(), name.size(), ASN_INTEGER,
                                                 &value, sizeof value) != nullptr;
    }
    bool built() const { return request_ != nullptr; }

    // STAT_SUCCESS, STAT_ERROR or STAT_TIMEOUT; the request is consumed either way.
    int send() {
        if (!session_ || !request_) return STAT_ERROR;
        netsnmp_pdu* request = request_;
        request_ = nullptr;
        return ulvo::plat::snmpExchange(session_, request, &answer_);
    }

    // The answer of a successful send, else null.
    const netsnmp_pdu* answer() const { return answer_; }
    long errorStatus() const { return answer_ ? answer_->errstat : SNMP_ERR_GENERR; }
    // The first variable of the answer when it is an OCTET STRING, else null.
    const netsnmp_variable_list* firstOctetString() const {
        const netsnmp_variable_list* v = answer_ ? answer_->variables : nullptr;
        return v && v->type == ASN_OCTET_STR ? v : nullptr;
    }

private:
    std::unique_lock<std::mutex> lock_;
    netsnmp_session* session_;
    netsnmp_pdu* request_;
    netsnmp_pdu* answer_ = nullptr;
};

// Holds the shared session's exclusion for its life (see LockSharedSnmpSession).
class SharedSessionHold {
public:
    SharedSessionHold() { LockSharedSnmpSession(); }
    ~SharedSessionHold() { UnlockSharedSnmpSession(); }
    SharedSessionHold(const SharedSessionHold&) = delete;
    SharedSessionHold& operator=(const SharedSessionHold&) = delete;
};

// ---- This library only ----

// A dotted IPv4 address text; the only peer a session of the suite is opened to, so that a
// caller's text cannot pick another transport or port of Net-SNMP's.
bool isDottedAddress(const char* text);

// A session of the caller's own to the SNMP port of the settings, closed with the object.
class OwnSession {
public:
    explicit OwnSession(const char* apAddress);
    ~OwnSession();
    OwnSession(const OwnSession&) = delete;
    OwnSession& operator=(const OwnSession&) = delete;

    netsnmp_session* get() const { return session_; }  // null when it could not be opened

private:
    netsnmp_session* session_ = nullptr;
};

// The modem work's use of the shared session (GetModemConfigure, the modem poll): waits in
// steps of 100 ms while SnmpBusyFlag is set (and, for the poll, while a station scan runs),
// then holds the session exclusion with SnmpBusyFlag set until it is destroyed, on every
// path. While a station scan holds the session, the construction blocks until the scan's
// last response.
class SharedSnmpUse {
public:
    enum class Waits { BusyFlag, BusyFlagAndStationScan };
    explicit SharedSnmpUse(Waits waits = Waits::BusyFlag);
    ~SharedSnmpUse();
    SharedSnmpUse(const SharedSnmpUse&) = delete;
    SharedSnmpUse& operator=(const SharedSnmpUse&) = delete;

    // snmp_open2 with the default template for apAddress; null when none can be opened.
    netsnmp_session* open(const char* apAddress);
};

}  // namespace kavrel
