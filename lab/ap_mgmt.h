// The access points' management service on the management port (the setting): discovery,
// the address change, the PPP status and the modem commands, with the faults tests inject
// and the log of every datagram received. Everything here runs under world().lock.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lab/world.h"

namespace lab::mgmt {

// What one access point's answers do differently (`mgmt fault`).
struct ApFaults {
    bool silent = false;              // no answer to anything
    int delayMs = 0;                  // every answer leaves this late
    int length = -1;                  // packet answers cut or zero-padded to this length
    int command = -1;                 // byte 0 of packet answers
    int operation = -1;               // byte 1 of discovery answers
    int flags = 0;                    // the flags of discovery answers (1: AddressSettable)
    std::string announce;             // the address discovery answers announce
    std::string from;                 // the address answers leave from
    bool otherPort = false;           // answers leave from another port
    std::optional<Mac> ackMac;        // the MAC address a SetIpAck carries
    int ackOperation = -1;            // byte 1 of a SetIpAck
    int ackFlags = -1;                // the flags of a SetIpAck (AddressSettable when not set)
    std::optional<std::vector<uint8_t>> ppp;  // the PPP status answer, byte for byte
};

// One answer on its way.
struct Outgoing {
    std::vector<uint8_t> bytes;
    in_addr_t from = 0;  // network order
    bool otherPort = false;
    sockaddr_in to{};
    int delayMs = 0;
};

struct MgmtState {
    std::map<int, ApFaults> faults;  // by AccessPoint::id
    std::deque<std::string> log;     // one line per datagram received or event
    uint64_t nextSeq = 1;
    int floodIntervalMs = 0;         // 0: no flood
    std::vector<sockaddr_in> floodTargets;
};

MgmtState& state();

// Appends one log line "seq=N t=MS " + text.
void logLine(const std::string& text);

// The answers of the access points to one datagram; sets *moved when an access point
// took a new address.
std::vector<Outgoing> handleDatagram(World& w, const std::vector<uint8_t>& datagram, const sockaddr_in& source,
                                     in_addr_t destination, bool* moved);

std::string endpointText(const sockaddr_in& endpoint);
// Tells the service thread that the flood setting changed.
void wakeService();

}  // namespace lab::mgmt
