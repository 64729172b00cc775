// The one reader of key=value lines (the machine folder's settings, the lab's world and the
// world another lab shows): which lines count, and what each form keeps of their spaces.
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using ulvo::plat::KeyValueSpaces;

struct Line {
    size_t number;
    std::string key;
    std::optional<std::string> value;
    bool operator==(const Line&) const = default;
};

std::vector<Line> lines(std::string_view text, KeyValueSpaces spaces) {
    std::vector<Line> out;
    for (const ulvo::plat::KeyValueLine& line : ulvo::plat::keyValueLines(text, spaces)) {
        out.push_back({line.number, std::string(line.key),
                       line.value ? std::optional<std::string>(std::string(*line.value)) : std::nullopt});
    }
    return out;
}

void PrintTo(const Line& line, std::ostream* out) {
    *out << line.number << ":[" << line.key << "]" << (line.value ? "=[" + *line.value + "]" : " no '='");
}

constexpr std::string_view kText = "a=1\n"
                                   "  b = two words \r\n"
                                   "#c=3\n"
                                   "\n"
                                   "  # d=4\n"
                                   "noequals\n"
                                   "e==x\n"
                                   "=empty\n"
                                   " f\t=\t ";  // no line feed at the end

TEST(KeyValueLines, EachFormTakesItsLinesAndKeepsOrDropsTheirSpaces) {
    const struct {
        KeyValueSpaces spaces;
        std::vector<Line> expected;
    } cases[] = {
        {KeyValueSpaces::kKept,
         {{1, "a", "1"},
          {2, "  b ", " two words \r"},
          {5, "  # d", "4"},  // only a '#' that opens the line makes a comment
          {6, "noequals", std::nullopt},
          {7, "e", "=x"},
          {8, "", "empty"},
          {9, " f\t", "\t "}}},
        {KeyValueSpaces::kTrimmed,
         {{1, "a", "1"},
          {2, "b", "two words"},
          {6, "noequals", std::nullopt},
          {7, "e", "=x"},
          {8, "", "empty"},
          {9, "f", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spaces == KeyValueSpaces::kKept ? "kept" : "trimmed");
        EXPECT_EQ(lines(kText, c.spaces), c.expected);
    }
    EXPECT_TRUE(lines("", KeyValueSpaces::kKept).empty());
    EXPECT_TRUE(lines("\n \t\r\n#x=1", KeyValueSpaces::kTrimmed).empty());
}

}  // namespace
