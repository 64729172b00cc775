/*
 * Talks SNMPv1 to one agent through a single Net-SNMP session, opened in the constructor and
 * closed in the destructor. get and next go through read, and set builds its own request; all
 * three hand the request to exchange. exchange sends it synchronously and turns the response into
 * an SnmpAnswer of dotted-name strings, longs and raw bytes. Opening, closing and every exchange
 * hold the process-wide plat::snmpMutex, and the library is initialised once before the first
 * session is set up.
 */
#include "tests/lab_snmp/snmp_peer.h"

#include <mutex>
#include <stdexcept>

#include "src/common/ap_oids.h"
#include "platform/snmp_init.h"

namespace ulvo::test {
namespace {

std::vector<oid> parse(const std::string& text) {
    const apoid::Ids ids = apoid::parse(text.c_str());
    return std::vector<oid>(ids.data(), ids.data() + ids.size());
}

std::string nameOf(const netsnmp_variable_list& var) {
    std::string text;
    // Writes each sub-identifier with a leading dot, so {1,3,6,1} becomes ".1.3.6.1", the numeric
    // form used in the answer's oid strings.
    for (size_t i = 0; i < var.name_length; ++i) text += "." + std::to_string(var.name[i]);
    return text;
}

}  // namespace

SnmpVar SnmpVar::number(const std::string& oid, long value, u_char type) {
    SnmpVar v;
    v.oid = oid;
    v.type = type;
    v.integer = value;
    return v;
}

SnmpVar SnmpVar::octets(const std::string& oid, std::vector<uint8_t> value) {
    SnmpVar v;
    v.oid = oid;
    v.type = ASN_OCTET_STR;
    v.bytes = std::move(value);
    return v;
}

SnmpPeer::SnmpPeer(const std::string& address, uint16_t port, const std::string& community,
                   std::chrono::milliseconds timeout) {
    plat::snmpInitOnce();
    netsnmp_session settings;
    std::lock_guard<std::mutex> lock(plat::snmpMutex());
    snmp_sess_init(&settings);
    settings.version = SNMP_VERSION_1;
    const std::string peer = address + ":" + std::to_string(port);
    // settings only borrows peer and community, so both must still be alive when snmp_sess_open
    // runs below.
    settings.peername = const_cast<char*>(peer.c_str());
    settings.community = reinterpret_cast<u_char*>(const_cast<char*>(community.data()));
    settings.community_len = community.size();
    // The library counts the time-out in microseconds, so the default 1000 ms becomes 1000000.
    settings.timeout = static_cast<long>(std::chrono::microseconds(timeout).count());
    // One attempt only: an agent that stays silent, as one given the wrong community does in the
    // tool tests, gives answered false after a single time-out.
    settings.retries = 0;
    session_ = snmp_sess_open(&settings);
    if (session_ == nullptr) throw std::runtime_error("cannot open an SNMP session to " + peer);
}

SnmpPeer::~SnmpPeer() {
    std::lock_guard<std::mutex> lock(plat::snmpMutex());
    snmp_sess_close(session_);
}

SnmpAnswer SnmpPeer::get(const std::vector<std::string>& oids) { return read(SNMP_MSG_GET, oids); }

SnmpAnswer SnmpPeer::next(const std::vector<std::string>& oids) { return read(SNMP_MSG_GETNEXT, oids); }

SnmpAnswer SnmpPeer::read(int command, const std::vector<std::string>& oids) {
    netsnmp_pdu* pdu = snmp_pdu_create(command);
    for (const std::string& o : oids) {
        const std::vector<oid> name = parse(o);
        snmp_add_null_var(pdu, name.data(), name.size());
    }
    return exchange(pdu);
}

SnmpAnswer SnmpPeer::set(const std::vector<SnmpVar>& vars) {
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_SET);
    for (const SnmpVar& v : vars) {
        const std::vector<oid> name = parse(v.oid);
        if (v.type == ASN_OCTET_STR) {
            snmp_pdu_add_variable(pdu, name.data(), name.size(), v.type, v.bytes.data(), v.bytes.size());
        } else {
            // The integer is copied to a local so its address can be passed with sizeof(long) as
            // the length; every type other than an octet string is sent this way.
            const long value = v.integer;
            snmp_pdu_add_variable(pdu, name.data(), name.size(), v.type, &value, sizeof value);
        }
    }
    return exchange(pdu);
}

SnmpAnswer SnmpPeer::exchange(netsnmp_pdu* request) {
    // The lock covers the whole round trip, so while one agent stays silent, other sessions wait
    // up to the time-out.
    std::lock_guard<std::mutex> lock(plat::snmpMutex());
    netsnmp_pdu* response = nullptr;
    SnmpAnswer answer;
    // A send failure, a time-out and a null response all leave answered false, status and index at
    // 0, and vars empty.
    if (snmp_sess_synch_response(session_, request, &response) == STAT_SUCCESS && response != nullptr) {
        answer.answered = true;
        // A nonzero errstat such as noSuchName still counts as answered; index is SNMP's 1-based
        // position of the variable at fault.
        answer.status = response->errstat;
        answer.index = response->errindex;
        for (netsnmp_variable_list* v = response->variables; v; v = v->next_variable) {
            SnmpVar var;
            var.oid = nameOf(*v);
            var.type = v->type;
            // These four types come back as a long. Other types with a value are copied as val_len
            // raw bytes, and a NULL value leaves bytes empty.
            if (v->type == ASN_INTEGER || v->type == ASN_COUNTER || v->type == ASN_GAUGE ||
                v->type == ASN_TIMETICKS) {
                var.integer = *v->val.integer;
            } else if (v->val.string != nullptr && v->type != ASN_NULL) {
                var.bytes.assign(v->val.string, v->val.string + v->val_len);
            }
            answer.vars.push_back(std::move(var));
        }
    }
    // The response is freed whether or not it was read; the request was handed to the library and
    // is not freed in this method.
    if (response) snmp_free_pdu(response);
    return answer;
}

}  // namespace ulvo::test
