// The loader never looks in the current folder: every program and library of the build
// carries only its installed run path, and a library planted in the folder a program starts
// in, under the bare name of anything it needs, is not loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/child_process.h"
#include "tests/support/elf_dynamic.h"
#include "tests/support/lab_machine.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using ulvo::test::dynamicSection;
using ulvo::test::DynamicSection;

const std::vector<std::string> kPrograms = {ULVO_PROGRAM_FILES};
const std::vector<std::string> kLibraries = {ULVO_LIBRARY_FILES};

// A test name from a file's name: libkavrel.so.1.0.0 -> libkavrel_so_1_0_0.
std::string testName(const std::string& path) { return ulvo::test::caseName(fs::path(path).filename().string()); }

struct RunPathCase {
    std::string file;
    std::string expected;
};

void PrintTo(const RunPathCase& c, std::ostream* os) { *os << c.file; }

std::vector<RunPathCase> runPathCases() {
    std::vector<RunPathCase> cases;
    for (const auto& p : kPrograms) cases.push_back({p, "$ORIGIN/../lib/ulvo"});
    for (const auto& l : kLibraries) cases.push_back({l, "$ORIGIN"});
    return cases;
}

class RunPath : public ::testing::TestWithParam<RunPathCase> {};

TEST_P(RunPath, IsTheInstalledOneAlone) {
    const DynamicSection section = dynamicSection(GetParam().file);
    ASSERT_TRUE(section.read) << GetParam().file;
    EXPECT_FALSE(section.hasRPath);
    EXPECT_EQ(section.runPath, std::vector<std::string>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(EveryFile, RunPath, ::testing::ValuesIn(runPathCases()),
                         [](const auto& info) { return testName(info.param.file); });

class PlantedLibrary : public ::testing::TestWithParam<std::string> {
protected:
    // Every bare name a program or library of the suite asks the loader for, but the loader
    // itself, whose path is fixed in the program.
    static std::set<std::string> neededNames() {
        std::set<std::string> names;
        std::vector<std::string> files = kPrograms;
        files.insert(files.end(), kLibraries.begin(), kLibraries.end());
        for (const auto& file : files)
            for (const auto& name : dynamicSection(file).needed)
                if (name.rfind("ld-linux", 0) != 0) names.insert(name);
        return names;
    }

    // The folders and files of the program's mappings that lie in folder.
    static std::vector<std::string> mappedFrom(pid_t pid, const fs::path& folder) {
        std::vector<std::string> found;
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find(folder.string()) != std::string::npos) found.push_back(line);
        return found;
    }
};

TEST_P(PlantedLibrary, InTheCurrentFolderIsNotLoaded) {
    ulvo::test::LabMachine machine({.serve = false});
    const fs::path here = machine.folder() / "here";
    fs::create_directory(here);
    const std::set<std::string> names = neededNames();
    ASSERT_TRUE(names.count("libsodium.so.23") + names.count("libkavrel.so.1") > 0) << "the names were read";
    for (const auto& name : names) fs::copy_file(ULVO_PLANTED_LIBRARY, here / name);
    const fs::path mark = machine.folder() / "loaded";
    setenv("ULVO_PLANTED_MARK", mark.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path output = machine.folder() / "output";
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);

    const pid_t pid = ulvo::test::spawnChild({GetParam()}, {.output = out, .deathSignal = SIGKILL, .folder = here});
    close(out);
    // The loader is done long before this; a program still running shows what it mapped.
    std::vector<std::string> mapped;
    for (int i = 0; i < 20 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(50ms);
        const auto now = mappedFrom(pid, here);
        mapped.insert(mapped.end(), now.begin(), now.end());
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    unsetenv("ULVO_PLANTED_MARK");

    EXPECT_FALSE(fs::exists(mark)) << std::ifstream(mark).rdbuf();
    EXPECT_TRUE(mapped.empty()) << mapped.front();
    std::stringstream said;
    said << std::ifstream(output).rdbuf();
    // A planted file the loader took but could not use (one without the symbol versions the
    // program needs) kills the program before any constructor runs; the loader says why.
    for (const char* complaint : {"error while loading shared libraries", "symbol lookup error", "(required by"})
        EXPECT_EQ(said.str().find(complaint), std::string::npos) << said.str().substr(0, 2000);
    EXPECT_EQ(said.str().find(here.string()), std::string::npos) << said.str().substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, PlantedLibrary, ::testing::ValuesIn(kPrograms), [](const auto& info) { return testName(info.param); });

}  // namespace
