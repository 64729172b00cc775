/*
 * Checks the configuration image's checksum and header, cuts uploads into SNMP chunks, and reads
 * and writes fields in byte buffers. An upload travels as its data, then its TransferSum, then
 * zero padding. buildChunkStream builds the whole stream, chunkOfStream builds any one chunk from
 * the data alone, and streamSumValid checks a received stream. Words are little-endian and
 * addresses big-endian.
 */
#include "src/dorvex/config_image.h"

#include <algorithm>

namespace dorvex {

uint16_t ImageChecksum(std::span<const uint8_t, kImageSize> image) {
    uint32_t sum = 0;
    for (size_t i = 0; i < img::kChecksum; ++i) {
        // Skipping bytes 86..245 means that a password edit alone leaves the sum unchanged.
        if (i >= img::kPasswordArea && i < img::kPasswordArea + img::kPasswordAreaSize) continue;
        sum += image[i];
    }
    // The 32-bit sum cannot overflow, since at most 17334 × 255 = 4,420,170; only its low 16 bits
    // are kept.
    return static_cast<uint16_t>(sum);
}

void storeImageChecksum(std::span<uint8_t, kImageSize> image) {
    // The checksum word lies outside the summed range, so writing it leaves the sum unchanged;
    // call this after every other edit.
    putWord(image, img::kChecksum, ImageChecksum(image));
}

bool imageChecksumValid(std::span<const uint8_t, kImageSize> image) {
    return getWord(image, img::kChecksum) == ImageChecksum(image);
}

void putHeaderSignature(std::span<uint8_t, kImageSize> image) {
    std::copy(std::begin(img::kSignature), std::end(img::kSignature), image.begin());
    // Copying sizeof - 1 bytes leaves out the trailing NUL. The texts fill bytes 6..25 and 30..73,
    // ending before the option words at 74.
    std::copy_n(img::kMakerText1, sizeof img::kMakerText1 - 1, image.begin() + img::kMakerText1At);
    std::copy_n(img::kMakerText2, sizeof img::kMakerText2 - 1, image.begin() + img::kMakerText2At);
}

bool headerSignatureValid(std::span<const uint8_t, kImageSize> image) {
    return std::equal(std::begin(img::kSignature), std::end(img::kSignature), image.begin()) &&
           std::equal(img::kMakerText1, img::kMakerText1 + sizeof img::kMakerText1 - 1,
                      image.begin() + img::kMakerText1At) &&
           std::equal(img::kMakerText2, img::kMakerText2 + sizeof img::kMakerText2 - 1,
                      image.begin() + img::kMakerText2At);
}

uint16_t TransferSum(std::span<const uint8_t> data) {
    uint32_t sum = 0;
    for (uint8_t b : data) sum += b;
    return static_cast<uint16_t>(sum);
}

std::vector<uint8_t> buildChunkStream(std::span<const uint8_t> data) {
    // Zero-filling makes the padding zeros. For example, 17336 image bytes give a 17408-byte
    // stream, with the sum at 17336..17337 followed by 70 zero bytes.
    std::vector<uint8_t> stream(streamSize(data.size()), 0);
    std::copy(data.begin(), data.end(), stream.begin());
    putWord(stream, data.size(), TransferSum(data));
    return stream;
}

bool chunkOfStream(std::span<const uint8_t> data, int n, std::span<uint8_t, kChunkSize> out) {
    if (n < 1 || n > chunkCount(data.size())) return false;
    std::fill(out.begin(), out.end(), 0);
    const size_t start = kChunkSize * static_cast<size_t>(n - 1);
    const size_t dataBytes = chunkDataBytes(data.size(), n);
    // The min keeps the start inside the data for a chunk past the data, which copies 0 bytes. For
    // the image, chunk 68 starts at 17152 and copies 184 bytes.
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(std::min(start, data.size())), dataBytes, out.begin());
    // The sum's two bytes follow the data and may straddle two chunks.
    const uint16_t sum = TransferSum(data);
    const uint8_t sumBytes[2] = {static_cast<uint8_t>(sum & 0xFF), static_cast<uint8_t>(sum >> 8)};
    for (size_t k = 0; k < kTransferSumSize; ++k) {
        const size_t at = data.size() + k;
        // With 255 data bytes, the low sum byte lands in chunk 1 at out[255] and the high byte in
        // chunk 2 at out[0].
        if (at >= start && at < start + kChunkSize) out[at - start] = sumBytes[k];
    }
    return true;
}

bool streamSumValid(std::span<const uint8_t> stream, size_t dataBytes) {
    // A short stream is rejected before getWord would read past its end. Bytes after the sum are
    // not checked.
    if (stream.size() < dataBytes + kTransferSumSize) return false;
    return getWord(stream, dataBytes) == TransferSum(stream.first(dataBytes));
}

uint16_t getWord(std::span<const uint8_t> image, size_t offset) {
    // The low byte comes first, so bytes 0x34, 0x12 give 0x1234. offset + 1 must lie inside the
    // span.
    return static_cast<uint16_t>(image[offset] | (image[offset + 1] << 8));
}

void putWord(std::span<uint8_t> image, size_t offset, uint16_t value) {
    image[offset] = static_cast<uint8_t>(value & 0xFF);
    image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

bool getBit(std::span<const uint8_t> image, size_t wordOffset, int bit) {
    return (getWord(image, wordOffset) >> bit) & 1u;
}

void putBit(std::span<uint8_t> image, size_t wordOffset, int bit, bool on) {
    uint16_t w = getWord(image, wordOffset);
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    w = on ? static_cast<uint16_t>(w | mask) : static_cast<uint16_t>(w & ~mask);
    putWord(image, wordOffset, w);
}

uint32_t getAddress(std::span<const uint8_t> image, size_t offset) {
    // The first octet becomes the high byte, so 192, 168, 1, 1 give 0xC0A80101.
    return getU32BigEndian(image, offset);
}

void putAddress(std::span<uint8_t> image, size_t offset, uint32_t hostOrder) {
    putU32BigEndian(image, offset, hostOrder);
}

uint32_t getU32BigEndian(std::span<const uint8_t> image, size_t offset) {
    return (uint32_t{image[offset]} << 24) | (uint32_t{image[offset + 1]} << 16) |
           (uint32_t{image[offset + 2]} << 8) | uint32_t{image[offset + 3]};
}

void putU32BigEndian(std::span<uint8_t> image, size_t offset, uint32_t value) {
    image[offset] = static_cast<uint8_t>(value >> 24);
    image[offset + 1] = static_cast<uint8_t>(value >> 16);
    image[offset + 2] = static_cast<uint8_t>(value >> 8);
    image[offset + 3] = static_cast<uint8_t>(value);
}

}  // namespace dorvex
