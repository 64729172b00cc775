// Discovery on the management port: the ping and search workers that broadcast the
// DiscoverRequest from the card's address and collect the replies, and the status calls
// that pick the access point whose announced name contains a station ID.
#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "src/kavrel/kavrel.h"
#include "src/pellin/mgmt_socket.h"
#include "src/pellin/operation.h"
#include "src/pellin/pellin.h"
#include "src/common/mgmt_datagrams.h"
#include "platform/winerror.h"
#include "src/common/fixed_text.h"

namespace pellin {
namespace {

using ulvo::plat::kWsaEfault;
using ulvo::plat::kWsaEtimedout;

constexpr int kPasses = 3;
constexpr size_t kVersionRoom = 32;  // the caller's version buffer

// The card's address, or the any-address when it has none.
uint32_t cardAddress() {
    char text[16] = {};
    uint32_t address = INADDR_ANY;
    if (LocalIPAddress(text) == 0 && !parseDotted(text, &address)) address = INADDR_ANY;
    return address;
}

// A valid DiscoverReply: exactly one packet long, from the management port, command 1,
// operation 1.
bool isDiscoverReply(const DiscoveryPacket& reply, const Arrival& arrival, uint16_t port) {
    return arrival.length == sizeof reply && arrival.sourcePort == port &&
           reply.command == MGMT_CMD_DISCOVERY && reply.operation == MGMT_DISCOVER_REPLY;
}

bool nameInTable(const OperationState& s, const DiscoveryPacket& reply) {
    for (int32_t i = 0; i < s.count && i < kMaxEntries; ++i) {
        if (std::memcmp(s.table[i].systemName, reply.systemName, MGMT_TEXT_FIELD) == 0) return true;
    }
    return false;
}

// Three passes of one DiscoverRequest each from a broadcast socket bound to the card's
// address; take gets every valid reply with its source address and returns true to end
// the discovery at once. 0, or the Winsock error that ended it.
template <typename Take>
int discover(Take take) {
    MgmtSocket socket;
    if (socket.error() != 0) return socket.error();
    if (int error = socket.allowBroadcast()) return error;
    if (int error = socket.bindTo(cardAddress())) return error;
    state().count = 0;

    DiscoveryPacket request{};
    request.command = MGMT_CMD_DISCOVERY;
    request.operation = MGMT_DISCOVER_REQUEST;
    const uint32_t broadcast = broadcastAddress();
    const uint16_t port = managementPort();
    DiscoveryPacket reply{};
    for (int pass = 0; pass < kPasses; ++pass) {
        if (int error = socket.sendTo(&request, sizeof request, broadcast, port)) return error;
        const PassEnd end = runPass(socket, &reply, sizeof reply, [&](const Arrival& arrival) {
            return isDiscoverReply(reply, arrival, port) && take(reply, arrival.source);
        });
        if (end.error != 0 || end.finished) return end.error;
    }
    return 0;
}

// Keeps every access point that answers, one entry per name, and ends at the 64th.
void pingWorker() {
    OperationState& s = state();
    s.mismatch.store(0);
    finish(discover([&s](const DiscoveryPacket& reply, uint32_t source) {
        if (nameInTable(s, reply)) return false;
        s.table[s.count] = reply;
        s.sources[s.count] = source;
        ++s.count;
        return s.count == kMaxEntries;
    }));
}

// Ends at the first access point whose name contains the key; a reply that does not
// match is overwritten by the next.
void searchWorker(char* key) {
    OperationState& s = state();
    s.mismatch.store(0);
    finish(discover([&s, key](const DiscoveryPacket& reply, uint32_t source) {
        DiscoveryPacket& entry = s.table[0];
        entry = reply;
        lowerCase(key, std::strlen(key));
        lowerCase(entry.systemName, MGMT_TEXT_FIELD);
        if (!nameContains(entry.systemName, key)) return false;
        s.sources[0] = source;
        s.count = 1;
        return true;
    }));
}

// The mismatch test of a found entry: an access point that answered from another
// address than the one it announces.
void noteSource(OperationState& s, int32_t index) {
    if (s.sources[index] == s.table[index].address) return;
    s.mismatchIndex.store(index);
    s.mismatch.store(1);
}

int32_t pingStatus(char* key, char* addressOut, char* versionOut, int32_t* error) {
    if (error == nullptr) return PELLIN_STATUS_FAILED;
    if (key == nullptr || addressOut == nullptr) {
        *error = kWsaEfault;
        return PELLIN_STATUS_FAILED;
    }
    OperationState& s = state();
    if (s.running.load(std::memory_order_acquire) != 0) {
        *error = 1;
        return PELLIN_STATUS_RUNNING;
    }
    if (s.error != 0) {
        *error = s.error;
        return PELLIN_STATUS_FAILED;
    }
    lowerCase(key, std::strlen(key));
    for (int32_t i = 0; i < s.count && i < kMaxEntries; ++i) {
        DiscoveryPacket& entry = s.table[i];
        lowerCase(entry.systemName, MGMT_TEXT_FIELD);
        if (!nameContains(entry.systemName, key)) continue;
        noteSource(s, i);
        dottedAddress(entry.address, addressOut);
        if (versionOut != nullptr) {
            ulvo::putFieldText(versionOut, kVersionRoom, ulvo::fieldText(entry.versionText, MGMT_TEXT_FIELD));
        }
        *error = 0;
        return (ntohs(entry.flags) & MGMT_FLAG_ADDRESS_SETTABLE) != 0 ? PELLIN_STATUS_FOUND_SETTABLE
                                                                        : PELLIN_STATUS_DONE;
    }
    *error = kWsaEtimedout;
    return PELLIN_STATUS_FAILED;
}

}  // namespace
}  // namespace pellin

