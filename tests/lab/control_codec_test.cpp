// The control command line: any text survives the trip as one token.
#include <gtest/gtest.h>

#include <stdexcept>

#include "lab/control.h"

namespace {

// The tokens include an empty one, runs of spaces, a backslash, control bytes and an embedded NUL
// (hence the explicit length 8), so each of them must come back unchanged after encoding and
// decoding.
TEST(ControlCodec, TokensSurviveEncoding) {
    const std::vector<std::string> args = {
        "world", "set", "card.desiredSsid", "with two  spaces", "", "back\\slash", "line\nfeed",
        std::string("nul\0byte", 8), "tab\there", "\x7f\x01", "plain"};
    EXPECT_EQ(lab::decodeCommand(lab::encodeCommand(args)), args);
}

TEST(ControlCodec, SpellsTheDocumentedEscapes) {
    // The \e escape alone stands for an empty token.
    EXPECT_EQ(lab::decodeCommand("a\\sb \\e c\\\\d \\x41\\n"),
              (std::vector<std::string>{"a b", "", "c\\d", "A\n"}));
    // Leading, trailing and repeated spaces only separate tokens and never make empty ones.
    EXPECT_EQ(lab::decodeCommand("  card   show "), (std::vector<std::string>{"card", "show"}));
}

TEST(ControlCodec, RefusesBadEscapes) {
    // These cover a trailing backslash, an unknown escape letter, and \x without two hex digits;
    // each must throw rather than be read loosely.
    for (const char* line : {"a\\", "a\\q", "a\\x4", "a\\xzz"}) {
        EXPECT_THROW(lab::decodeCommand(line), std::runtime_error) << line;
    }
}

}  // namespace
