// Names for the cases of parameterised suites. ctest lists every case by its name, so a
// name must say what the case is and be the same in every build: never an index that
// shifts when a case is added, never the bytes of a value (addresses, padding).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace ulvo::test {

// A case name from any text: letters and digits stay, each run of other characters
// becomes one '_' between them; a text without letters or digits is "Empty".
inline std::string caseName(std::string_view text) {
    std::string name;
    bool gap = false;
    for (unsigned char c : text) {
        if (std::isalnum(c) == 0) {
            gap = true;
            continue;
        }
        if (gap && !name.empty()) name += '_';
        name += static_cast<char>(c);
        gap = false;
    }
    return name.empty() ? "Empty" : name;
}

// The name generator of a suite whose cases carry their name in a member `name`.
struct CaseNamed {
    template <typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return caseName(info.param.name);
    }
};

// The name generator that names each case by a function of it, for cases without a name
// member: namedBy([](const Case& c) { return std::string(c.windows) + "Admin"; }).
template <typename Name>
auto namedBy(Name name) {
    return [name = std::move(name)](const auto& info) { return caseName(name(info.param)); };
}

}  // namespace ulvo::test
