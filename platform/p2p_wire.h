// Framing between a client of the peer-to-peer component (platform/p2p.cpp) and the lab's
// stand-in. A frame is a field count and the fields, each a length and its bytes, all
// little-endian 32-bit. Numbers travel as decimal text.
//
// A client holds two connections to p2p.sock: its calls ("hello" first, then one frame per
// operation: the operation's number and its arguments; the answer is the result and the
// out values), and its message stream ("events" with the session and its token), on which
// the component sends window, message name, wparam, lparam.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace ulvo::wire::p2p {

using Frame = std::vector<std::string>;

constexpr uint32_t kMaxFields = 16;
constexpr uint32_t kMaxField = 1 << 16;
constexpr char kSocketName[] = "p2p.sock";
constexpr char kHello[] = "hello";
constexpr char kEvents[] = "events";

inline void appendWord(std::string* out, uint32_t word) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
}

inline bool sendFrame(int fd, const Frame& frame) {
    std::string bytes;
    appendWord(&bytes, static_cast<uint32_t>(frame.size()));
    for (const std::string& field : frame) {
        appendWord(&bytes, static_cast<uint32_t>(field.size()));
        bytes += field;
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly size bytes, each piece within timeoutMs (-1: no limit).
inline bool readBytes(int fd, char* data, size_t size, int timeoutMs) {
    while (size > 0) {
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

inline bool readWord(int fd, uint32_t* word, int timeoutMs) {
    unsigned char b[4];
    if (!readBytes(fd, reinterpret_cast<char*>(b), 4, timeoutMs)) return false;
    *word = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// False at the end of the stream, on a time-out or on a frame out of bounds.
inline bool receiveFrame(int fd, Frame* frame, int timeoutMs = -1) {
    frame->clear();
    uint32_t count = 0;
    if (!readWord(fd, &count, timeoutMs) || count > kMaxFields) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        if (!readWord(fd, &size, timeoutMs) || size > kMaxField) return false;
        std::string field(size, '\0');
        if (size > 0 && !readBytes(fd, field.data(), size, timeoutMs)) return false;
        frame->push_back(std::move(field));
    }
    return true;
}

}  // namespace ulvo::wire::p2p
