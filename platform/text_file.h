// Small text files of the machine folder: key=value lines, ASCII case folding and whole-file
// replacement that readers in other processes never see half written.
#pragma once

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ulvo::plat::detail {

std::string asciiLower(std::string_view text);

// The key=value lines of a file; blank lines and lines starting with '#' are skipped, and
// spaces around keys and values are dropped. A missing file gives an empty map.
std::map<std::string, std::string> readKeyValues(const std::filesystem::path& file);

std::optional<std::string> readWholeFile(const std::filesystem::path& file);
// Writes a temporary file beside it and renames it over the old one; with `modified`, the
// new file carries that modification time.
bool replaceFile(const std::filesystem::path& file, const std::string& content, int mode,
                 const struct timespec* modified = nullptr);

// Creates the missing folders of a path with the given mode.
bool makeFolders(const std::filesystem::path& folder, int mode);

}  // namespace ulvo::plat::detail
