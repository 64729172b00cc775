// The file audit: the probe's road runs under strace, and every open, creation, move and
// removal under the machine folder, the user's data folder or the home folder must be one
// of the list (opened_files.h), made the way the list says. Net-SNMP's files, which the
// suite never opens, are in no list: any opening of them fails the audit.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_audit.h"
#include "tests/support/lab_machine.h"

namespace {

namespace fs = std::filesystem;

TEST(FileAudit, TheProbesRoadOpensOnlyListedFilesEachTheListedWay) {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/auXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path top = pattern;
    // A real snmp.conf in the home folder turns any read of it by the probe into a successful
    // opening. That opening gets audited and, being in no list, fails. A lookup that finds nothing
    // would not count.
    fs::create_directories(top / "home" / ".snmp");
    // The probe runs with HOME and XDG_DATA_HOME pointing inside the temporary tree, so its
    // per-user files fall under the roots the audit checks.
    std::ofstream(top / "home" / ".snmp" / "snmp.conf") << "mibs +ALL\n";
    ::setenv("HOME", (top / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (top / "data").c_str(), 1);
    {
        // The lab machine lives only inside this block, so it is gone before the tree is removed.
        ulvo::test::LabMachine lab;
        // The trace log sits in the temporary tree, so the final cleanup removes it too.
        const fs::path log = top / "strace.log";
        // LeakSanitizer cannot work under a tracer: a sanitizer build's probe runs without it
        // here (its leaks are the other tests' to find).
        std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"";
        // Each word of the traced command is put in single quotes, so spaces in paths reach the
        // shell unchanged.
        for (const std::string& word : ulvo::test::auditedCommand(log, {ULVO_PROBE_PROGRAM})) command += " '" + word + "'";
        // The probe's output is discarded, and only the trace file is examined.
        command += " > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        // std::system returns a wait status. Exit codes 0 and 1 pass; death by a signal or any
        // higher code fails the test.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << command;
        // The home folder is the data folder's parent here only if the test sets it so: the
        // data folder is checked first.
        const ulvo::test::AuditFindings findings = ulvo::test::auditTrace(
            log, {{"machine", lab.folder()}, {"data", top / "data" / "ulvo"}, {"home", top / "home"}});
        // Zero audited calls means the trace saw nothing under any root. The audit would then pass
        // without having checked anything.
        EXPECT_GT(findings.audited, 0u) << "the trace saw nothing of the machine: " << command;
        // Each unlisted call becomes its own failure, so one run reports all of them.
        for (const std::string& line : findings.unlisted) ADD_FAILURE() << "not in the list, or not its way: " << line;
    }
    ::unsetenv("XDG_DATA_HOME");
    // This overload reports errors through the code instead of throwing, so a failed cleanup does
    // not fail the test.
    std::error_code ignored;
    fs::remove_all(top, ignored);
}

// The audit's judgement of single calls as strace writes them, against roots of made-up
// paths: whether a call is audited at all, and whether the list and the flags hold it.
struct TraceCase {
    // Used as the gtest name of the case, so it must be unique and made only of letters and
    // digits.
    const char* name;
    // Written one per line to a trace file, as strace would write them.
    std::vector<const char*> lines;
    // How many calls the audit should count as falling under an audited root.
    size_t audited;
    // Whether the audit should find no unlisted call.
    bool passes;
};

// The flags a listed read carries. The cases show that dropping O_NONBLOCK or O_CLOEXEC fails.
constexpr char kRead[] = "O_RDONLY|O_NOCTTY|O_NONBLOCK|O_CLOEXEC";
// The tail of an openat2 line carrying both resolve flags, the size argument and a successful
// result.
constexpr char kBeneath[] = "resolve=RESOLVE_NO_SYMLINKS|RESOLVE_BENEATH}, 24) = 5</m/settings.conf>";

// For example, beneath("/m", "settings.conf", kRead) gives 7 openat2(3</m>, "settings.conf",
// {flags=O_RDONLY|..., resolve=RESOLVE_NO_SYMLINKS|RESOLVE_BENEATH}, 24) = 5</m/settings.conf>,
// which is thread 7 opening relative to a handle on /m.
std::string beneath(const std::string& folder, const std::string& name, const std::string& flags) {
    return "7 openat2(3<" + folder + ">, \"" + name + "\", {flags=" + flags + ", " + kBeneath;
}

const std::vector<TraceCase>& traceCases() {
    // The strings are static because the cases keep only their c_str() pointers, which must stay
    // valid after this function returns.
    static const std::string listed = beneath("/m", "settings.conf", kRead);
    static const std::string noNonblock = beneath("/m", "settings.conf", "O_RDONLY|O_NOCTTY|O_CLOEXEC");
    static const std::string noCloexec = beneath("/m", "settings.conf", "O_RDONLY|O_NOCTTY|O_NONBLOCK");
    // A creation with O_CREAT|O_EXCL passes without O_NONBLOCK.
    static const std::string madeAnew =
        beneath("/m", "Program Files/Ulvo/ddsetup.set.7.1", "O_WRONLY|O_CREAT|O_EXCL|O_NOCTTY|O_CLOEXEC");
    static const std::string unlistedName = beneath("/m", "notes.txt", kRead);
    static const std::string dataFile = beneath("/d/ulvo", "spInfo", kRead);
    static const std::string shareFile = beneath("/s", "help/x.html", kRead);
    // The name "." opens the folder itself through its own handle.
    static const std::string spoolItself = beneath("/m/p2p-spool", ".", "O_RDONLY|O_NOCTTY|O_CLOEXEC|O_DIRECTORY");
    // Lines from one thread that are cut by another thread's line count as one call. A lookup that
    // ends in ENOENT is not audited, while a failed creation is.
    static const std::vector<TraceCase> cases = {
        {"ListedBeneathWithEveryFlag", {listed.c_str()}, 1, true},
        {"AReadWithoutNonblock", {noNonblock.c_str()}, 1, false},
        {"WithoutCloexec", {noCloexec.c_str()}, 1, false},
        {"ATemporaryMadeAnewNeedsNoNonblock", {madeAnew.c_str()}, 1, true},
        {"ANameTheListLacks", {unlistedName.c_str()}, 1, false},
        {"AFileOfTheDataFolder", {dataFile.c_str()}, 1, true},
        {"AnythingInTheShareFolder", {shareFile.c_str()}, 1, false},
        {"AFolderThroughItsOwnHandle", {spoolItself.c_str()}, 1, true},
        {"ByPathWithoutTheResolveFlags",
         {"7 openat(AT_FDCWD</w>, \"/m/settings.conf\", O_RDONLY|O_NONBLOCK|O_CLOEXEC) = 5</m/settings.conf>"}, 1,
         false},
        {"BeneathWithoutNoSymlinks",
         {"7 openat2(3</m>, \"settings.conf\", {flags=O_RDONLY|O_NONBLOCK|O_CLOEXEC, resolve=RESOLVE_BENEATH}, 24) = 5"},
         1, false},
        {"AFolderMadeByPath", {"7 mkdir(\"/m/dosdevices\", 0700) = 0"}, 1, false},
        {"AFolderMadeAtTheCurrentFolder", {"7 mkdirat(AT_FDCWD</w>, \"/m/dosdevices\", 0700) = 0"}, 1, false},
        {"AnOpeningAtAHandleThatFollowsLinks",
         {"7 openat(3</m>, \"settings.conf\", O_RDONLY|O_NONBLOCK|O_CLOEXEC) = 5</m/settings.conf>"}, 1, false},
        {"TheRegistryBySqliteWithoutFollowingALink",
         {"7 openat(AT_FDCWD</w>, \"/m/registry.db\", O_RDWR|O_CREAT|O_NOFOLLOW|O_CLOEXEC, 0644) = 5"}, 1, true},
        {"TheRegistryBySqliteFollowingALink",
         {"7 openat(AT_FDCWD</w>, \"/m/registry.db\", O_RDWR|O_CREAT|O_CLOEXEC, 0644) = 5"}, 1, false},
        {"AFolderMadeAtItsParentsHandle", {"7 mkdirat(3</m>, \"dosdevices\", 0700) = 0"}, 1, true},
        {"ARootHandle", {"7 openat(AT_FDCWD</w>, \"/m\", O_RDONLY|O_CLOEXEC|O_PATH|O_DIRECTORY) = 3</m>"}, 1, true},
        {"AServiceSocket", {"7 connect(4<socket:[1]>, {sa_family=AF_UNIX, sun_path=\"/m/dhcp.sock\"}, 110) = 0"}, 1,
         true},
        {"AnUnlistedSocket", {"7 connect(4<socket:[1]>, {sa_family=AF_UNIX, sun_path=\"/m/other.sock\"}, 110) = 0"},
         1, false},
        {"ALibrarysFileInTheHome", {"7 openat(AT_FDCWD</w>, \"/h/.Xdefaults\", O_RDONLY) = 5</h/.Xdefaults>"}, 1, true},
        {"TheSameFileInTheMachineFolder", {"7 openat(AT_FDCWD</w>, \"/m/.Xdefaults\", O_RDONLY) = 5</m/.Xdefaults>"}, 1,
         false},
        {"ALookupThatFindsNothing", {"7 openat(AT_FDCWD</w>, \"/m/snmp.conf\", O_RDONLY) = -1 ENOENT (No such file)"},
         0, true},
        {"ACreationThatFails",
         {"7 openat(AT_FDCWD</w>, \"/m/x/y\", O_WRONLY|O_CREAT|O_CLOEXEC, 0600) = -1 ENOENT (No such file)"}, 1, false},
        {"ALookupSplitByAnotherThread",
         {"7 openat(AT_FDCWD</w>, \"/m/snmp.conf\", O_RDONLY <unfinished ...>", "8 getpid() = 7",
          "7 <... openat resumed>) = -1 ENOENT (No such file)"},
         0, true},
        {"AnOpeningSplitByAnotherThread",
         {"7 openat(AT_FDCWD</w>, \"/m/snmp.conf\", O_RDONLY <unfinished ...>", "7 <... openat resumed>) = 5</m/snmp.conf>"},
         1, false},
        {"TheTestsOwnFile", {"7 openat(AT_FDCWD</w>, \"/m/W.stalls\", O_WRONLY|O_CREAT|O_APPEND|O_CLOEXEC, 0600) = 5"}, 0,
         true},
        {"OutsideEveryRoot", {"7 openat(AT_FDCWD</w>, \"/usr/lib/x.so\", O_RDONLY|O_CLOEXEC) = 5</usr/lib/x.so>"}, 0,
         true},
    };
    return cases;
}

class TraceLines : public ::testing::TestWithParam<TraceCase> {};

// Writes the case's lines as a trace file and judges it with auditTrace, just as the probe's real
// trace is judged.
TEST_P(TraceLines, AreJudgedByTheListAndTheFlags) {
    char pattern[] = "/tmp/atXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path log = fs::path(pattern) / "trace";
    {
        // The stream is closed at the end of the block, so the file is complete before it is read.
        std::ofstream out(log);
        for (const char* line : GetParam().lines) out << line << '\n';
    }
    // Inner roots come before the roots that contain them: /d/ulvo before /d, and /m/W.stalls
    // before /m. This way spInfo is judged as a data file, and the test's own file falls to the
    // unnamed root, which is not audited.
    const ulvo::test::AuditFindings findings =
        ulvo::test::auditTrace(log, {{"data", "/d/ulvo"}, {"xdgdata", "/d"}, {"home", "/h"}, {"share", "/s"},
                                     {"", "/m/W.stalls"}, {"machine", "/m"}});
    EXPECT_EQ(findings.audited, GetParam().audited);
    // On a mismatch, the message prints the unlisted lines that were found.
    EXPECT_EQ(findings.unlisted.empty(), GetParam().passes) << ::testing::PrintToString(findings.unlisted);
    std::error_code ignored;
    // Removes the per-case folder without throwing.
    fs::remove_all(pattern, ignored);
}

// Each instance takes its case's name, so failures show up by case.
INSTANTIATE_TEST_SUITE_P(OneCall, TraceLines, ::testing::ValuesIn(traceCases()),
                         [](const ::testing::TestParamInfo<TraceCase>& info) { return std::string(info.param.name); });

}  // namespace
