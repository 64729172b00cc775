/*
 * Parses the tab-separated table into a map from each number to its English and Japanese texts,
 * and picks the language from the machine's default locale. Parsing stops at the first bad line,
 * and a lookup of an unknown number returns a shared empty string.
 */
#include "ui/string_table.h"

#include <charconv>
#include <vector>

#include "platform/machine.h"

namespace ulvo::ui {
namespace {

std::string unescape(std::string_view field) {
    std::string text;
    text.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        switch (field[++i]) {
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case '\\': text += '\\'; break;
        // An unknown escape keeps both characters, so "\q" stays "\q"; a backslash as the field's
        // last character is kept as well.
        default: text += '\\'; text += field[i]; break;
        }
    }
    return text;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // Every tab ends a field, so "5\tA\tB\t" gives four fields and is refused.
    for (size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// A function-local static, so the reference text() returns stays valid for the program's life.
const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

}  // namespace

Language languageForLocale(uint32_t locale) {
    return locale == kJapaneseLocale ? Language::kJapanese : Language::kEnglish;
}

Language machineLanguage() { return languageForLocale(plat::machineFacts().defaultLocale); }

std::optional<StringTable> StringTable::parse(std::string_view content, Language language, std::string* error) {
    StringTable table;
    table.language_ = language;
    size_t lineNumber = 0;
    // lineNumber counts every line from 1, skipped comments and blanks included, so the message
    // points at the file's own line.
    auto fail = [&](const std::string& why) -> std::optional<StringTable> {
        if (error != nullptr) *error = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    while (!content.empty()) {
        ++lineNumber;
        const size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        // A last line without a newline is still read; a trailing newline leaves nothing and ends
        // the loop.
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        const std::vector<std::string_view> fields = splitTabs(line);
        if (fields.size() != 3) return fail("expected number, English and Japanese");
        int number = 0;
        const auto [rest, ec] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), number);
        // The whole field must parse, with no leading space or plus sign: " 5" and "5x" fail, "-3"
        // is accepted.
        if (ec != std::errc() || rest != fields[0].data() + fields[0].size()) return fail("not a number");
        // emplace keeps the first entry and reports false for a repeated number, which ends the
        // parse.
        if (!table.texts_.emplace(number, std::pair(unescape(fields[1]), unescape(fields[2]))).second) {
            return fail("number " + std::to_string(number) + " given twice");
        }
    }
    return table;
}

const std::string& StringTable::text(int number) const { return text(number, language_); }

const std::string& StringTable::text(int number, Language language) const {
    const auto it = texts_.find(number);
    if (it == texts_.end()) return emptyText();
    return language == Language::kJapanese ? it->second.second : it->second.first;
}

}  // namespace ulvo::ui
