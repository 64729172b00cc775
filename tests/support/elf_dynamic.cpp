/*
 * Runs readelf -d on a file through a pipe and picks the dynamic entries out line by line: each
 * NEEDED name, the RUNPATH split at its colons, and whether an RPATH is there. The section counts
 * as read only when readelf printed the dynamic section's header and then exited with status 0.
 */
#include "tests/support/elf_dynamic.h"

#include <cstdio>

namespace ulvo::test {

namespace {

// Every colon ends an entry, so "a::b" gives "a", "", "b", and an empty text gives one empty
// entry.
std::vector<std::string> splitColons(const std::string& text) {
    std::vector<std::string> entries;
    std::string::size_type start = 0;
    for (;;) {
        const auto colon = text.find(':', start);
        entries.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) return entries;
        start = colon + 1;
    }
}

// The text between the square brackets of a readelf line: "... Library runpath: [x]".
std::string bracketed(const std::string& line) {
    const auto open = line.find('[');
    const auto close = line.rfind(']');
    return open == std::string::npos || close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

}  // namespace

DynamicSection dynamicSection(const std::string& file) {
    DynamicSection section;
    FILE* pipe = popen(("readelf -d '" + file + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return section;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        const std::string line(buffer);
        if (line.find("Dynamic section at offset") != std::string::npos) section.read = true;
        if (line.find("(NEEDED)") != std::string::npos) section.needed.push_back(bracketed(line));
        if (line.find("(RUNPATH)") != std::string::npos) section.runPath = splitColons(bracketed(line));
        if (line.find("(RPATH)") != std::string::npos) section.hasRPath = true;
    }
    section.read = pclose(pipe) == 0 && section.read;
    return section;
}

}  // namespace ulvo::test
