// The UDP socket of one management exchange, with the Windows Sockets conventions the
// callers rely on: every failure is a Winsock error number, and a datagram longer than the
// room offered fails the receive with 10040 (Linux would cut it silently). Closed when it
// goes, on every path. Internal to the library.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace pellin {

// What one wait brought.
struct Arrival {
    bool timedOut = false;    // the wait passed without a datagram
    int error = 0;            // the Winsock error of a failed wait or receive
    size_t length = 0;        // the datagram's true length
    uint32_t source = 0;      // network order
    uint16_t sourcePort = 0;  // host order
};

class MgmtSocket {
public:
    MgmtSocket();  // a UDP socket; error() tells whether it was made
    ~MgmtSocket();
    MgmtSocket(const MgmtSocket&) = delete;
    MgmtSocket& operator=(const MgmtSocket&) = delete;

    int error() const { return createError_; }

    // Each gives 0 or the Winsock error.
    int allowBroadcast();
    int bindTo(uint32_t address);  // network order, any port
    int sendTo(const void* data, size_t length, uint32_t address, uint16_t port);

    // Waits up to timeout for one datagram and receives it into buffer (room bytes).
    Arrival await(std::chrono::milliseconds timeout, void* buffer, size_t room);

private:
    int fd_ = -1;
    int createError_ = 0;
};

// One pass of an exchange: it ends when a one-second wait brings nothing. Steady
// unrelated traffic would keep such a pass alive without end, so a pass also ends once its
// limit has gone by since it started: kPassLimit for a discovery, whose answers may come
// late in a pass, one wait for an address change, whose four attempts make the call's
// four seconds.
class Pass {
public:
    static constexpr std::chrono::milliseconds kWait{1000};
    static constexpr std::chrono::milliseconds kPassLimit{2000};

    explicit Pass(std::chrono::milliseconds limit = kPassLimit)
        : start_(std::chrono::steady_clock::now()), limit_(limit) {}
    // The next wait: one second, or what is left of the pass. Zero: the pass is over.
    std::chrono::milliseconds nextWait() const;

private:
    std::chrono::steady_clock::time_point start_;
    std::chrono::milliseconds limit_;
};

// How one pass ended: at its end, finished by the caller's test, or with a Winsock error.
struct PassEnd {
    bool finished = false;
    int error = 0;
};

// Sends nothing; waits for the datagrams of one pass into buffer and hands each to take,
// which returns true to finish the exchange.
template <typename Take>
PassEnd runPass(MgmtSocket& socket, void* buffer, size_t room, Take take,
                std::chrono::milliseconds limit = Pass::kPassLimit) {
    Pass pass(limit);
    for (;;) {
        const std::chrono::milliseconds wait = pass.nextWait();
        if (wait.count() == 0) return {};
        const Arrival arrival = socket.await(wait, buffer, room);
        if (arrival.timedOut) return {};
        if (arrival.error != 0) return {false, arrival.error};
        if (take(arrival)) return {true, 0};
    }
}

// The dotted text of a network-order address into a 16-byte buffer.
void dottedAddress(uint32_t address, char* out);
// The network-order address of a dotted text; false when it is not one.
bool parseDotted(const char* text, uint32_t* address);

// The management port and the broadcast address of the settings.
uint16_t managementPort();
uint32_t broadcastAddress();

}  // namespace pellin
