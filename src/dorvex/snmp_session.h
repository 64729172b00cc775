// The library's SNMPv1 session to an access point: opened with the address and community
// of one call, closed when the object goes. Every call into Net-SNMP holds the process-wide
// SNMP lock, so the session can live beside the other libraries' sessions and workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct snmp_pdu;
struct snmp_session;
struct variable_list;

namespace dorvex {

struct PduFree {
    void operator()(snmp_pdu* pdu) const;
};
using Pdu = std::unique_ptr<snmp_pdu, PduFree>;

// A GET or SET request under construction. Each add fails when the name does not parse or
// the variable cannot be added.
class Request {
public:
    static Request get();
    static Request set();

    bool addNull(const std::string& name);
    bool addOctets(const std::string& name, std::span<const uint8_t> value);
    bool addInteger(const std::string& name, long value);

    Pdu release() { return std::move(pdu_); }

private:
    explicit Request(int command);
    Pdu pdu_;
};

class SnmpSession {
public:
    SnmpSession(const std::string& address, const std::string& community);
    ~SnmpSession();
    SnmpSession(const SnmpSession&) = delete;
    SnmpSession& operator=(const SnmpSession&) = delete;

    bool isOpen() const { return session_ != nullptr; }

    // Sends the request and waits for its response: null when the request did not complete
    // or the response carries an error status.
    Pdu exchange(Request request);

private:
    snmp_session* session_ = nullptr;
};

// The variables of a response, in order.
variable_list* firstVariable(const snmp_pdu& response);
variable_list* nextVariable(const variable_list& variable);
bool variableIsNamed(const variable_list& variable, const std::string& name);
bool variableIsOctets(const variable_list& variable);
bool variableIsInteger(const variable_list& variable, long* value);
std::span<const uint8_t> octetsOf(const variable_list& variable);

// The community of the exchanges that take no setup password.
std::string defaultCommunity();

}  // namespace dorvex
