/*
 * Implements the management socket on POSIX sockets, turning each errno into a Winsock error
 * number. The constructor keeps its own failure for error(); allowBroadcast, bindTo and sendTo
 * each return 0 or an error. await polls until a deadline, then receives one datagram and flags
 * one longer than the room offered. The address helpers and the port and broadcast lookups read
 * the network settings.
 */
#include "src/pellin/mgmt_socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/settings.h"
#include "platform/winerror.h"
#include "platform/blocking.h"

namespace pellin {
namespace {

int lastError() { return ulvo::plat::winsockError(errno); }

// The address is taken in network order as given; only the host-order port is converted.
sockaddr_in endpoint(uint32_t address, uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    return to;
}

}  // namespace

MgmtSocket::MgmtSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) createError_ = lastError();
}

MgmtSocket::~MgmtSocket() {
    if (fd_ >= 0) ::close(fd_);
}

int MgmtSocket::allowBroadcast() {
    const int on = 1;
    return ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 ? 0 : lastError();
}

int MgmtSocket::bindTo(uint32_t address) {
    // Port 0 lets the system choose the local port, so only the source address is fixed.
    const sockaddr_in local = endpoint(address, 0);
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 ? 0 : lastError();
}

int MgmtSocket::sendTo(const void* data, size_t length, uint32_t address, uint16_t port) {
    const sockaddr_in to = endpoint(address, port);
    ssize_t sent;
    do {
        sent = ::sendto(fd_, data, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) return lastError();
    // A send that took fewer bytes than asked is reported as the message-size error.
    return static_cast<size_t>(sent) == length ? 0 : ulvo::plat::kWsaEmsgsize;
}

Arrival MgmtSocket::await(std::chrono::milliseconds timeout, void* buffer, size_t room) {
    Arrival arrival;
    if (timeout.count() > 0) ulvo::plat::BlockingCall mark("management port wait");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The wait left is recomputed on each turn, so a poll interrupted by a signal does not
        // restart the full timeout. A negative value becomes 0, which makes poll return at once.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched{fd_, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            arrival.error = lastError();
            return arrival;
        }
        if (ready == 0) {
            arrival.timedOut = true;
            return arrival;
        }
        break;
    }
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t length;
    do {
        // MSG_TRUNC gives the datagram's true length, which tells an oversize one.
        length = ::recvfrom(fd_, buffer, room, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
    } while (length < 0 && errno == EINTR);
    if (length < 0) {
        arrival.error = lastError();
        return arrival;
    }
    arrival.length = static_cast<size_t>(length);
    arrival.source = from.sin_addr.s_addr;
    arrival.sourcePort = ntohs(from.sin_port);
    // The buffer holds only room bytes here. length still carries the datagram's true size.
    if (arrival.length > room) arrival.error = ulvo::plat::kWsaEmsgsize;
    return arrival;
}

std::chrono::milliseconds Pass::nextWait() const {
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start_);
    // With a limit of 2000 ms: 1300 used gives 700; 200 used gives 1800, cut to 1000; 2500 used
    // gives 0, which ends the pass.
    return std::clamp(limit_ - used, std::chrono::milliseconds(0), kWait);
}

void dottedAddress(uint32_t address, char* out) {
    in_addr in{};
    in.s_addr = address;
    // On failure out becomes an empty string rather than being left unset.
    if (inet_ntop(AF_INET, &in, out, INET_ADDRSTRLEN) == nullptr) out[0] = '\0';
}

bool parseDotted(const char* text, uint32_t* address) {
    in_addr parsed{};
    if (text == nullptr || inet_pton(AF_INET, text, &parsed) != 1) return false;
    *address = parsed.s_addr;
    return true;
}

uint16_t managementPort() { return ulvo::plat::netSettings().mgmtPort; }

uint32_t broadcastAddress() {
    uint32_t address = INADDR_BROADCAST;
    // A setting that does not parse leaves the address as 255.255.255.255.
    parseDotted(ulvo::plat::netSettings().broadcast.c_str(), &address);
    return address;
}

}  // namespace pellin
