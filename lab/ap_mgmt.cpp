// What the access points answer on the management port: discovery replies, the address
// change and its acknowledgement, the PPP status reply; modem commands go to the modem.
#include "lab/ap_mgmt.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "lab/ap_agent.h"
#include "lab/ap_agent_state.h"
#include "lab/ap_modem.h"
#include "lab/control.h"
#include "src/pellin/pellin.h"
#include "src/common/mgmt_datagrams.h"
#include "platform/settings.h"
#include "src/common/fixed_text.h"

namespace lab::mgmt {
namespace {

// Cap on the log deque: logLine drops the oldest lines once it is passed, while sequence numbers
// keep counting, so the first line kept may carry a number well above 1.
constexpr size_t kMaxLogLines = 20000;
// Sent as the version text in place of ap.firmware while the access point is in reset mode (see
// selfDescription).
constexpr const char* kResetModeVersion = "BaseBoot";
// Only a PPP status datagram with this value as byte 1 gets an answer; any other PPP status
// datagram gets none.
constexpr uint8_t kPppRequestOp = 0x01;
constexpr uint8_t kPppItemLength = 3;  // the type and one value byte

// Gives the address in network order, as inet_pton stores it; text that does not parse as dotted
// IPv4 yields INADDR_NONE.
in_addr_t addressOf(const std::string& dotted) {
    in_addr parsed{};
    return inet_pton(AF_INET, dotted.c_str(), &parsed) == 1 ? parsed.s_addr : INADDR_NONE;
}

std::string dottedOf(in_addr_t address) {
    in_addr in{};
    in.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

bool isLoopback(in_addr_t address) { return (ntohl(address) >> 24) == 127; }

// Copies at most MGMT_TEXT_FIELD bytes and never clears the rest of the field, so a shorter text
// ends in NUL only because callers start from a zero-initialised packet.
void putText(char* field, const std::string& text) {
    // A text of 32 characters or more fills the field without a NUL, as the access point
    // sends it.
    std::memcpy(field, text.data(), std::min(text.size(), static_cast<size_t>(MGMT_TEXT_FIELD)));
}

// The packet the access point describes itself with (discovery reply and acknowledgement).
DiscoveryPacket selfDescription(const AccessPoint& ap, uint8_t operation) {
    // Value-initialised, so every field and text byte not set below is zero, which also terminates
    // the shorter texts putText writes.
    DiscoveryPacket packet{};
    packet.command = MGMT_CMD_DISCOVERY;
    packet.operation = operation;
    std::memcpy(packet.mac, ap.mac.data(), sizeof packet.mac);
    // ap.address is kept as dotted text and is turned back into network order for the wire.
    packet.address = addressOf(ap.address);
    putText(packet.systemName, apSysName(ap));
    // In reset mode the real firmware version is hidden behind the reset-mode text.
    putText(packet.versionText, ap.resetMode ? kResetModeVersion : ap.firmware);
    return packet;
}

// Copies the packet as it is and then applies the byte-level faults: command overrides byte 0, and
// length cuts or zero-pads the bytes, e.g. a length of 10 keeps the first 10. Length is applied
// last, so a length of 0 yields an empty answer, which handleDatagram treats as no answer at all.
std::vector<uint8_t> packetBytes(const DiscoveryPacket& packet, const ApFaults& faults) {
    std::vector<uint8_t> bytes(sizeof packet);
    std::memcpy(bytes.data(), &packet, sizeof packet);
    if (faults.command >= 0) bytes[0] = static_cast<uint8_t>(faults.command);
    if (faults.length >= 0) bytes.resize(static_cast<size_t>(faults.length), 0);
    return bytes;
}

// When no from fault is set, the answer leaves from apAddress, which the caller captured before
// any address change.
Outgoing answer(const std::string& apAddress, const ApFaults& faults, std::vector<uint8_t> bytes,
                const sockaddr_in& to) {
    Outgoing out;
    out.bytes = std::move(bytes);
    out.from = addressOf(faults.from.empty() ? apAddress : faults.from);
    out.otherPort = faults.otherPort;
    out.to = to;
    out.delayMs = faults.delayMs;
    return out;
}

// The flags come from faults.flags, which is 0 by default, so a discovery reply advertises
// AddressSettable only when a test sets flag 1. The flags are written in network order.
std::vector<uint8_t> discoverReply(const AccessPoint& ap, const ApFaults& faults) {
    DiscoveryPacket reply = selfDescription(ap, MGMT_DISCOVER_REPLY);
    reply.flags = htons(static_cast<uint16_t>(faults.flags));
    // The announce fault replaces the address that selfDescription filled in from ap.address.
    if (!faults.announce.empty()) reply.address = addressOf(faults.announce);
    if (faults.operation >= 0) reply.operation = static_cast<uint8_t>(faults.operation);
    return packetBytes(reply, faults);
}

// Why the access point refuses a SetIpRequest addressed to it; empty when it takes it.
std::string refusal(const World& w, const AccessPoint& ap, const DiscoveryPacket& request) {
    // The checks run in order and the first failing one names the reason: a community without full
    // access, then a target outside 127/8, then an address held by another access point.
    const std::string community(ulvo::fieldText(request.community, MGMT_TEXT_FIELD));
    if (apsnmp::communityAccess(ap, community) != apsnmp::Access::Full) return "community";
    if (!isLoopback(request.address)) return "not-loopback";
    const std::string address = dottedOf(request.address);
    for (const AccessPoint& other : w.aps) {
        // The access point's own current address is not counted as in use, so asking for it again
        // is accepted.
        if (other.id != ap.id && other.address == address) return "address-in-use";
    }
    return {};
}

// The address change: acknowledged from the old address, then every service of the
// access point moves to the new one.
std::vector<uint8_t> takeAddress(World& w, AccessPoint& ap, const ApFaults& faults, const DiscoveryPacket& request,
                                 bool* moved) {
    // A refused request is logged and answers nothing.
    if (const std::string why = refusal(w, ap, request); !why.empty()) {
        logLine("event=set-ip-refused ap=" + std::to_string(ap.id) + " reason=" + why);
        return {};
    }
    // The ack is built from the access point as it is before its address changes, and its address
    // field is then set to the requested address.
    DiscoveryPacket ack = selfDescription(ap, MGMT_SET_IP_ACK);
    // The ack advertises AddressSettable unless the ackFlags fault replaces it below.
    ack.flags = htons(MGMT_FLAG_ADDRESS_SETTABLE);
    ack.address = request.address;
    if (faults.ackMac) std::memcpy(ack.mac, faults.ackMac->data(), sizeof ack.mac);
    if (faults.ackOperation >= 0) ack.operation = static_cast<uint8_t>(faults.ackOperation);
    if (faults.ackFlags >= 0) ack.flags = htons(static_cast<uint16_t>(faults.ackFlags));
    const std::string newAddress = dottedOf(request.address);
    logLine("event=set-ip ap=" + std::to_string(ap.id) + " from=" + ap.address + " to=" + newAddress);
    // *moved is set only on a real change, so a request for the current address is still
    // acknowledged but does not trigger an agent resync.
    if (ap.address != newAddress) {
        ap.address = newAddress;
        *moved = true;
    }
    return packetBytes(ack, faults);
}

// A ppp fault replaces the whole reply byte for byte, and an empty override means no answer is
// sent.
std::vector<uint8_t> pppReply(const AccessPoint& ap, const ApFaults& faults) {
    if (faults.ppp) return *faults.ppp;
    const PppLink link = pppLink(ap);
    // Each item is five bytes: a zero, the length 3, the 16-bit type with its high byte first, and
    // the value cut to one byte.
    auto item = [](uint16_t type, int value) {
        return std::vector<uint8_t>{0, kPppItemLength, static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type),
                                    static_cast<uint8_t>(value)};
    };
    // The reply is the command byte, the reply op, the state item and then the link-kind item, 2 +
    // 5 + 5 = 12 bytes in all.
    std::vector<uint8_t> reply{MGMT_CMD_PPP_STATUS, MGMT_PPP_REPLY_OP};
    for (const auto& part : {item(MGMT_PPP_STATE_ITEM, link.state), item(MGMT_PPP_LINK_KIND_ITEM, link.kind)}) {
        reply.insert(reply.end(), part.begin(), part.end());
    }
    return reply;
}

// One access point's answer to a datagram that reached it; an empty answer is none.
std::vector<uint8_t> answerOf(World& w, AccessPoint& ap, const ApFaults& faults, const std::vector<uint8_t>& datagram,
                              bool* moved) {
    if (datagram.empty()) return {};
    switch (datagram[0]) {
    case MGMT_CMD_DISCOVERY: {
        // A discovery datagram must be exactly the packet size; any other length gets no answer.
        if (datagram.size() != sizeof(DiscoveryPacket)) return {};
        DiscoveryPacket request;
        std::memcpy(&request, datagram.data(), sizeof request);
        if (request.operation == MGMT_DISCOVER_REQUEST) return discoverReply(ap, faults);
        // Only the access point whose MAC matches takes a SetIpRequest, so over broadcast all the
        // others stay silent.
        if (request.operation == MGMT_SET_IP_REQUEST && std::memcmp(request.mac, ap.mac.data(), 6) == 0) {
            return takeAddress(w, ap, faults, request, moved);
        }
        return {};
    }
    // Modem commands never produce a management answer; what they cause is reported through syslog
    // by the modem code.
    case MGMT_CMD_MODEM_HANGUP:
    case MGMT_CMD_MODEM_CONNECT:
        modemCommand(ap, datagram);
        return {};
    case MGMT_CMD_PPP_STATUS:
        return datagram.size() >= 2 && datagram[1] == kPppRequestOp ? pppReply(ap, faults) : std::vector<uint8_t>{};
    default:
        return {};
    }
}

// The zero point for the t= field of log lines, set during static initialisation.
std::chrono::steady_clock::time_point labStart = std::chrono::steady_clock::now();

}  // namespace

// A function-local static, created on first use; the header requires callers to hold world().lock.
MgmtState& state() {
    static MgmtState s;
    return s;
}

void logLine(const std::string& text) {
    MgmtState& s = state();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - labStart);
    // Each line starts with "seq=", which lets the log command parse the number from offset 4.
    s.log.push_back("seq=" + std::to_string(s.nextSeq++) + " t=" + std::to_string(ms.count()) + " " + text);
    while (s.log.size() > kMaxLogLines) s.log.pop_front();
}

