/*
 * Serves the machine's IP Helper calls from two key=value files in the machine folder:
 * adapters.conf, read afresh on each call, and leases.conf, which maps an interface index to one
 * address entry. getAdaptersInfo joins the two through adapterInfo: a DHCP adapter takes its
 * address from its lease, a fixed adapter from its own list. Release and renew first build a
 * request line from the adapter's index and MAC and send it over the Unix socket in the machine
 * folder. They then record or drop the lease through storeLease, which reads, changes and rewrites
 * the whole lease file while holding leaseMutex.
 */
#include "platform/iphelper.h"

#include "platform/blocking.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/machine.h"
#include "platform/text_file.h"
#include "platform/winerror.h"

namespace ulvo::plat::iphlp {
namespace {

constexpr const char* kAdapterFile = "adapters.conf";
constexpr const char* kLeaseFile = "leases.conf";
constexpr const char* kAdapterPrefix = "adapter";
constexpr const char* kLeasePrefix = "lease.";
constexpr int kPrivateFileMode = 0600;
// A DHCP server that does not answer within this time counts as absent.
constexpr int kDhcpTimeoutSeconds = 5;
constexpr size_t kMaxReplyLine = 256;

// Readers in this process see either the old or the new lease file; the lock only keeps
// two threads of one process from losing each other's lease change.
std::mutex leaseMutex;

// Accepts only a whole decimal text that fits uint32_t: "", "12x", "-1" and "4294967296" all fail,
// because from_chars must stop exactly at the end and report no error.
bool parseNumber(const std::string& text, uint32_t* value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parseFlag(const std::string& text, bool* flag) {
    if (text != "0" && text != "1") return false;
    *flag = text == "1";
    return true;
}

// inet_pton for AF_INET takes only four dotted decimal parts, so "10.0.0" or a host name fails.
bool validDotted(const std::string& text) {
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

// "ADDRESS/MASK" entries separated by blanks.
bool parseAddressList(const std::string& text, std::vector<AddressEntry>* entries) {
    // A blank or empty text gives true with no entries. Entries are appended, so a second
    // addresses= line for one adapter adds to the list instead of replacing it.
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        const size_t slash = item.find('/');
        if (slash == std::string::npos) return false;
        AddressEntry entry{item.substr(0, slash), item.substr(slash + 1)};
        if (!validDotted(entry.address) || !validDotted(entry.mask)) return false;
        entries->push_back(std::move(entry));
    }
    return true;
}

// An unknown field name fails the whole file. A long description is cut to kMaxDescription (131)
// bytes rather than rejected. A repeated field overwrites the earlier one, except addresses, which
// append.
bool parseAdapterField(AdapterConfig* adapter, const std::string& field, const std::string& value) {
    if (field == "description") {
        adapter->description = value.substr(0, kMaxDescription);
        return true;
    }
    if (field == "index") return parseNumber(value, &adapter->index);
    if (field == "mac") return parseMac(value, &adapter->mac);
    if (field == "dhcp") return parseFlag(value, &adapter->dhcp);
    if (field == "interface") return parseFlag(value, &adapter->inInterfaceTable);
    if (field == "addresses") return parseAddressList(value, &adapter->addresses);
    return false;
}

std::map<uint32_t, AddressEntry> readLeases() {
    std::map<uint32_t, AddressEntry> leases;
    const size_t prefixLength = std::strlen(kLeasePrefix);
    for (const auto& [key, value] : detail::readKeyValues(machineFolderHandle(), kLeaseFile)) {
        uint32_t index = 0;
        std::vector<AddressEntry> entries;
        // Unlike adapters.conf, a stray line here is skipped rather than failing the read. A key
        // like "lease.3" leaves "3" after the 6-byte prefix, giving index 3. A later line for the
        // same index overwrites an earlier one.
        if (key.compare(0, prefixLength, kLeasePrefix) != 0 ||
            !parseNumber(key.substr(prefixLength), &index) || !parseAddressList(value, &entries) ||
            entries.size() != 1) {
            continue;  // a line we did not write is no lease
        }
        leases[index] = entries.front();
    }
    return leases;
}

bool writeLeases(const std::map<uint32_t, AddressEntry>& leases) {
    std::string content = "# DHCP leases of the machine's adapters, by interface index.\n";
    // The map iterates in key order, so leases are written by ascending interface index.
    for (const auto& [index, lease] : leases) {
        content += kLeasePrefix + std::to_string(index) + "=" + lease.address + "/" + lease.mask + "\n";
    }
    return detail::replaceFile(machineFolderHandle(), kLeaseFile, content, kPrivateFileMode);
}

AdapterInfo adapterInfo(const AdapterConfig& config, const std::map<uint32_t, AddressEntry>& leases) {
    AdapterInfo info;
    info.description = config.description;
    info.index = config.index;
    info.mac = config.mac;
    info.dhcpEnabled = config.dhcp;
    if (config.dhcp) {
        if (auto it = leases.find(config.index); it != leases.end()) info.addresses.push_back(it->second);
    } else {
        info.addresses = config.addresses;
    }
    if (info.addresses.empty()) info.addresses.push_back({kNoAddress, kNoAddress});
    return info;
}

// Copies what fits; the Win32 convention of a too-small buffer.
template <typename T>
long fillEntries(const std::vector<T>& all, T* entries, uint32_t* count, long tooSmall) {
    // With room for 3 and 2 entries, 2 are copied and *count becomes 2. With room for 1, nothing
    // is copied, *count becomes 2 and tooSmall is returned. A null entries pointer returns
    // tooSmall even when all is empty.
    if (entries == nullptr || *count < all.size()) {
        *count = static_cast<uint32_t>(all.size());
        return tooSmall;
    }
    std::copy(all.begin(), all.end(), entries);
    *count = static_cast<uint32_t>(all.size());
    return kErrorSuccess;
}

// The request line of a DHCP adapter's client ("renew 3 00:5a:3c:11:22:33").
long dhcpRequest(const char* verb, uint32_t index, std::string* request) {
    // A malformed adapters.conf gives kErrorInvalidData. The first adapter with the index decides:
    // a fixed-address adapter breaks out to kErrorInvalidParameter, just as an unknown index does.
    std::vector<AdapterConfig> adapters;
    if (!readAdapterConfig(&adapters)) return kErrorInvalidData;
    for (const AdapterConfig& adapter : adapters) {
        if (adapter.index != index) continue;
        if (!adapter.dhcp) break;
        *request = std::string(verb) + " " + std::to_string(index) + " " + macText(adapter.mac);
        return kErrorSuccess;
    }
    return kErrorInvalidParameter;
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// One request line to the lab's DHCP server; false when no server is reachable or it
// does not answer in time.
bool askDhcpServer(const std::string& request, std::string* reply) {
    BlockingCall mark("DHCP server request");
    const std::string path = (machineFolder() / kDhcpSocketName).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path and its NUL. A longer path cannot be addressed, so it counts as
    // no server.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    Descriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0) return false;
    // The timeouts bound the send and each one-byte recv, so a silent server makes recv fail and
    // the call return false.
    timeval timeout{kDhcpTimeoutSeconds, 0};
    ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    const std::string line = request + "\n";
    // MSG_NOSIGNAL turns a server that has already closed into an EPIPE failure instead of a
    // SIGPIPE. A short send also counts as failure.
    if (::send(socket.fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        return false;
    }
    reply->clear();
    char c = 0;
    // Reading one byte at a time consumes nothing past the newline, and the newline is not kept. A
    // connection closed before the newline fails, as do 256 bytes without one.
    while (reply->size() < kMaxReplyLine) {
        const ssize_t n = ::recv(socket.fd, &c, 1, 0);
        if (n <= 0) return false;
        if (c == '\n') return true;
        reply->push_back(c);
    }
    return false;
}

}  // namespace

std::string macText(const MacAddress& mac) {
    // Six pairs and five colons make 17 characters, plus the NUL, which fills text[18]. The hex
    // digits come out in lower case.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                  mac[4], mac[5]);
    return text;
}

bool parseMac(const std::string& text, MacAddress* mac) {
    MacAddress parsed{};
    size_t pos = 0;
    // Takes six two-digit hex pairs split by ':' or '-', and the two may mix: "00-5A-3c:11:22:33"
    // parses in either case. A one-digit pair such as "0:…" fails the end check.
    for (size_t i = 0; i < parsed.size(); ++i) {
        if (i > 0) {
            if (pos >= text.size() || (text[pos] != ':' && text[pos] != '-')) return false;
            ++pos;
        }
        unsigned byte = 0;
        // Bounding the end at pos+2 stops a longer run of hex digits from being read as one
        // number.
        auto [end, ec] = std::from_chars(text.data() + pos, text.data() + std::min(pos + 2, text.size()),
                                         byte, 16);
        if (ec != std::errc() || end != text.data() + pos + 2) return false;
        parsed[i] = static_cast<uint8_t>(byte);
        pos += 2;
    }
    if (pos != text.size()) return false;
    *mac = parsed;
    return true;
}

// Any bad line fails the whole read. adapters was cleared first, so failure leaves it empty.
bool readAdapterConfig(std::vector<AdapterConfig>* adapters) {
    adapters->clear();
    std::map<uint32_t, AdapterConfig> numbered;
    const size_t prefixLength = std::strlen(kAdapterPrefix);
    for (const auto& [key, value] : detail::readKeyValues(machineFolderHandle(), kAdapterFile)) {
        const size_t dot = key.find('.');
        uint32_t number = 0;
        // For "adapter12.mac" the dot is at 9, so key.substr(7, 2) gives "12". Number 0 is
        // rejected. The std::map orders groups by number, so gaps such as adapter1 and adapter5
        // close up into a list of two.
        if (key.compare(0, prefixLength, kAdapterPrefix) != 0 || dot == std::string::npos ||
            !parseNumber(key.substr(prefixLength, dot - prefixLength), &number) || number == 0 ||
            !parseAdapterField(&numbered[number], key.substr(dot + 1), value)) {
            return false;
        }
    }
    for (auto& [number, adapter] : numbered) adapters->push_back(std::move(adapter));
    return true;
}

bool writeAdapterConfig(const std::vector<AdapterConfig>& adapters) {
    std::ostringstream out;
    out << "# The network adapters of the machine, in the order IP Helper lists them.\n";
    for (size_t i = 0; i < adapters.size(); ++i) {
        const AdapterConfig& a = adapters[i];
        // Groups are renumbered from 1 in vector order. interface=0 is written only when the
        // adapter is off the table, since a missing key reads as true. An empty address list
        // writes no addresses line.
        const std::string key = kAdapterPrefix + std::to_string(i + 1) + ".";
        out << key << "description=" << a.description << "\n"
            << key << "index=" << a.index << "\n"
            << key << "mac=" << macText(a.mac) << "\n"
            << key << "dhcp=" << (a.dhcp ? 1 : 0) << "\n";
        if (!a.inInterfaceTable) out << key << "interface=0\n";
        if (!a.addresses.empty()) {
            out << key << "addresses=";
            for (size_t k = 0; k < a.addresses.size(); ++k) {
                out << (k > 0 ? " " : "") << a.addresses[k].address << "/" << a.addresses[k].mask;
            }
            out << "\n";
        }
    }
    return detail::replaceFile(machineFolderHandle(), kAdapterFile, out.str(), kPrivateFileMode);
}

long getAdaptersInfo(AdapterInfo* entries, uint32_t* count) {
    // count is checked before any file is read. An empty config gives kErrorNoData even when
    // entries is null.
    if (count == nullptr) return kErrorInvalidParameter;
    std::vector<AdapterConfig> config;
    if (!readAdapterConfig(&config)) return kErrorInvalidData;
    if (config.empty()) return kErrorNoData;
    const std::map<uint32_t, AddressEntry> leases = readLeases();
    std::vector<AdapterInfo> all;
    for (const AdapterConfig& adapter : config) all.push_back(adapterInfo(adapter, leases));
    return fillEntries(all, entries, count, kErrorBufferOverflow);
}

long getInterfaceInfo(InterfaceEntry* entries, uint32_t* count) {
    if (count == nullptr) return kErrorInvalidParameter;
    std::vector<AdapterConfig> config;
    if (!readAdapterConfig(&config)) return kErrorInvalidData;
    std::vector<InterfaceEntry> all;
    for (const AdapterConfig& adapter : config) {
        // Unlike getAdaptersInfo, an empty table is no error here. Only adapters marked
        // inInterfaceTable are listed, by their index.
        if (adapter.inInterfaceTable) all.push_back({adapter.index});
    }
    return fillEntries(all, entries, count, kErrorInsufficientBuffer);
}

long ipReleaseAddress(uint32_t interfaceIndex) {
    std::string request;
    if (const long error = dhcpRequest("release", interfaceIndex, &request)) return error;
    std::string reply;
    // The client gives its address up whether or not the server hears the release.
    askDhcpServer(request, &reply);
    return storeLease(interfaceIndex, std::nullopt) ? kErrorSuccess : kErrorGenFailure;
}

long ipRenewAddress(uint32_t interfaceIndex) {
    std::string request;
    if (const long error = dhcpRequest("renew", interfaceIndex, &request)) return error;
    std::string reply;
    if (!askDhcpServer(request, &reply)) return kErrorGenFailure;
    std::istringstream in(reply);
    std::string word;
    AddressEntry lease;
    // A reply of "none" fails the word check and gives kErrorGenFailure. Words after the mask are
    // ignored.
    if (!(in >> word >> lease.address >> lease.mask) || word != "lease" || !validDotted(lease.address) ||
        !validDotted(lease.mask)) {
        return kErrorGenFailure;
    }
    return storeLease(interfaceIndex, lease) ? kErrorSuccess : kErrorGenFailure;
}

std::optional<AddressEntry> leaseOf(uint32_t interfaceIndex) {
    // Takes the same lock as storeLease, so a reader in this process does not see the file between
    // a read and a rewrite of that same process.
    std::lock_guard lock(leaseMutex);
    const auto leases = readLeases();
    if (auto it = leases.find(interfaceIndex); it != leases.end()) return it->second;
    return std::nullopt;
}

// This is a read-modify-write of the whole file. An invalid lease returns false before anything is
// written. Dropping an index that holds no lease still rewrites the file.
bool storeLease(uint32_t interfaceIndex, const std::optional<AddressEntry>& lease) {
    std::lock_guard lock(leaseMutex);
    auto leases = readLeases();
    if (lease) {
        if (!validDotted(lease->address) || !validDotted(lease->mask)) return false;
        leases[interfaceIndex] = *lease;
    } else {
        leases.erase(interfaceIndex);
    }
    return writeLeases(leases);
}

}  // namespace ulvo::plat::iphlp
