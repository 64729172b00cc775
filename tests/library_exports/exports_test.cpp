// Each library shows exactly the plain C exports its public header declares: no C++
// symbol (the standard library's template instances, type information) and no name the
// header does not promise.
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include "tests/support/case_names.h"

namespace {

struct Library {
    const char* name;
    const char* file;    // the built library
    const char* header;  // its public header
    const char* marker;  // what starts each exported declaration there
};
void PrintTo(const Library& l, std::ostream* os) { *os << l.name; }

std::set<std::string> dynamicSymbols(const std::string& file) {
    std::set<std::string> names;
    FILE* nm = popen(("nm -D --defined-only " + file).c_str(), "r");
    if (nm == nullptr) return names;
    char line[512];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        char address[64], kind[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3) names.insert(name);
    }
    pclose(nm);
    return names;
}

// The names of "MARKER type Name(" declarations of the header.
std::set<std::string> declaredExports(const Library& library) {
    std::ifstream in(library.header);
    const std::regex declaration(std::string("^") + library.marker + R"(\s+[^(]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*\()");
    std::set<std::string> names;
    std::smatch match;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, match, declaration)) names.insert(match[1]);
    }
    return names;
}

class LibraryExports : public ::testing::TestWithParam<Library> {};

TEST_P(LibraryExports, AreThePlainNamesOfItsHeaderOnly) {
    const std::set<std::string> visible = dynamicSymbols(GetParam().file);
    const std::set<std::string> declared = declaredExports(GetParam());
    ASSERT_FALSE(visible.empty()) << "nm found no symbols";
    ASSERT_GT(declared.size(), 5u) << "the header's declarations were not found";
    EXPECT_EQ(visible, declared);
    for (const std::string& name : visible) {
        EXPECT_NE(name.rfind("_Z", 0), 0u) << "a C++ symbol is visible: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Suite, LibraryExports,
    ::testing::Values(Library{"Kavrel", KAVREL_LIBRARY, KAVREL_HEADER, "KAVREL_API"},
                      Library{"Pellin", PELLIN_LIBRARY, PELLIN_HEADER, "PELLIN_API"},
                      Library{"Dorvex", DORVEX_LIBRARY, DORVEX_HEADER, "DORVEX_API"}),
    ulvo::test::CaseNamed());

}  // namespace
