// Paths whose names are separated by backslashes (registry keys, the peer-to-peer
// component's name space).
#pragma once

#include <string>
#include <vector>

namespace ulvo::plat {

// The names of a path; empty parts ("a\\\\b", a leading or trailing separator) are skipped.
inline std::vector<std::string> splitBackslashPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace ulvo::plat
