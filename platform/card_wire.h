// Framing of one device I/O control on a device socket, shared by the device layer and the
// lab's card driver. One connection is one open handle; each I/O control is one request
// and one reply, little-endian.
#pragma once

#include <cstdint>

namespace ulvo::wire {

constexpr uint32_t kIoctlMagic = 0x4C43564Fu;  // request
constexpr uint32_t kReplyMagic = 0x5243564Fu;  // reply
constexpr uint32_t kMaxIoctlIn = 64;
constexpr uint32_t kMaxIoctlOut = 16384;

// Followed by inSize bytes of input, then outSize bytes: the output buffer as the caller
// holds it (the driver reads its request from it).
struct IoctlRequest {
    uint32_t magic;
    uint32_t code;
    uint32_t inSize;
    uint32_t outSize;
};

// Followed by outSize bytes: the output buffer as the driver left it.
struct IoctlReply {
    uint32_t magic;
    uint32_t success;   // 1 when the I/O control succeeded
    uint32_t returned;  // bytes the driver reports as returned
    uint32_t outSize;
};

static_assert(sizeof(IoctlRequest) == 16 && sizeof(IoctlReply) == 16);

}  // namespace ulvo::wire
