// The access point's side of the configuration image's sums: the checksum it keeps in
// every image and checks on a commit, the transfer sum behind the data of every upload,
// and the chunk stream it serves. Written apart from the configuration library's image
// code, so that a fault in either shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lab::imagesum {

inline constexpr size_t kImageBytes = 17336;
inline constexpr size_t kChecksumAt = 17334;
inline constexpr size_t kPasswordsFrom = 86, kPasswordsTo = 246;  // counted as zero
inline constexpr size_t kChunkBytes = 256;

// The 16-bit sum of bytes 0 .. 17333 without the password area.
uint16_t checksum(std::span<const uint8_t> image);
void storeChecksum(std::span<uint8_t> image);
bool checksumHolds(std::span<const uint8_t> image);

// The 16-bit sum of every byte of data.
uint16_t transferSum(std::span<const uint8_t> data);

// data, its transfer sum low byte first, zeros to a whole number of chunks.
std::vector<uint8_t> chunkStream(std::span<const uint8_t> data);
// Whether the dataBytes at the head of stream are followed by their transfer sum.
bool streamSumHolds(std::span<const uint8_t> stream, size_t dataBytes);

}  // namespace lab::imagesum
