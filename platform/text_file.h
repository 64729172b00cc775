// Small text files of the machine folder: key=value lines and ASCII case folding. They are
// read and written through whole_file.h.
#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder.h"
#include "platform/plat_api.h"

namespace ulvo::plat {

enum class KeyValueSpaces {
    kKept,     // every byte of a line counts: a value may begin or end with a space
    kTrimmed,  // spaces and tabs around a line, its key and its value, and a CR at its end, go
};

// One line of a key=value text: its number from 1, its key, and its value after the first
// '=' (nothing for a line without one, which the caller refuses or skips). Both point into
// the text.
struct KeyValueLine {
    size_t number;
    std::string_view key;
    std::optional<std::string_view> value;
};

// The lines of text in order, but for blank lines and those that start with '#'.
ULVO_PLAT_API std::vector<KeyValueLine> keyValueLines(std::string_view text, KeyValueSpaces spaces);

}  // namespace ulvo::plat

namespace ulvo::plat::detail {

std::string asciiLower(std::string_view text);

// The most a key=value file of the machine folder holds: a few dozen short lines. What lies
// past it is not read.
constexpr size_t kKeyValueFileBound = 64 * 1024;

// The key=value lines of a file; blank lines and lines starting with '#' are skipped, and
// spaces around keys and values are dropped. A missing file, or anything but a regular file
// in its place, gives an empty map.
std::map<std::string, std::string> readKeyValues(const Folder& folder, std::string_view name);

// Replaces the file whole (whole_file.h); false when it could not.
bool replaceFile(const Folder& folder, std::string_view name, const std::string& content, int mode,
                 const struct timespec* modified = nullptr);

}  // namespace ulvo::plat::detail
