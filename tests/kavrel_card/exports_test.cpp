// The library shows its plain C exports and nothing else.
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs nm -D --defined-only on the library and keeps the third field of each line; if nm cannot be
// started the set is empty, which the test below rejects.
std::set<std::string> dynamicSymbols() {
    std::set<std::string> names;
    FILE* nm = popen("nm -D --defined-only " KAVREL_LIBRARY, "r");
    if (nm == nullptr) return names;
    char line[512];
    while (std::fgets(line, sizeof line, nm) != nullptr) {
        char address[64], kind[8], name[400];
        // Lines without all three fields are skipped.
        if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3) names.insert(name);
    }
    pclose(nm);
    return names;
}

TEST(KavrelExports, CardQueriesAreExportedUnderTheirPlainNames) {
    const std::set<std::string> names = dynamicSymbols();
    ASSERT_FALSE(names.empty()) << "nm found no symbols";
    for (const char* name : {"CommunicationQuality", "GetEncryption", "GetCurChannel", "GetPortStatus",
                             "GetCurrentBSSID", "GetCurrentSSID", "GetCurSSID", "ScanSSID"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
    for (const std::string& name : names) {
        // rfind with position 0 returns 0 only when the name begins with _Z, the prefix of mangled
        // C++ names.
        EXPECT_NE(name.rfind("_Z", 0), 0u) << "a C++ symbol is visible: " << name;
    }
}

}  // namespace
