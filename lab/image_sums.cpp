/*
 * Computes the configuration image's checksum and the transfer sums declared in image_sums.h; both
 * are byte sums truncated to 16 bits and stored low byte first. The checksum stops before its own
 * two bytes, so storeChecksum does not change the sum it writes, and checksumHolds recomputes and
 * compares.
 */
#include "lab/image_sums.h"

namespace lab::imagesum {

uint16_t checksum(std::span<const uint8_t> image) {
    unsigned sum = 0;
    // The kChecksumAt bound also stops a short image; a shorter span is summed only as far as it
    // goes.
    for (size_t i = 0; i < kChecksumAt && i < image.size(); ++i) {
        if (i < kPasswordsFrom || i >= kPasswordsTo) sum += image[i];
    }
    return static_cast<uint16_t>(sum);
}

void storeChecksum(std::span<uint8_t> image) {
    const uint16_t sum = checksum(image);
    // The span must hold at least kChecksumAt + 2 bytes.
    image[kChecksumAt] = static_cast<uint8_t>(sum);
    image[kChecksumAt + 1] = static_cast<uint8_t>(sum >> 8);
}

bool checksumHolds(std::span<const uint8_t> image) {
    return image.size() == kImageBytes && (image[kChecksumAt] | image[kChecksumAt + 1] << 8) == checksum(image);
}

uint16_t transferSum(std::span<const uint8_t> data) {
    unsigned sum = 0;
    for (uint8_t b : data) sum += b;
    return static_cast<uint16_t>(sum);
}

std::vector<uint8_t> chunkStream(std::span<const uint8_t> data) {
    std::vector<uint8_t> stream(data.begin(), data.end());
    const uint16_t sum = transferSum(data);
    stream.push_back(static_cast<uint8_t>(sum));
    stream.push_back(static_cast<uint8_t>(sum >> 8));
    while (stream.size() % kChunkBytes != 0) stream.push_back(0);
    return stream;
}

bool streamSumHolds(std::span<const uint8_t> stream, size_t dataBytes) {
    if (stream.size() < dataBytes + 2) return false;
    const uint16_t sum = transferSum(stream.first(dataBytes));
    return stream[dataBytes] == static_cast<uint8_t>(sum) && stream[dataBytes + 1] == static_cast<uint8_t>(sum >> 8);
}

}  // namespace lab::imagesum