std::string endpointText(const sockaddr_in& endpoint) {
    return dottedOf(endpoint.sin_addr.s_addr) + ":" + std::to_string(ntohs(endpoint.sin_port));
}

std::vector<Outgoing> handleDatagram(World& w, const std::vector<uint8_t>& datagram, const sockaddr_in& source,
                                     in_addr_t destination, bool* moved) {
    const std::string to = dottedOf(destination);
    const bool broadcast = destination == INADDR_BROADCAST || to == ulvo::plat::netSettings().broadcast;
    std::vector<AccessPoint*> reached;
    for (AccessPoint& ap : w.aps) {
        if (broadcast || ap.address == to) reached.push_back(&ap);
    }
    // For unicast, only the first matching access point's id is logged.
    std::string target = broadcast ? "broadcast" : reached.empty() ? "none" : std::to_string(reached.front()->id);
    logLine("from=" + endpointText(source) + " to=" + to + " ap=" + target + " len=" + std::to_string(datagram.size()) +
            " hex=" + hexText(datagram.data(), datagram.size()));

    std::vector<Outgoing> answers;
    for (AccessPoint* ap : reached) {
        // The faults are copied; operator[] adds a default entry for an access point that has no
        // faults set.
        const ApFaults faults = state().faults[ap->id];
        if (faults.silent) continue;
        // The answer leaves from where the access point was before an address change.
        const std::string address = ap->address;
        // answerOf may change ap->address, which is why the address was captured on the line
        // before.
        std::vector<uint8_t> bytes = answerOf(w, *ap, faults, datagram, moved);
        if (!bytes.empty()) answers.push_back(answer(address, faults, std::move(bytes), source));
    }
    return answers;
}

}  // namespace lab::mgmt
