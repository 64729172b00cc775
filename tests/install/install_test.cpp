// The suite as it is installed (`cmake --install` into a prefix of the test's own) and as it
// is packaged (`cpack -G DEB`): every file it should hold and nothing else, entries the
// desktop's validators accept, programs that answer --help and --version without a
// display, run paths that name only the installation, WLumora's window on a real X display
// against the lab, and no picture read from a file at any program's start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/roads/desktop.h"
#include "tests/roads/places.h"
#include "tests/support/case_names.h"
#include "tests/support/child_process.h"
#include "tests/support/elf_dynamic.h"
#include "tests/support/lab_machine.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kVersion = ULVO_VERSION;
const std::vector<std::string> kPrograms = {"WLumora", "Ostrel", "Quenby", "Fennick", "Brissa", "ulvo-probe"};
const std::vector<std::string> kWindowPrograms = {"WLumora", "Ostrel", "Quenby", "Fennick", "Brissa"};
const std::vector<std::string> kLibraries = {"kavrel", "pellin", "dorvex", "ulvo_platform"};

struct Outcome {
    int status = -1;  // as waitpid gives it
    std::string output;
    std::string errorOutput;
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs args to their end (within a minute), standard output and error kept apart.
Outcome run(const std::vector<std::string>& args, const fs::path& folder) {
    static int count = 0;
    const fs::path out = folder / ("run-" + std::to_string(++count) + ".out");
    const fs::path err = folder / ("run-" + std::to_string(count) + ".err");
    std::string command;
    for (const auto& arg : args) command += "'" + arg + "' ";
    command = "timeout 60 " + command + "> '" + out.string() + "' 2> '" + err.string() + "' < /dev/null";
    Outcome result;
    result.status = std::system(command.c_str());
    result.output = readAll(out);
    result.errorOutput = readAll(err);
    return result;
}

int exitCode(const Outcome& r) { return WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1; }

// Every file (regular or link) below folder, by its path relative to it.
std::set<std::string> filesBelow(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!fs::is_directory(entry.symlink_status())) files.insert(entry.path().lexically_relative(folder).string());
    }
    return files;
}

// What an installation into prefix holds, by the path below it; etc is where the system's
// configuration goes (etc/ in a prefix of one's own, /etc for /usr).
std::set<std::string> expectedFiles(const std::string& usr, const std::string& etc) {
    std::set<std::string> files;
    for (const auto& program : kPrograms) {
        files.insert(usr + "bin/" + program);
        files.insert(usr + "share/man/man1/" + program + ".1");
    }
    for (const auto& library : kLibraries) {
        // The SONAME the programs load and the file it names; no link for linking against.
        files.insert(usr + "lib/ulvo/lib" + library + ".so.1");
        files.insert(usr + "lib/ulvo/lib" + library + ".so." + kVersion);
    }
    for (const auto& program : kWindowPrograms) files.insert(usr + "share/applications/example.ulvo." + program + ".desktop");
    files.insert(etc + "xdg/autostart/example.ulvo.WLumora.desktop");
    files.insert(usr + "share/metainfo/example.ulvo.WLumora.metainfo.xml");
    files.insert(usr + "share/icons/hicolor/128x128/apps/wlumora.png");
    // The help pages, as the sources hold them; the only data the programs read.
    for (const char* program : {"wlumora", "fennick"}) {
        const fs::path source = fs::path(ULVO_SOURCE_DIR) / "resources" / program / "help";
        for (const auto& page : filesBelow(source)) files.insert(usr + "share/ulvo/help/" + program + "/" + page);
    }
    return files;
}

std::string difference(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::string text;
    for (const auto& file : a)
        if (b.count(file) == 0) text += "  " + file + "\n";
    return text;
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/ulvo-install-XXXXXX";
        folder_ = mkdtemp(pattern);
        prefix_ = folder_ / "prefix";
        const Outcome install = run({CMAKE_COMMAND, "--install", ULVO_BUILD_DIR, "--prefix", prefix_.string()}, folder_);
        installed_ = exitCode(install) == 0;
        if (!installed_) std::fprintf(stderr, "%s%s", install.output.c_str(), install.errorOutput.c_str());
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install"; }

    static fs::path folder_;
    static fs::path prefix_;
    static bool installed_;
};

