// The two blocking calls on the management port: the address change of an access point
// found by the last ping or search, and the PPP status query.
#include <arpa/inet.h>

#include <cstring>

#include "src/pellin/mgmt_socket.h"
#include "src/pellin/operation.h"
#include "src/pellin/pellin.h"
#include "src/common/mgmt_datagrams.h"
#include "platform/winerror.h"

namespace pellin {
namespace {

constexpr int kSetIpAttempts = 4;
constexpr std::chrono::milliseconds kPppWait{200};
constexpr size_t kPppItemHeader = 4;  // length and type
constexpr size_t kPppMinimumItem = kPppItemHeader + 1;

// The table entry of the last ping or search whose name contains the lower-cased key.
const DiscoveryPacket* foundEntry(char* key) {
    OperationState& s = state();
    lowerCase(key, std::strlen(key));
    for (int32_t i = 0; i < s.count && i < kMaxEntries; ++i) {
        DiscoveryPacket& entry = s.table[i];
        lowerCase(entry.systemName, MGMT_TEXT_FIELD);
        if (nameContains(entry.systemName, key)) return &entry;
    }
    return nullptr;
}

DiscoveryPacket setIpRequest(const DiscoveryPacket& entry, uint32_t newAddress, const char* community) {
    DiscoveryPacket request{};
    request.command = MGMT_CMD_DISCOVERY;
    request.operation = MGMT_SET_IP_REQUEST;
    std::strncpy(request.community, community, MGMT_TEXT_FIELD - 1);
    std::memcpy(request.mac, entry.mac, sizeof request.mac);
    request.address = newAddress;
    return request;
}

// A SetIpAck for the access point with the request's MAC address.
bool isSetIpAck(const DiscoveryPacket& reply, const Arrival& arrival, uint16_t port, const DiscoveryPacket& request) {
    return arrival.length == sizeof reply && arrival.sourcePort == port && reply.command == MGMT_CMD_DISCOVERY &&
           reply.operation == MGMT_SET_IP_ACK && (ntohs(reply.flags) & MGMT_FLAG_ADDRESS_SETTABLE) != 0 &&
           std::memcmp(reply.mac, request.mac, sizeof reply.mac) == 0;
}

// Up to four requests, each followed by a pass of waits for the acknowledgement. 0 when
// acknowledged; else the Winsock error, or -1 with *error 0 when none came.
int32_t changeAddress(const DiscoveryPacket& request, int32_t* error) {
    MgmtSocket socket;
    if (socket.error() != 0) {
        *error = socket.error();
        return -1;
    }
    if (int failure = socket.allowBroadcast()) {
        *error = failure;
        return -1;
    }
    const uint32_t broadcast = broadcastAddress();
    const uint16_t port = managementPort();
    DiscoveryPacket reply{};
    for (int attempt = 0; attempt < kSetIpAttempts; ++attempt) {
        if (int failure = socket.sendTo(&request, sizeof request, broadcast, port)) {
            *error = failure;
            return -1;
        }
        const PassEnd end = runPass(
            socket, &reply, sizeof reply,
            [&](const Arrival& arrival) { return isSetIpAck(reply, arrival, port, request); }, Pass::kWait);
        if (end.error != 0) {
            *error = end.error;
            return -1;
        }
        if (end.finished) return 0;
    }
    return -1;
}

uint16_t bigEndian16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

// kind x 65536 + state from the items of a PppStatusReply.
int32_t pppResult(const uint8_t* reply, size_t length) {
    int32_t pppState = 0;
    int32_t kind = 0;
    for (size_t item = 2; item < length && length - item >= kPppMinimumItem;) {
        const uint16_t itemLength = bigEndian16(reply + item);
        const uint16_t type = bigEndian16(reply + item + 2);
        const uint8_t value = reply[item + kPppItemHeader];
        if (type == MGMT_PPP_STATE_ITEM) pppState = value;
        if (type == MGMT_PPP_LINK_KIND_ITEM) kind = value;
        item += static_cast<size_t>(itemLength) + 2;
    }
    return kind * 65536 + pppState;
}

int32_t pppStatus(const char* apAddress) {
    uint32_t address = 0;
    if (!parseDotted(apAddress, &address)) return -1;
    MgmtSocket socket;
    if (socket.error() != 0) return -1;
    const uint16_t port = managementPort();
    const uint8_t request[] = MGMT_PPP_REQUEST_BYTES;
    if (socket.sendTo(request, sizeof request, address, port) != 0) return -1;
    uint8_t reply[MGMT_PPP_REPLY_ROOM];
    const Arrival arrival = socket.await(kPppWait, reply, sizeof reply);
    if (arrival.timedOut || arrival.error != 0 || arrival.length <= 2 || arrival.sourcePort != port ||
        reply[0] != MGMT_CMD_PPP_STATUS || reply[1] != MGMT_PPP_REPLY_OP) {
        return -1;
    }
    return pppResult(reply, arrival.length);
}

}  // namespace
}  // namespace pellin

using namespace pellin;

PELLIN_API int32_t ChangeAccessPointIP(char* key, char* newAddress, char* community, int32_t* error) {
    return guarded(-1, [&] {
        if (error == nullptr) return -1;
        *error = 0;
        if (key == nullptr || newAddress == nullptr || community == nullptr) {
            *error = ulvo::plat::kWsaEfault;
            return -1;
        }
        // The table belongs to a running ping or search until it ends.
        if (state().running.load(std::memory_order_acquire) != 0) {
            *error = ulvo::plat::kWsaEinprogress;
            return -1;
        }
        const DiscoveryPacket* entry = foundEntry(key);
        if (entry == nullptr) return -1;
        uint32_t address = 0;
        if (!parseDotted(newAddress, &address)) {
            *error = ulvo::plat::kWsaEinval;
            return -1;
        }
        return changeAddress(setIpRequest(*entry, address, community), error);
    });
}

PELLIN_API int32_t GetPPPStat(char* apAddress) {
    return guarded(-1, [&] { return pppStatus(apAddress); });
}
