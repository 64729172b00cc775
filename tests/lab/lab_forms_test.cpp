// The lab's own forms of what it checks in the suite's work, against known answers worked
// out apart from both the lab and the libraries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lab/image_sums.h"
#include "lab/key_text.h"
#include "tests/support/known_answers.h"
#include "tests/support/case_names.h"

namespace {

namespace known = ulvo::test::known;
namespace keytext = lab::keytext;
namespace imagesum = lab::imagesum;

class LabScrambler : public ::testing::TestWithParam<known::ScramblerCase> {};

TEST_P(LabScrambler, ScramblesAndReadsBackTheKnownText) {
    const known::ScramblerCase& c = GetParam();
    const std::vector<uint8_t> input = known::fromHex(c.input);
    const std::string text = known::textFromHex(c.text);
    ASSERT_EQ(keytext::fold(c.keyString), c.k);
    EXPECT_EQ(keytext::scramble(input, c.k), text);
    EXPECT_EQ(keytext::descramble(text, c.k, 76), input);
}

INSTANTIATE_TEST_SUITE_P(KnownAnswers, LabScrambler, ::testing::ValuesIn(known::kScramblerCases),
                         ulvo::test::CaseNamed());

TEST(LabScrambler, TheCardTakesTheKeyOfAnEnabledRecordOnly) {
    EXPECT_EQ(keytext::cardKey(known::textFromHex(known::kScramblerCases[0].text)), "");
    EXPECT_EQ(keytext::cardKey(known::textFromHex(known::kScramblerCases[1].text)), "abcde");
    EXPECT_EQ(keytext::cardKey(known::textFromHex(known::kScramblerCases[2].text)), "0x0102030405");
}

// A card set up at the lab's start is pushed the key record the library would push.
TEST(LabScrambler, AKeyIsPushedAsTheKnownRecordText) {
    EXPECT_EQ(keytext::encryptionText(""), known::textFromHex(known::kScramblerCases[0].text));
    EXPECT_EQ(keytext::encryptionText("abcde"), known::textFromHex(known::kScramblerCases[1].text));
    EXPECT_EQ(keytext::encryptionText("\x01\x02\x03\x04\x05"), known::textFromHex(known::kScramblerCases[2].text));
    // As many bytes as a slot holds.
    EXPECT_EQ(keytext::cardKey(keytext::encryptionText("NOPQRSTUVWXYZ[\\")), "NOPQRSTUVWXYZ[");
}

TEST(LabImageSums, ChecksumTransferSumAndChunkStreamOfThePatternImage) {
    known::expectPatternImageAnswers({
        [](const std::vector<uint8_t>& image) { return imagesum::checksum(image); },
        [](const std::vector<uint8_t>& data) { return imagesum::transferSum(data); },
        [](const std::vector<uint8_t>& data) { return imagesum::chunkStream(data); },
    });
    std::vector<uint8_t> image = known::patternImage();
    EXPECT_TRUE(imagesum::checksumHolds(image));
    EXPECT_TRUE(imagesum::streamSumHolds(imagesum::chunkStream(image), image.size()));
    image[1000] += 1;
    EXPECT_FALSE(imagesum::checksumHolds(image));
}

}  // namespace
