/*
 * Streams an image to the access point as numbered chunk SETs, then sets the length and the
 * commit. It stops at the first timeout or refusal and reports which step failed, so the caller
 * can tell a lost answer from a refused one.
 */
#include "upgrade/firmware_write.h"

#include <algorithm>
#include <array>

#include "src/common/ap_oids.h"
#include "src/dorvex/config_image.h"

namespace fennick {

WriteEnd writeFirmware(SnmpLink& link, std::span<const uint8_t> firmware, const std::function<void()>& chunkWritten) {
    using Outcome = SnmpReply::Outcome;
    // The sum is computed once over the whole image and travels after its last byte, low byte
    // first.
    const uint16_t sum = dorvex::TransferSum(firmware);
    const int chunks = dorvex::chunkCount(firmware.size());
    for (int n = 1; n <= chunks; ++n) {
        // The image fills the first chunks exactly; the last carries the sum and zeros.
        std::array<uint8_t, dorvex::kChunkSize> partial{};
        // Chunks are numbered from 1, so chunk n starts at kChunkSize × (n − 1) of the stream.
        const size_t start = dorvex::kChunkSize * static_cast<size_t>(n - 1);
        const size_t data = dorvex::chunkDataBytes(firmware.size(), n);
        std::span<const uint8_t> chunk;
        if (data == dorvex::kChunkSize) {
            chunk = firmware.subspan(start, data);
        } else {
            // partial starts zeroed. Only the sum bytes whose stream position falls inside this
            // chunk are written, so a sum split across a boundary lands partly in a final chunk
            // that holds no image bytes.
            std::copy_n(firmware.begin() + static_cast<std::ptrdiff_t>(start), data, partial.begin());
            const uint8_t sumBytes[2] = {static_cast<uint8_t>(sum & 0xFF), static_cast<uint8_t>(sum >> 8)};
            for (size_t k = 0; k < dorvex::kTransferSumSize; ++k) {
                const size_t at = firmware.size() + k;
                if (at >= start && at < start + dorvex::kChunkSize) partial[at - start] = sumBytes[k];
            }
            chunk = partial;
        }
        const SnmpReply reply = link.setOctets(apoid::indexed(apoid::kApWriteChunk, n), chunk);
        if (reply.outcome == Outcome::kTimedOut) return WriteEnd::kChunkTimedOut;
        // A chunk the access point refused is an upgrade that did not take.
        if (!reply.done()) return WriteEnd::kChunkRefused;
        // Runs only after an accepted chunk, so the progress it drives counts chunks the access
        // point took.
        if (chunkWritten) chunkWritten();
    }
    const long length = static_cast<long>(firmware.size());
    const SnmpReply lengthReply = link.setInteger(apoid::kApImageLength, length);
    if (lengthReply.outcome == Outcome::kTimedOut) return WriteEnd::kLengthTimedOut;
    if (!lengthReply.done()) return WriteEnd::kLengthRefused;
    // The commit carries the image length again as its value.
    const SnmpReply commit = link.setInteger(apoid::kApTransferCommit, length);
    if (commit.outcome == Outcome::kTimedOut) return WriteEnd::kCommitTimedOut;
    if (!commit.done()) return WriteEnd::kCommitRefused;
    return WriteEnd::kDone;
}

}  // namespace fennick