fs::path Installed::folder_;
fs::path Installed::prefix_;
bool Installed::installed_ = false;

TEST_F(Installed, HoldsEveryFileOfTheSuiteAndNothingElse) {
    const auto expected = expectedFiles("", "etc/");
    const auto found = filesBelow(prefix_);
    EXPECT_EQ(found, expected) << "missing:\n" << difference(expected, found) << "not expected:\n" << difference(found, expected);
}

TEST_F(Installed, RunPathsNameOnlyTheInstallation) {
    std::vector<std::pair<fs::path, std::string>> files;
    for (const auto& program : kPrograms) files.push_back({prefix_ / "bin" / program, "$ORIGIN/../lib/ulvo"});
    for (const auto& library : kLibraries)
        files.push_back({prefix_ / "lib/ulvo" / ("lib" + library + ".so." + kVersion), "$ORIGIN"});
    for (const auto& [file, runPath] : files) {
        SCOPED_TRACE(file.string());
        const auto section = ulvo::test::dynamicSection(file.string());
        ASSERT_TRUE(section.read);
        EXPECT_FALSE(section.hasRPath);
        EXPECT_EQ(section.runPath, std::vector<std::string>{runPath});
        // Each of the suite's libraries it needs is there, by the name it asks for.
        for (const auto& name : section.needed) {
            const bool ours = std::any_of(kLibraries.begin(), kLibraries.end(),
                                          [&name](const std::string& l) { return name == "lib" + l + ".so.1"; });
            if (ours) EXPECT_TRUE(fs::exists(prefix_ / "lib/ulvo" / name)) << name;
        }
    }
}

