// The file audit: a road of the suite runs under strace, and every open, creation, move and
// removal under the machine folder, the user's data folder or the home folder must be one
// of the list (opened_files.h), made the way the list says. Net-SNMP's files, which the
// suite never opens, are in no list: any opening of them fails the audit.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/file_audit.h"
#include "tests/support/lab_machine.h"

namespace {

namespace fs = std::filesystem;

TEST(FileAudit, TheProbesRoadOpensOnlyListedFilesEachTheListedWay) {
    char pattern[] = "/tmp/auXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path top = pattern;
    fs::create_directories(top / "home" / ".snmp");
    std::ofstream(top / "home" / ".snmp" / "snmp.conf") << "mibs +ALL\n";
    ::setenv("HOME", (top / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (top / "data").c_str(), 1);
    {
        ulvo::test::LabMachine lab;
        const fs::path log = top / "strace.log";
        // LeakSanitizer cannot work under a tracer: a sanitizer build's probe runs without it
        // here (its leaks are the other tests' to find).
        std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\"";
        for (const std::string& word : ulvo::test::auditedCommand(log, {ULVO_PROBE_PROGRAM})) command += " '" + word + "'";
        command += " > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << command;
        // The home folder is the data folder's parent here only if the test sets it so: the
        // data folder is checked first.
        const ulvo::test::AuditFindings findings = ulvo::test::auditTrace(
            log, {{"machine", lab.folder()}, {"data", top / "data" / "ulvo"}, {"home", top / "home"}});
        EXPECT_GT(findings.audited, 0u) << "the trace saw nothing of the machine: " << command;
        for (const std::string& line : findings.unlisted) ADD_FAILURE() << "not in the list, or not its way: " << line;
    }
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    fs::remove_all(top, ignored);
}

}  // namespace
