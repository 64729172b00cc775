// What the loader reads from a program's or library's dynamic section, as readelf shows it:
// the libraries it needs by their bare names and where it looks for them.
#pragma once

#include <string>
#include <vector>

namespace ulvo::test {

struct DynamicSection {
    bool read = false;                 // readelf read the file as an ELF object
    std::vector<std::string> needed;
    std::vector<std::string> runPath;  // the entries of DT_RUNPATH, an empty one kept
    bool hasRPath = false;             // the older DT_RPATH, searched before the environment
};

DynamicSection dynamicSection(const std::string& file);

}  // namespace ulvo::test
