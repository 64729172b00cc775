// A program's visible texts, loaded by number. Each program keeps one table
// (resources/<program>/strings.tsv) holding every number's English and Japanese text; the
// table's language follows the machine's system default locale.
//
// The table is a text file of lines "number<TAB>English<TAB>Japanese"; empty lines and
// lines starting with '#' are skipped. In a text, \n stands for a line feed, \r for a
// carriage return, \t for a tab and \\ for a backslash.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ulvo::ui {

enum class Language { kEnglish, kJapanese };

constexpr uint32_t kJapaneseLocale = 1041;

Language languageForLocale(uint32_t locale);
// The language of the emulated machine's system default locale.
Language machineLanguage();

class StringTable {
public:
    StringTable() = default;

    // Nothing, with the line and the reason in *error, when the table is malformed: a line
    // without three fields, a number that is not one, or a number given twice.
    static std::optional<StringTable> parse(std::string_view content, Language language,
                                            std::string* error = nullptr);

    Language language() const { return language_; }
    // The text in the table's language, UTF-8; empty for a number the table lacks (as a
    // resource loader gives nothing).
    const std::string& text(int number) const;
    bool contains(int number) const { return texts_.count(number) != 0; }
    // Both texts of a number, for checks of the table itself.
    const std::string& text(int number, Language language) const;
    const std::map<int, std::pair<std::string, std::string>>& entries() const { return texts_; }

private:
    Language language_ = Language::kEnglish;
    std::map<int, std::pair<std::string, std::string>> texts_;  // English, Japanese
};

}  // namespace ulvo::ui
