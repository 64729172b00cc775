/*
 * Broadcasts management datagrams to find devices and to give one an address, using a UDP socket
 * aimed at the configured broadcast address and management port. discover sends its request once
 * per pass and gathers full-sized answers until each pass's wait runs out, dropping duplicates.
 * scanForResetMode picks the answers whose version text carries the reset mark. addressRequest
 * builds the packet that assignAddress broadcasts.
 */
#include "src/common/mgmt_datagrams.h"
#include "upgrade/discovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/clock.h"
#include "platform/settings.h"

namespace fennick {
namespace {

// The text ends at its first NUL, or spans the whole array when it has none.
std::string_view field(const char (&text)[MGMT_TEXT_FIELD]) { return {text, strnlen(text, sizeof text)}; }

// A broadcast UDP socket to the management port of the settings; closed on every path.
class BroadcastSocket {
public:
    BroadcastSocket() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // A socket that cannot broadcast is closed, so ok() reports false.
        if (fd_ >= 0 && ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) close();
        const ulvo::plat::NetSettings settings = ulvo::plat::netSettings();
        to_.sin_family = AF_INET;
        to_.sin_port = htons(settings.mgmtPort);
        // A broadcast setting that is not an IPv4 address falls back to 255.255.255.255.
        if (inet_pton(AF_INET, settings.broadcast.c_str(), &to_.sin_addr) != 1) to_.sin_addr.s_addr = INADDR_BROADCAST;
    }
    ~BroadcastSocket() { close(); }
    BroadcastSocket(const BroadcastSocket&) = delete;
    BroadcastSocket& operator=(const BroadcastSocket&) = delete;

    bool ok() const { return fd_ >= 0; }

    bool send(const DiscoveryPacket& packet) {
        ssize_t sent;
        do {
            // The whole packet goes out as one datagram, resent only when a signal interrupted the
            // call.
            sent = ::sendto(fd_, &packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
        } while (sent < 0 && errno == EINTR);
        return sent == static_cast<ssize_t>(sizeof packet);
    }

    // One datagram within the wait: its length; 0 when the wait passed; -1 on a failure.
    // Longer datagrams are cut to the room and reported with their true length.
    ssize_t receive(void* room, size_t size) {
        const int ready = waiter_.wait({fd_}, kPassWait);
        if (ready == ulvo::plat::ClockWaiter::kTimedOut) return 0;
        // An interrupted wait starts over with the full wait time; any other failure gives -1.
        if (ready != 0) return errno == EINTR ? receive(room, size) : -1;
        ssize_t length;
        do {
            // MSG_TRUNC makes recv return the datagram's real length, so an oversized datagram is
            // not taken for a packet of exactly the expected size.
            length = ::recv(fd_, room, size, MSG_TRUNC);
        } while (length < 0 && errno == EINTR);
        return length < 0 ? -1 : length;
    }

private:
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
    sockaddr_in to_{};
    ulvo::plat::ClockWaiter waiter_;
};

}  // namespace

bool sameAnswer(const DiscoveryPacket& a, const DiscoveryPacket& b) {
    // The community field is not compared, so answers differing only there count as one.
    return a.command == b.command && a.operation == b.operation && a.flags == b.flags &&
           field(a.systemName) == field(b.systemName) && field(a.versionText) == field(b.versionText) &&
           a.address == b.address && std::memcmp(a.mac, b.mac, sizeof a.mac) == 0;
}

std::optional<std::vector<DiscoveryPacket>> discover() {
    BroadcastSocket socket;
    if (!socket.ok()) return std::nullopt;
    DiscoveryPacket request{};
    request.command = MGMT_CMD_DISCOVERY;
    request.operation = MGMT_DISCOVER_REQUEST;
    std::vector<DiscoveryPacket> answers;
    for (int pass = 0; pass < kDiscoveryPasses; ++pass) {
        if (!socket.send(request)) return std::nullopt;
        for (;;) {
            DiscoveryPacket answer{};
            const ssize_t length = socket.receive(&answer, sizeof answer);
            if (length < 0) return std::nullopt;
            if (length == 0) break;
            // A datagram shorter or longer than a packet is skipped, and the pass keeps waiting.
            if (length != static_cast<ssize_t>(sizeof answer)) continue;  // not an answer
            bool known = false;
            // Duplicates are dropped across passes, so a device answering every pass is listed
            // once.
            for (const DiscoveryPacket& a : answers) known = known || sameAnswer(a, answer);
            if (!known) answers.push_back(answer);
        }
    }
    return answers;
}

ResetModeScan scanForResetMode(const std::vector<DiscoveryPacket>& answers) {
    ResetModeScan scan;
    for (const DiscoveryPacket& answer : answers) {
        if (field(answer.versionText).find(kResetModeMark) == std::string_view::npos) continue;
        // count stops at 2, enough to tell none, one and several apart; first holds the first
        // marked answer.
        if (++scan.count == 1) scan.first = answer;
        if (scan.count == 2) break;
    }
    return scan;
}

DiscoveryPacket addressRequest(const uint8_t (&mac)[6], uint32_t addressNetworkOrder, const std::string& community) {
    DiscoveryPacket request{};
    request.command = MGMT_CMD_DISCOVERY;
    request.operation = MGMT_SET_IP_REQUEST;
    // The community is copied without a terminator: a longer one is cut to the field, and the
    // zeroed packet pads a shorter one.
    std::memcpy(request.community, community.data(), std::min(community.size(), sizeof request.community));
    std::memcpy(request.mac, mac, sizeof request.mac);
    request.address = addressNetworkOrder;
    return request;
}

bool assignAddress(const DiscoveryPacket& request) {
    BroadcastSocket socket;
    if (!socket.ok()) return false;
    for (int pass = 0; pass < kAddressPasses; ++pass) {
        if (!socket.send(request)) return false;
        for (;;) {
            DiscoveryPacket answer{};
            const ssize_t length = socket.receive(&answer, sizeof answer);
            if (length < 0) return false;
            // Any full-sized datagram ends the pass's wait, whatever it holds; after all passes
            // the result is true whether or not one came.
            if (length == 0 || length == static_cast<ssize_t>(sizeof answer)) break;
        }
    }
    return true;
}

std::optional<uint32_t> tentativeAddress(const std::string& text) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return std::nullopt;
    if (parsed.s_addr == INADDR_ANY || parsed.s_addr == INADDR_BROADCAST) return std::nullopt;
    return parsed.s_addr;
}

}  // namespace fennick
