// The wizards' binding of the three libraries, pointed at the built ones against the lab.
#include <gtest/gtest.h>

#include "tests/support/lab_test.h"
#include "wizard/core/ap_libraries.h"

namespace ulvo::wizard {
namespace {

// These are the three library paths set by the build, in the order LibraryFiles takes them.
LibraryFiles builtLibraries() { return {KAVREL_LIBRARY, PELLIN_LIBRARY, DORVEX_LIBRARY}; }

class Binding : public test::LabTest {};

// The lab is started before the calls, which run in a child process via runInChild. The expected
// ID "3a0b07" must also appear in the system name read from the lab's first address.
TEST_F(Binding, EachExportIsFoundInItsLibraryAtItsFirstCall) {
    startLab();
    EXPECT_TRUE(test::runInChild([&] {
        ApLibraries libraries(builtLibraries());
        char id[8] = {};
        EXPECT_EQ(libraries.GetCurSSID(id), 0);
        EXPECT_STREQ(id, "3a0b07");
        char name[256] = {}, description[256] = {};
        EXPECT_EQ(libraries.GetSystemNameAndDescr(lab().address(1).c_str(), name, description), 0);
        EXPECT_NE(std::string(name).find("3a0b07"), std::string::npos) << name;
        int32_t error = -1;
        EXPECT_EQ(libraries.PingAccessPointThread(&error), 1);
    }));
}

// Both objects are built outside the try blocks, so construction must not throw. The failure comes
// at the first call, as a runtime_error whose message names the missing file or the missing
// export.
TEST(BindingFails, NamingTheMissingFileOrExport) {
    ApLibraries missing({.kavrel = "libnot-there.so"});
    try {
        char id[8] = {};
        missing.GetCurSSID(id);
        ADD_FAILURE() << "no library, yet the call returned";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("libnot-there.so"), std::string::npos) << e.what();
    }
    // Kavrel's exports looked for in Dorvex's file.
    ApLibraries wrong({.kavrel = DORVEX_LIBRARY});
    try {
        wrong.CheckRegistryAccess();
        ADD_FAILURE() << "no export, yet the call returned";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("CheckRegistryAccess"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace ulvo::wizard