using namespace pellin;

PELLIN_API int32_t PingAccessPointThread(int32_t* error) {
    return guarded(-1, [&] {
        if (error == nullptr) return -1;
        return started(startOperation([] {}, pingWorker), error);
    });
}

PELLIN_API int32_t PingAccessPointStatus(char* key, char* addressOut, int32_t* error) {
    return guarded(PELLIN_STATUS_FAILED, [&] { return pingStatus(key, addressOut, nullptr, error); });
}

PELLIN_API int32_t PingAccessPointStatusWithVersion(char* key, char* addressOut, char* versionOut,
                                                    int32_t* error) {
    return guarded(PELLIN_STATUS_FAILED, [&] {
        if (versionOut == nullptr) {
            if (error != nullptr) *error = ulvo::plat::kWsaEfault;
            return PELLIN_STATUS_FAILED;
        }
        return pingStatus(key, addressOut, versionOut, error);
    });
}

PELLIN_API int32_t SearchAccessPointThread(char* key, int32_t* error) {
    return guarded(-1, [&] {
        if (error == nullptr) return -1;
        if (key == nullptr) return started(ulvo::plat::kWsaEfault, error);
        return started(startOperation([] { state().count = 0; }, [key] { searchWorker(key); }), error);
    });
}

PELLIN_API int32_t SearchAccessPointStatus(char* addressOut, int32_t* error) {
    return guarded(PELLIN_STATUS_FAILED, [&] {
        if (error == nullptr) return PELLIN_STATUS_FAILED;
        if (addressOut == nullptr) {
            *error = ulvo::plat::kWsaEfault;
            return PELLIN_STATUS_FAILED;
        }
        OperationState& s = state();
        if (s.running.load(std::memory_order_acquire) != 0) {
            *error = 1;
            return PELLIN_STATUS_RUNNING;
        }
        if (s.error != 0 || s.count == 0) {
            *error = s.error != 0 ? s.error : ulvo::plat::kWsaEtimedout;
            return PELLIN_STATUS_FAILED;
        }
        noteSource(s, 0);
        dottedAddress(s.table[0].address, addressOut);
        *error = 0;
        return PELLIN_STATUS_DONE;
    });
}

PELLIN_API int32_t GetWanIpAddress(char* addressOut) {
    return guarded(-1, [&] {
        OperationState& s = state();
        if (addressOut == nullptr || s.running.load(std::memory_order_acquire) != 0 || s.mismatch.load() == 0) {
            return -1;
        }
        const int32_t index = std::clamp(s.mismatchIndex.load(), 0, kMaxEntries - 1);
        dottedAddress(s.sources[index], addressOut);
        return 0;
    });
}
