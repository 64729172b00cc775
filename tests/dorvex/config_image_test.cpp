// The image's checksum and the chunk stream every upload travels in.
#include <gtest/gtest.h>

#include <numeric>

#include "src/dorvex/config_image.h"
#include "image_bytes.h"
#include "tests/support/known_answers.h"

using namespace dorvex;
using namespace dorvex_test;

namespace {

// Byte i is (7i + 3) mod 256, so neighbouring bytes differ and a checksum that skips or doubles an
// offset gives another total.
Image patterned() {
    Image image;
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    return image;
}

TEST(ImageChecksum, CountsThePasswordAreaAsZero) {
    Image image = patterned();
    const uint16_t sum = ImageChecksum(image);
    uint32_t expected = 0;
    // The reference sum: bytes 0 to 17333, with the 160 bytes 86 to 245 counted as zero, cut to 16
    // bits.
    for (size_t i = 0; i < 17334; ++i) expected += (i >= 86 && i < 246) ? 0 : image[i];
    EXPECT_EQ(sum, static_cast<uint16_t>(expected));

    // Both ends of the excluded range, 86 and 245, and points between them are changed; the
    // checksum must not move.
    for (size_t slot : {86u, 118u, 150u, 182u, 214u, 245u}) image[slot] ^= 0x5A;
    EXPECT_EQ(ImageChecksum(image), sum);
    // The password bytes themselves are kept.
    EXPECT_EQ(image[150], static_cast<uint8_t>((150 * 7 + 3) ^ 0x5A));
}

TEST(ImageChecksum, RaisingAnyOtherByteRaisesItByOne) {
    // Offsets 85 and 246 sit right beside the excluded range, and 0 and 17333 are the ends of the
    // summed part.
    for (size_t offset : {0u, 85u, 246u, 1228u, 16042u, 17333u}) {
        Image image = patterned();
        image[offset] = 0x10;
        const uint16_t before = ImageChecksum(image);
        image[offset] = 0x11;
        EXPECT_EQ(ImageChecksum(image), static_cast<uint16_t>(before + 1)) << offset;
    }
    // Bytes 17334 and 17335 hold the checksum and are not part of it.
    Image image = patterned();
    const uint16_t before = ImageChecksum(image);
    // Flipping both stored checksum bytes leaves the sum unchanged, so a stored value never feeds
    // back into its own checksum.
    image[17334] ^= 0xFF;
    image[17335] ^= 0xFF;
    EXPECT_EQ(ImageChecksum(image), before);
}

TEST(ImageChecksum, IsStoredLittleEndianAndWrapsModulo65536) {
    Image image = filledImage(0xFF);
    storeImageChecksum(image);
    // (17334 - 160) bytes of 0xFF.
    const uint16_t expected = static_cast<uint16_t>(17174u * 0xFF);
    EXPECT_EQ(at(image, 17334, 2), le16(expected));
    EXPECT_TRUE(imageChecksumValid(image));
    image[17000] ^= 1;
    EXPECT_FALSE(imageChecksumValid(image));
}

TEST(ChunkStream, ImageTakes68ChunksAndTheLastCarries184BytesTheSumAndPadding) {
    Image image = patterned();
    storeImageChecksum(image);
    const std::vector<uint8_t> stream = buildChunkStream(image);
    // The 17336-byte image plus its 2-byte sum is 17338 bytes, padded to 68 chunks of 256 = 17408.
    ASSERT_EQ(stream.size(), 17408u);
    ASSERT_EQ(chunkCount(kImageSize), 68);

    // Unlike ImageChecksum, the transfer sum covers every image byte, the password area and the
    // stored checksum included.
    const uint16_t sum = TransferSum(image);
    EXPECT_EQ(sum, static_cast<uint16_t>(std::accumulate(image.begin(), image.end(), 0u)));

    std::array<uint8_t, 256> chunk{};
    // Chunk 68 starts at 67 × 256 = 17152 and carries the last 184 image bytes, then the sum low
    // byte first, then 70 zeros.
    ASSERT_TRUE(chunkOfStream(image, 68, chunk));
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.begin() + 184, image.begin() + 17152));
    EXPECT_EQ(chunk[184], sum & 0xFF);
    EXPECT_EQ(chunk[185], sum >> 8);
    EXPECT_TRUE(std::all_of(chunk.begin() + 186, chunk.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), stream.begin() + 17152));

    for (int n : {1, 30, 67}) {
        ASSERT_TRUE(chunkOfStream(image, n, chunk));
        EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(), image.begin() + 256 * (n - 1))) << n;
        EXPECT_EQ(chunkDataBytes(kImageSize, n), 256u);
    }
    EXPECT_EQ(chunkDataBytes(kImageSize, 68), 184u);
    // Chunks are numbered from 1; 0 and 69 lie outside the stream and are refused.
    EXPECT_FALSE(chunkOfStream(image, 0, chunk));
    EXPECT_FALSE(chunkOfStream(image, 69, chunk));
    EXPECT_TRUE(streamSumValid(stream, kImageSize));
}

