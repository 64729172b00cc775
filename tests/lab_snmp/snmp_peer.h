// An SNMPv1 manager for tests of the lab's access points: Net-SNMP's client library on
// one session of its own, numeric object names, the answer as it came.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ulvo::test {

struct SnmpVar {
    std::string oid;  // ".1.3.6..."
    u_char type = ASN_NULL;
    long integer = 0;
    std::vector<uint8_t> bytes;

    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
    static SnmpVar number(const std::string& oid, long value, u_char type = ASN_INTEGER);
    static SnmpVar octets(const std::string& oid, std::vector<uint8_t> value);
};

struct SnmpAnswer {
    bool answered = false;  // false: no response within the time-out
    long status = 0;        // error status
    long index = 0;         // error index
    std::vector<SnmpVar> vars;
};

class SnmpPeer {
public:
    SnmpPeer(const std::string& address, uint16_t port, const std::string& community,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    ~SnmpPeer();
    SnmpPeer(const SnmpPeer&) = delete;
    SnmpPeer& operator=(const SnmpPeer&) = delete;

    SnmpAnswer get(const std::vector<std::string>& oids);
    SnmpAnswer next(const std::vector<std::string>& oids);
    SnmpAnswer set(const std::vector<SnmpVar>& vars);

private:
    SnmpAnswer read(int command, const std::vector<std::string>& oids);
    SnmpAnswer exchange(netsnmp_pdu* request);

    void* session_ = nullptr;
};

}  // namespace ulvo::test
