// Known answers worked out from the written rules by a separate hand, not by this code:
// the scrambled text of fixed key records and byte strings, and an image with its sums and
// chunk stream. The library's and the lab's forms are both checked against them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ulvo::test::known {

inline std::vector<uint8_t> fromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}
inline std::string textFromHex(const std::string& hex) {
    const std::vector<uint8_t> bytes = fromHex(hex);
    return std::string(bytes.begin(), bytes.end());
}

// Access points as they leave the factory, by their label: the MAC address, the station
// ID (the last three bytes as six lower-case hex digits), which is also the network name,
// and the key, the ID's last five characters. The keys differ from one another in every
// position.
struct FactoryLabel {
    const char* mac;
    const char* id;
    const char* key;
};

inline const FactoryLabel kFactoryLabels[] = {
    {"00:5a:3c:3a:0b:07", "3a0b07", "a0b07"},
    {"00:5a:3c:12:c4:f9", "12c4f9", "2c4f9"},
    {"02:1b:9d:ff:3e:58", "ff3e58", "f3e58"},
};

struct ScramblerCase {
    const char* name;
    const char* keyString;
    uint8_t k;           // the folded key string
    const char* input;   // hex
    const char* text;    // the scrambled text, as the hex of its characters
};

inline const ScramblerCase kScramblerCases[] = {
    {"key record, no key", "3C19E0B4D2F8", 238,
     "77685748000000002100b0fc00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
     "4c3e444d5445315963353d3d635a462b645555626545616526262a282656362b2746422e28364e3129265a34295726372a47323a2b373e3d2c274a402c5756432d4762462e382e492f283a4c2f58464f3048525231385e5532292a583259365b3349425e3436"},
    {"key record, key bytes 'abcde'", "3C19E0B4D2F8", 238,
     "77685748000001002100b0fc05006162636465000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
     "4c3e444d5445315963453d3d635a462b656554434d5f5c413f362a282656362b2746422e28364e3129265a34295726372a47323a2b373e3d2c274a402c5756432d4762462e382e492f283a4c2f58464f3048525231385e5532292a583259365b3349425e3436"},
    {"key record, key bytes 01 02 03 04 05", "3C19E0B4D2F8", 238,
     "77685748000001002100b0fc05000102030405000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
     "4c3e444d5445315963453d3d635a462b6565556365655d6127362a282656362b2746422e28364e3129265a34295726372a47323a2b373e3d2c274a402c5756432d4762462e382e492f283a4c2f58464f3048525231385e5532292a583259365b3349425e3436"},
    {"key record, key bytes 'abcde', key string ABCDEF012345", "ABCDEF012345", 164,
     "77685748000001002100b0fc05006162636465000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
     "5a625d576160484f5060543351375f3953412d395a4345375a61445e5441506155315c64556229275652352a5742412d58324d3058625933595265365a4331395b333d3c5b63493f5c5355425d4361455e342d485e64394b5f54454e6044515161345d546156"},
    {"bytes 00 (1 byte)", "3C19E0B4D2F8", 238,
     "00",
     "6146"},
    {"bytes ff ff ff (3 bytes)", "3C19E0B4D2F8", 238,
     "ffffff",
     "2a372635"},
    {"bytes 00 01 02 03 (4 bytes)", "3C19E0B4D2F8", 238,
     "00010203",
     "615461586246"},
    {"bytes 00 to 4b (76 bytes, byte i = i)", "3C19E0B4D2F8", 238,
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f404142434445464748494a4b",
     "615461586255415c625531646555315863554158625461542a472e3c2b472e382d475e382a473e3c2a472e5431492e5833493e5832495e6432492e5c33492e5831485e382a473e3c2a472e442d472e382b473e382a4c5f54424d2f5c434d2f58454d5f584246"},
};

// The image: byte i = (7 i + 3) mod 256, then its checksum stored little-endian at 17334.
inline std::vector<uint8_t> patternImage() {
    std::vector<uint8_t> image(17336);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>((7 * i + 3) % 256);
    image[17334] = 0x13;
    image[17335] = 0x69;
    return image;
}
inline constexpr uint16_t kPatternChecksum = 26899;         // also with 86..245 all 0x5A
inline constexpr uint16_t kPatternChecksumByte1000Up = 26900;
inline constexpr uint16_t kPatternTransferSum = 47487;      // of the 17,336 sealed bytes
inline constexpr size_t kPatternStreamBytes = 17408;        // 68 chunks
// Chunk 68, bytes 180 to 189: the last four image bytes, the sum low byte first, zeros.
inline constexpr std::array<uint8_t, 10> kPatternChunk68At180 = {0xef, 0xf6, 0x13, 0x69, 0x7f, 0xb9, 0, 0, 0, 0};

// One form of the image's sums (the library's or the lab's) against the pattern image.
struct ImageSums {
    std::function<uint16_t(const std::vector<uint8_t>& image)> checksum;
    std::function<uint16_t(const std::vector<uint8_t>& data)> transferSum;
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& data)> chunkStream;
};
inline void expectPatternImageAnswers(const ImageSums& form) {
    std::vector<uint8_t> image = patternImage();
    EXPECT_EQ(form.checksum(image), kPatternChecksum);
    EXPECT_EQ(form.transferSum(image), kPatternTransferSum);
    const std::vector<uint8_t> stream = form.chunkStream(image);
    ASSERT_EQ(stream.size(), kPatternStreamBytes);
    EXPECT_TRUE(std::equal(kPatternChunk68At180.begin(), kPatternChunk68At180.end(), stream.begin() + 67 * 256 + 180));
    std::fill(image.begin() + 86, image.begin() + 246, uint8_t{0x5A});
    EXPECT_EQ(form.checksum(image), kPatternChecksum) << "passwords count as zero";
    image[1000] += 1;
    EXPECT_EQ(form.checksum(image), kPatternChecksumByte1000Up);
}

}  // namespace ulvo::test::known