TEST(ChunkStream, DataOfWholeChunksPutsTheSumInAChunkOfItsOwn) {
    // The firmware image: 929 whole chunks, then one chunk of sum and padding.
    std::vector<uint8_t> data(237824, 0xA5);
    // 237824 = 929 × 256, so the 2 sum bytes open a 930th chunk that holds no data.
    EXPECT_EQ(chunkCount(data.size()), 930);
    std::array<uint8_t, 256> chunk{};
    ASSERT_TRUE(chunkOfStream(data, 930, chunk));
    const uint16_t sum = TransferSum(data);
    EXPECT_EQ(chunk[0], sum & 0xFF);
    EXPECT_EQ(chunk[1], sum >> 8);
    EXPECT_TRUE(std::all_of(chunk.begin() + 2, chunk.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(chunkDataBytes(data.size(), 930), 0u);
}

TEST(ChunkStream, TheSumMayStraddleTwoChunks) {
    std::vector<uint8_t> data(255, 1);
    std::array<uint8_t, 256> first{}, second{};
    ASSERT_TRUE(chunkOfStream(data, 1, first));
    ASSERT_TRUE(chunkOfStream(data, 2, second));
    // 255 bytes of 1 sum to 0x00FF: its low byte fills the last place of chunk 1 and its high
    // byte, 0, opens chunk 2.
    EXPECT_EQ(first[255], 255 & 0xFF);
    EXPECT_EQ(second[0], 0);
    std::vector<uint8_t> stream = buildChunkStream(data);
    EXPECT_TRUE(streamSumValid(stream, data.size()));
    // One flipped data byte changes the transfer sum, so the stream no longer matches its trailing
    // sum.
    stream[10] ^= 1;
    EXPECT_FALSE(streamSumValid(stream, data.size()));
}

}  // namespace

// ---- Known answers, worked out apart from this code ----

namespace known = ulvo::test::known;

TEST(ImageKnownAnswers, ChecksumTransferSumAndChunkStreamOfThePatternImage) {
    // The lambdas adapt the library's calls to the vector form the known-answer helper takes; the
    // checksum one views the vector as a fixed-size image span.
    known::expectPatternImageAnswers({
        [](const std::vector<uint8_t>& image) {
            return dorvex::ImageChecksum(std::span<const uint8_t, dorvex::kImageSize>(image.data(), dorvex::kImageSize));
        },
        [](const std::vector<uint8_t>& data) { return dorvex::TransferSum(data); },
        [](const std::vector<uint8_t>& data) { return dorvex::buildChunkStream(data); },
    });
    const std::vector<uint8_t> image = known::patternImage();
    EXPECT_TRUE(dorvex::imageChecksumValid(std::span<const uint8_t, dorvex::kImageSize>(image.data(), dorvex::kImageSize)));
}
