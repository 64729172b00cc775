// The firmware write: 930 chunks of the image's stream (its bytes, then its TransferSum and
// zeros), the image length and the commit, one SET each, in that order.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "upgrade/snmp_link.h"

namespace fennick {

enum class WriteEnd {
    kDone,
    kChunkTimedOut,
    kChunkRefused,  // not completed, or answered with an error status
    kLengthTimedOut,
    kLengthRefused,
    kCommitTimedOut,
    kCommitRefused,
};

// firmware: kFirmwareSize bytes. chunkWritten runs after each chunk the access point took.
WriteEnd writeFirmware(SnmpLink& link, std::span<const uint8_t> firmware, const std::function<void()>& chunkWritten);

}  // namespace fennick
