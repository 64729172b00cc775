/*
 * Wraps one net-snmp single session for one address and community: the constructor opens it and
 * the destructor closes it, each under the mutex shared by every library call here. get,
 * setInteger and setOctets all go through exchange, which builds a PDU with one variable, sends it
 * and turns the library's status into an SnmpReply. If the open failed, session_ stays null and
 * every request returns a default reply, whose outcome is kFailed.
 */
#include "upgrade/snmp_link.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <mutex>

#include "platform/snmp_init.h"

namespace fennick {
namespace {

// Object names have at most this many sub-identifiers.
constexpr size_t kMaxSubIdentifiers = 64;
// Lets the header test for octet strings without the net-snmp headers, and stops compiling if the
// two tags ever differ.
static_assert(SnmpReply::kOctetString == ASN_OCTET_STR);

}  // namespace

SnmpLink::SnmpLink(const std::string& address, const std::string& community) {
    ulvo::plat::snmpInitOnce();
    // The settings and the open touch the library's shared state, so they take the same lock as
    // every exchange and the close.
    std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
    netsnmp_session settings;
    std::string peer;
    ulvo::plat::snmpV1Settings(&settings, address, community, &peer);
    // The single-session interface: this session's requests wait only for its own answers.
    session_ = snmp_sess_open(&settings);
}

SnmpLink::~SnmpLink() {
    if (session_ == nullptr) return;
    std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
    snmp_sess_close(session_);
}

SnmpReply SnmpLink::get(const std::string& name) { return exchange(SNMP_MSG_GET, name, ASN_NULL, nullptr, 0); }

SnmpReply SnmpLink::setInteger(const std::string& name, long value) {
    return exchange(SNMP_MSG_SET, name, ASN_INTEGER, &value, sizeof value);
}

SnmpReply SnmpLink::setOctets(const std::string& name, std::span<const uint8_t> value) {
    return exchange(SNMP_MSG_SET, name, ASN_OCTET_STR, value.data(), value.size());
}

SnmpReply SnmpLink::exchange(int command, const std::string& name, uint8_t type, const void* value, size_t length) {
    SnmpReply reply;
    if (session_ == nullptr) return reply;
    // idCount goes in as the room in ids and comes back from read_objid as the count actually
    // parsed; read_objid returns 0 when the name does not parse.
    oid ids[kMaxSubIdentifiers];
    size_t idCount = kMaxSubIdentifiers;
    std::lock_guard<std::mutex> lock(ulvo::plat::snmpMutex());
    if (read_objid(name.c_str(), ids, &idCount) == 0) return reply;
    netsnmp_pdu* request = snmp_pdu_create(command);
    if (request == nullptr) return reply;
    // A GET carries a null value for the name, and a SET carries the given type and bytes.
    const bool added = command == SNMP_MSG_GET
                           ? snmp_add_null_var(request, ids, idCount) != nullptr
                           : snmp_pdu_add_variable(request, ids, idCount, type, value, length) != nullptr;
    if (!added) {
        snmp_free_pdu(request);
        return reply;
    }
    netsnmp_pdu* response = nullptr;
    const int status = ulvo::plat::snmpSessionExchange(session_, request, &response);
    if (status == STAT_TIMEOUT) {
        reply.outcome = SnmpReply::Outcome::kTimedOut;
    } else if (status != STAT_SUCCESS || response == nullptr) {
        reply.outcome = SnmpReply::Outcome::kFailed;
    } else if (response->errstat != SNMP_ERR_NOERROR) {
        reply.outcome = SnmpReply::Outcome::kErrorStatus;
        reply.errorStatus = response->errstat;
    } else {
        reply.outcome = SnmpReply::Outcome::kDone;
        // Only the first variable is read; a reply without variables is still kDone, with type,
        // integer and bytes left at their defaults.
        if (const netsnmp_variable_list* v = response->variables) {
            reply.type = v->type;
            if (v->type == ASN_OCTET_STR && v->val.string != nullptr) {
                reply.bytes.assign(v->val.string, v->val.string + v->val_len);
            } else if (v->val.integer != nullptr && v->val_len >= sizeof(long) &&
                       (v->type == ASN_INTEGER || v->type == ASN_COUNTER || v->type == ASN_GAUGE ||
                        v->type == ASN_TIMETICKS)) {
                reply.integer = *v->val.integer;
            }
        }
    }
    // The bytes were copied into reply, so the reply stays valid after the response is freed.
    if (response != nullptr) snmp_free_pdu(response);
    return reply;
}

}  // namespace fennick
