// IP Helper of the emulated machine: its network adapters in order, their addresses, the
// interface table, and DHCP release and renew by interface index.
//
// The adapters are configured in adapters.conf of the machine folder (the lab writes a
// default one; tests write their own), one group of key=value lines per adapter, numbered
// from 1 in the order IP Helper lists them:
//
//   adapter1.description=Tavo TVRA-K290 Wireless PC Card
//   adapter1.index=3
//   adapter1.mac=00:5a:3c:11:22:33
//   adapter1.dhcp=1
//   adapter1.addresses=192.0.2.7/255.255.255.0 192.0.2.8/255.255.255.0
//   adapter1.interface=0
//
// `addresses` are the fixed entries of an adapter without DHCP; an adapter with DHCP has
// the address of its lease instead (leases.conf of the machine folder). `interface=0`
// leaves the adapter out of the interface table, as an adapter whose IP is unbound is.
//
// Release and renew speak to the lab's DHCP server through the Unix stream socket
// dhcp.sock of the machine folder, one request line and one reply line per connection:
//   "renew INDEX MAC"    -> "lease ADDRESS MASK" | "none" (no server gave a lease)
//   "release INDEX MAC"  -> "ok"
// The lease that a renew brings is kept in leases.conf; a release drops it whether or not
// the server heard it, as a DHCP client does.
#pragma once

#include "platform/plat_api.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ulvo::plat::iphlp {

using MacAddress = std::array<uint8_t, 6>;

// One entry of an adapter's address list, as dotted texts of at most 15 characters.
struct AddressEntry {
    std::string address;
    std::string mask;
};

struct AdapterInfo {
    std::string description;  // at most kMaxDescription characters
    uint32_t index = 0;
    MacAddress mac{};
    bool dhcpEnabled = false;
    // Never empty: an adapter without an address lists the one entry 0.0.0.0 / 0.0.0.0,
    // as IP Helper does.
    std::vector<AddressEntry> addresses;
};

// One entry of the interface table.
struct InterfaceEntry {
    uint32_t index = 0;
};

constexpr size_t kMaxDescription = 131;
constexpr const char* kNoAddress = "0.0.0.0";

// Both calls fill entries[0 .. *count) in order. *count is the room on entry. When entries
// is null or the room is too small, the result is the Win32 "buffer too small" error and
// *count the number of entries needed. Results are Win32 error numbers (winerror.h):
// getAdaptersInfo gives kErrorBufferOverflow for too little room and kErrorNoData when the
// machine has no adapter; getInterfaceInfo gives kErrorInsufficientBuffer for too little
// room. A malformed adapters.conf gives kErrorInvalidData.
ULVO_PLAT_API long getAdaptersInfo(AdapterInfo* entries, uint32_t* count);
ULVO_PLAT_API long getInterfaceInfo(InterfaceEntry* entries, uint32_t* count);

// kErrorSuccess; kErrorInvalidParameter for an index that is no DHCP adapter's;
// kErrorGenFailure when a renew found no DHCP server that gives a lease.
ULVO_PLAT_API long ipReleaseAddress(uint32_t interfaceIndex);
ULVO_PLAT_API long ipRenewAddress(uint32_t interfaceIndex);

// The configured adapters, for the lab and for tests. readAdapterConfig gives false (and
// no adapters) for a malformed file; a missing file is an empty machine.
struct AdapterConfig {
    std::string description;
    uint32_t index = 0;
    MacAddress mac{};
    bool dhcp = false;
    bool inInterfaceTable = true;
    std::vector<AddressEntry> addresses;  // fixed entries, for an adapter without DHCP
};
ULVO_PLAT_API bool readAdapterConfig(std::vector<AdapterConfig>* adapters);
ULVO_PLAT_API bool writeAdapterConfig(const std::vector<AdapterConfig>& adapters);

// The lease a DHCP adapter holds; the lab stores the lease of the card's adapter when the
// machine starts with the card associated.
ULVO_PLAT_API std::optional<AddressEntry> leaseOf(uint32_t interfaceIndex);
ULVO_PLAT_API bool storeLease(uint32_t interfaceIndex, const std::optional<AddressEntry>& lease);

// The DHCP request and reply lines, shared by this layer and the lab's server.
constexpr const char* kDhcpSocketName = "dhcp.sock";
ULVO_PLAT_API std::string macText(const MacAddress& mac);
ULVO_PLAT_API bool parseMac(const std::string& text, MacAddress* mac);

}  // namespace ulvo::plat::iphlp
