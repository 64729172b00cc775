// The upgrade utility's SNMPv1 session: one per run, each request one variable, and every
// outcome told apart, since the flow answers a time-out otherwise than a refusal.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fennick {

struct SnmpReply {
    enum class Outcome {
        kDone,         // answered with error status 0
        kTimedOut,     // no answer in the library's time-out
        kFailed,       // the name did not parse, or the request did not complete otherwise
        kErrorStatus,  // answered with an error status
    };
    Outcome outcome = Outcome::kFailed;
    long errorStatus = 0;
    uint8_t type = 0;  // the first variable's ASN type
    long integer = 0;
    std::vector<uint8_t> bytes;

    bool done() const { return outcome == Outcome::kDone; }
    bool isOctets() const { return type == kOctetString; }

    static constexpr uint8_t kOctetString = 0x04;  // the ASN.1 tag
};

class SnmpLink {
public:
    // address: the access point's dotted address; the port comes from the settings.
    SnmpLink(const std::string& address, const std::string& community);
    ~SnmpLink();
    SnmpLink(const SnmpLink&) = delete;
    SnmpLink& operator=(const SnmpLink&) = delete;

    bool isOpen() const { return session_ != nullptr; }

    SnmpReply get(const std::string& name);
    SnmpReply setInteger(const std::string& name, long value);
    SnmpReply setOctets(const std::string& name, std::span<const uint8_t> value);

private:
    SnmpReply exchange(int command, const std::string& name, uint8_t type, const void* value, size_t length);

    void* session_ = nullptr;
};

}  // namespace fennick
