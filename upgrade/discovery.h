// The upgrade utility's own management datagrams: its discovery (four passes, every
// 116-byte answer kept once), the scan for an access point in its reset mode and the
// reset mode's address assignment. Every wait is measured by the machine's clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/pellin/pellin.h"
#include "src/common/mgmt_datagrams.h"

namespace fennick {

inline constexpr int kDiscoveryPasses = 4;
inline constexpr int kAddressPasses = 5;
inline constexpr std::chrono::milliseconds kPassWait{1000};
inline constexpr char kResetModeMark[] = "BaseBoot";

// Two answers are the same when command, operation, flags, system name, version text,
// address and MAC are (texts as NUL-terminated texts within their fields).
bool sameAnswer(const DiscoveryPacket& a, const DiscoveryPacket& b);

// Every distinct answer, in the order received; nothing on a socket failure.
std::optional<std::vector<DiscoveryPacket>> discover();

struct ResetModeScan {
    int count = 0;                  // answers in the reset mode (the scan stops at the second)
    DiscoveryPacket first{};        // the first of them
};
ResetModeScan scanForResetMode(const std::vector<DiscoveryPacket>& answers);

// The SetIpRequest to the access point of mac: the default community, the new address.
DiscoveryPacket addressRequest(const uint8_t (&mac)[6], uint32_t addressNetworkOrder, const std::string& community);
// Sends it in five passes; false on a socket failure. The answers are not examined.
bool assignAddress(const DiscoveryPacket& request);

// A dotted address the access point can take: four numbers of 0 to 255, not the any-address
// and not the broadcast address. Gives it in network order.
std::optional<uint32_t> tentativeAddress(const std::string& text);

}  // namespace fennick
