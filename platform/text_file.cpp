/*
 * Splits key=value text into numbered lines, folds ASCII case, and reads or replaces small files
 * of a folder. readKeyValues reads at most kKeyValueFileBound bytes with readRegularFile, splits
 * them with keyValueLines in trimmed mode and keeps only the lines that have a value; replaceFile
 * hands its content to writeWholeFile with no temporary prefix.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/whole_file.h"

namespace ulvo::plat {
namespace {

// A CR goes only at the end, so the CRLF line "a=b\r" gives the value "b".
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<KeyValueLine> keyValueLines(std::string_view text, KeyValueSpaces spaces) {
    const bool trimmed = spaces == KeyValueSpaces::kTrimmed;
    std::vector<KeyValueLine> lines;
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Past the last '\n', start becomes text.size() + 1 and ends the loop; number also counts
        // the skipped lines, so it matches the line in the file.
        start = end + 1;
        ++number;
        if (trimmed) line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        // Only the first '=' splits: "a=b=c" gives key "a" and value "b=c".
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            lines.push_back({number, line, std::nullopt});
            continue;
        }
        std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (trimmed) key = trim(key), value = trim(value);
        lines.push_back({number, key, value});
    }
    return lines;
}

}  // namespace ulvo::plat

namespace ulvo::plat::detail {

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::map<std::string, std::string> readKeyValues(const Folder& folder, std::string_view name) {
    std::map<std::string, std::string> values;
    const std::optional<std::string> content = readRegularFile(folder, name, kKeyValueFileBound);
    if (!content) return values;
    for (const KeyValueLine& line : keyValueLines(*content, KeyValueSpaces::kTrimmed)) {
        // A repeated key keeps its last value.
        if (line.value) values[std::string(line.key)] = std::string(*line.value);
    }
    return values;
}

bool replaceFile(const Folder& folder, std::string_view name, const std::string& content, int mode,
                 const struct timespec* modified) {
    // Both kNoTemporary and kFailed give false.
    return writeWholeFile(folder, name, content, static_cast<mode_t>(mode), {}, modified) == WholeWrite::kWritten;
}

}  // namespace ulvo::plat::detail
