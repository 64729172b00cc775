/*
 * Wraps Net-SNMP for one SNMPv1 session. A Request builds a GET or SET PDU, SnmpSession::exchange
 * hands that PDU to the platform's exchange call and returns the response inside a Pdu, and free
 * functions walk and read the response's variables. Each call into the library here takes the
 * process-wide mutex from snmpLock, and so does the PDU deleter. That mutex is a plain std::mutex,
 * so no path may free a Pdu or parse a name while it already holds it.
 */
#include "src/dorvex/snmp_session.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <mutex>

#include "src/common/ap_oids.h"
#include "platform/settings.h"
#include "platform/snmp_init.h"

namespace dorvex {
namespace {

std::unique_lock<std::mutex> snmpLock() { return std::unique_lock<std::mutex>(ulvo::plat::snmpMutex()); }

bool parseName(const std::string& name, oid* ids, size_t* length) {
    *length = MAX_OID_LEN;
    return read_objid(name.c_str(), ids, length) != 0;
}

}  // namespace

void PduFree::operator()(snmp_pdu* pdu) const {
    auto lock = snmpLock();
    snmp_free_pdu(pdu);
}

Request::Request(int command) {
    ulvo::plat::snmpInitOnce();
    auto lock = snmpLock();
    pdu_.reset(snmp_pdu_create(command));
}

Request Request::get() { return Request(SNMP_MSG_GET); }
Request Request::set() { return Request(SNMP_MSG_SET); }

bool Request::addNull(const std::string& name) {
    auto lock = snmpLock();
    oid ids[MAX_OID_LEN];
    size_t length;
    return pdu_ && parseName(name, ids, &length) && snmp_add_null_var(pdu_.get(), ids, length) != nullptr;
}

bool Request::addOctets(const std::string& name, std::span<const uint8_t> value) {
    auto lock = snmpLock();
    oid ids[MAX_OID_LEN];
    size_t length;
    return pdu_ && parseName(name, ids, &length) &&
           snmp_pdu_add_variable(pdu_.get(), ids, length, ASN_OCTET_STR, value.data(), value.size()) != nullptr;
}

bool Request::addInteger(const std::string& name, long value) {
    auto lock = snmpLock();
    oid ids[MAX_OID_LEN];
    size_t length;
    // The value is passed as a long of sizeof(long) bytes.
    return pdu_ && parseName(name, ids, &length) &&
           snmp_pdu_add_variable(pdu_.get(), ids, length, ASN_INTEGER, &value, sizeof value) != nullptr;
}

SnmpSession::SnmpSession(const std::string& address, const std::string& community) {
    ulvo::plat::snmpInitOnce();
    auto lock = snmpLock();
    netsnmp_session settings;
    std::string peer;
    ulvo::plat::snmpV1Settings(&settings, address, community, &peer);
    // If snmp_open fails, session_ stays null; isOpen reports this and exchange checks it.
    session_ = snmp_open(&settings);
}

SnmpSession::~SnmpSession() {
    if (session_ == nullptr) return;
    auto lock = snmpLock();
    snmp_close(session_);
}

Pdu SnmpSession::exchange(Request request) {
    Pdu pdu = request.release();
    // A missing session or an empty request gives null, and the request's PDU is then freed by its
    // Pdu outside the lock.
    if (session_ == nullptr || !pdu) return nullptr;
    snmp_pdu* response = nullptr;
    int status;
    {
        auto lock = snmpLock();
        // The request is the library's from here on, whatever the outcome.
        status = ulvo::plat::snmpExchange(session_, pdu.release(), &response);
    }
    // The response is wrapped only after the lock is released, because its deleter takes the same
    // mutex.
    Pdu answer(response);
    // A transport failure, a missing response or any error status gives null, and a failed
    // response is freed on return.
    if (status != STAT_SUCCESS || !answer || answer->errstat != SNMP_ERR_NOERROR) return nullptr;
    return answer;
}

variable_list* firstVariable(const snmp_pdu& response) { return response.variables; }
variable_list* nextVariable(const variable_list& variable) { return variable.next_variable; }

bool variableIsNamed(const variable_list& variable, const std::string& name) {
    oid ids[MAX_OID_LEN];
    size_t length;
    auto lock = snmpLock();
    return parseName(name, ids, &length) && snmp_oid_compare(variable.name, variable.name_length, ids, length) == 0;
}

bool variableIsOctets(const variable_list& variable) { return variable.type == ASN_OCTET_STR; }

bool variableIsInteger(const variable_list& variable, long* value) {
    // Returns false when the type is not INTEGER or no value is attached; value is written only on
    // success.
    if (variable.type != ASN_INTEGER || variable.val.integer == nullptr) return false;
    *value = *variable.val.integer;
    return true;
}

std::span<const uint8_t> octetsOf(const variable_list& variable) {
    // A missing value gives an empty span.
    if (variable.val.string == nullptr) return {};
    return {variable.val.string, variable.val_len};
}

std::string defaultCommunity() {
    return ulvo::plat::setting(apoid::kDefaultCommunityKey, apoid::kDefaultCommunityFallback);
}

}  // namespace dorvex