TEST_F(Installed, DesktopEntriesPassTheValidatorAndStartInstalledPrograms) {
    const struct {
        const char* entry;
        const char* program;
        const char* icon;
    } cases[] = {
        {"share/applications/example.ulvo.WLumora.desktop", "WLumora", "wlumora"},
        {"share/applications/example.ulvo.Ostrel.desktop", "Ostrel", "network-wireless"},
        {"share/applications/example.ulvo.Quenby.desktop", "Quenby", "network-wireless"},
        {"share/applications/example.ulvo.Fennick.desktop", "Fennick", "system-software-update"},
        {"share/applications/example.ulvo.Brissa.desktop", "Brissa", "network-wireless"},
        {"etc/xdg/autostart/example.ulvo.WLumora.desktop", "WLumora", "wlumora"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const fs::path entry = prefix_ / c.entry;
        const Outcome validated = run({"desktop-file-validate", entry.string()}, folder_);
        EXPECT_EQ(exitCode(validated), 0);
        // Not even a hint (two main categories draw one).
        EXPECT_EQ(validated.output + validated.errorOutput, "");
        const std::string text = readAll(entry);
        EXPECT_NE(text.find(std::string("\nExec=") + c.program + "\n"), std::string::npos) << text;
        EXPECT_TRUE(fs::exists(prefix_ / "bin" / c.program));
        EXPECT_NE(text.find(std::string("\nIcon=") + c.icon + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nComment[ja]="), std::string::npos) << text;
    }
    EXPECT_TRUE(fs::exists(prefix_ / "share/icons/hicolor/128x128/apps/wlumora.png"));
}

TEST_F(Installed, MetainfoPassesTheValidatorAndNamesTheInstalledEntry) {
    const fs::path metainfo = prefix_ / "share/metainfo/example.ulvo.WLumora.metainfo.xml";
    const Outcome validated = run({"appstreamcli", "validate", "--no-net", metainfo.string()}, folder_);
    EXPECT_EQ(exitCode(validated), 0) << validated.output << validated.errorOutput;
    const std::string text = readAll(metainfo);
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">example.ulvo.WLumora.desktop</launchable>"), std::string::npos);
    EXPECT_NE(text.find("<release version=\"" + kVersion + "\""), std::string::npos);
    for (const auto& program : kPrograms)
        EXPECT_NE(text.find("<binary>" + program + "</binary>"), std::string::npos) << program;
}

class InstalledProgram : public Installed, public ::testing::WithParamInterface<std::string> {};

// Without a display: a program that reached for one would fail.
TEST_P(InstalledProgram, AnswersHelpAndVersionAndRefusesTheRestWithoutADisplay) {
    const std::string program = (prefix_ / "bin" / GetParam()).string();
    const std::vector<std::string> env = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    auto with = [&env, &program](const std::string& arg) {
        auto args = env;
        args.push_back(program);
        args.push_back(arg);
        return args;
    };
    const Outcome version = run(with("--version"), folder_);
    EXPECT_EQ(exitCode(version), 0);
    EXPECT_EQ(version.output, GetParam() + " " + kVersion + "\n");
    EXPECT_EQ(version.errorOutput, "");

    const Outcome help = run(with("--help"), folder_);
    EXPECT_EQ(exitCode(help), 0);
    EXPECT_EQ(help.output.rfind("Usage: " + GetParam() + " [", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("\n" + GetParam() + ": "), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
    EXPECT_EQ(help.errorOutput, "");

    const Outcome unknown = run(with("--frobnicate"), folder_);
    EXPECT_EQ(exitCode(unknown), 2);
    EXPECT_EQ(unknown.output, "");
    EXPECT_EQ(unknown.errorOutput.rfind(GetParam() + ": unknown argument '--frobnicate'\nUsage: " + GetParam(), 0), 0u)
        << unknown.errorOutput;
}

TEST_P(InstalledProgram, HasAManualPageOfItsOwn) {
    const std::string page = readAll(prefix_ / "share/man/man1" / (GetParam() + ".1"));
    std::string upper = GetParam();
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(page.find(".TH " + upper + " \"1\""), std::string::npos) << page.substr(0, 300);
    // The page's name line is the summary the program's --help gives.
    const Outcome help = run({(prefix_ / "bin" / GetParam()).string(), "--help"}, folder_);
    const auto summary = help.output.find("\n" + GetParam() + ": ");
    ASSERT_NE(summary, std::string::npos);
    const auto start = summary + GetParam().size() + 3;
    const std::string line = help.output.substr(start, help.output.find('\n', start) - start);
    std::string escaped;  // as the page writes it: each '-' as "\-"
    for (char c : line) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.find(".SH NAME\n"), std::string::npos);
    EXPECT_NE(page.find(" \\- " + escaped), std::string::npos) << page.substr(0, 400);
    EXPECT_NE(page.find("ULVO_MACHINE"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, InstalledProgram, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return ulvo::test::caseName(info.param); });

// Each window program from the installation on a real display against the lab, traced:
// it shows its window, loads the suite's libraries from the installation, and opens no
// picture file (the pictures are compiled in).
TEST_F(Installed, WindowProgramsStartFromThePrefixAndReadNoPictureFile) {
    ulvo::test::LabMachine lab({.windows = "2000"});
    ulvo::test::Desktop desktop;
    // The user's own files in the test's folder, as the desktop's start below keeps them.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        const fs::path folder = lab.folder() / "user" / name;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        setenv(name, folder.c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    for (const auto& program : kWindowPrograms) {
        SCOPED_TRACE(program);
        const fs::path trace = lab.folder() / (program + ".trace");
        // Each closes its windows by itself and ends.
        setenv("ULVO_CLOSE_AFTER_MS", "1500", 1);
        const Outcome traced = run({"strace", "-f", "-qq", "-e", "trace=open,openat,openat2", "-o", trace.string(),
                                (prefix_ / "bin" / program).string()},
                               lab.folder());
        unsetenv("ULVO_CLOSE_AFTER_MS");
        EXPECT_EQ(exitCode(traced), 0) << traced.errorOutput;
        const std::string opens = readAll(trace);
        // The loader names the library by the run path as it stands: <prefix>/bin/../lib/ulvo.
        ASSERT_NE(opens.find((prefix_ / "bin/../lib/ulvo/libulvo_platform.so.1").string() + "\""), std::string::npos)
            << "the trace shows the start: " << traced.errorOutput << opens.substr(0, 2000);
        std::istringstream lines(opens);
        std::string line;
        while (std::getline(lines, line)) {
            EXPECT_EQ(line.find(".png\""), std::string::npos) << line;
            EXPECT_EQ(line.find("share/ulvo/images"), std::string::npos) << line;
        }
    }
    desktop.start(prefix_ / "bin/WLumora", lab.folder());
    const auto tray = desktop.waitWindow("WLumora shows its icons", ulvo::test::places::kTrayStandIn, {}, 30s);
    desktop.waitClassWindow("the panel opens", ulvo::test::places::kPanelClass, {tray}, 30s);
    EXPECT_TRUE(desktop.running());
}

// The Debian package, made from the same rules: the same files under /usr (the autostart
// entry under /etc), and the fields a package needs.
TEST(Package, HoldsTheInstalledFilesAndItsFields) {
    char pattern[] = "/tmp/ulvo-package-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const Outcome made = run({CPACK_COMMAND, "-G", "DEB", "-B", folder.string(), "--config",
                          std::string(ULVO_BUILD_DIR) + "/CPackConfig.cmake"},
                         folder);
    ASSERT_EQ(exitCode(made), 0) << made.output << made.errorOutput;
    const fs::path package = folder / ("ulvo_" + kVersion + "_amd64.deb");
    ASSERT_TRUE(fs::exists(package)) << made.output;

    const Outcome listed = run({"dpkg-deb", "--contents", package.string()}, folder);
    ASSERT_EQ(exitCode(listed), 0) << listed.errorOutput;
    std::set<std::string> files;
    std::istringstream lines(listed.output);
    std::string line;
    const std::regex entry(R"(^\S+ \S+ +\d+ \S+ \S+ \./(\S+?)(?: -> \S+)?$)");
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, entry) && line[0] != 'd') files.insert(match[1]);
    }
    const auto expected = expectedFiles("usr/", "etc/");
    EXPECT_EQ(files, expected) << "missing:\n" << difference(expected, files) << "not expected:\n" << difference(files, expected);

    const std::map<std::string, std::string> fields = {
        {"Package", "ulvo"}, {"Version", kVersion}, {"Section", "net"}, {"Architecture", "amd64"}};
    for (const auto& [field, value] : fields) {
        const Outcome shown = run({"dpkg-deb", "--field", package.string(), field}, folder);
        EXPECT_EQ(shown.output, value + "\n") << field;
    }
    const Outcome conffiles = run({"dpkg-deb", "--info", package.string(), "conffiles"}, folder);
    EXPECT_EQ(conffiles.output, "/etc/xdg/autostart/example.ulvo.WLumora.desktop\n");
    const Outcome maintainer = run({"dpkg-deb", "--field", package.string(), "Maintainer"}, folder);
    EXPECT_NE(maintainer.output.find('@'), std::string::npos) << maintainer.output;
    const Outcome description = run({"dpkg-deb", "--field", package.string(), "Description"}, folder);
    EXPECT_NE(description.output.find("WLumora"), std::string::npos) << description.output;
    // What dpkg-shlibdeps found: the system's libraries, never the suite's own.
    const Outcome depends = run({"dpkg-deb", "--field", package.string(), "Depends"}, folder);
    for (const char* package : {"libc6", "libqt6widgets6", "libsnmp", "libsodium", "libsqlite3"})
        EXPECT_NE(depends.output.find(package), std::string::npos) << package << " in " << depends.output;
    for (const char* own : {"kavrel", "pellin", "dorvex", "ulvo"})
        EXPECT_EQ(depends.output.find(own), std::string::npos) << own << " in " << depends.output;
    fs::remove_all(folder);
}

}  // namespace
