// The file audit: a program of the suite runs under strace, and every open, creation, move,
// removal and socket connection it makes under the folders the suite owns (the machine
// folder, the user's data folder, the home folder, the installed share folder) must be one of
// the list (tests/files/opened_files.h), made the way the list says, with the flags the
// platform gives every opening.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/files/opened_files.h"

namespace ulvo::test {

// A folder the audit watches, under the name the list's rows give their root. The first of
// the roots that holds a path is its root, so a folder that lies inside another comes first.
// A root without a name is the test's own (a file a test tool writes): nothing is audited there.
struct AuditRoot {
    std::string name;
    std::filesystem::path folder;
};

// argv with strace in front, recording the audited calls of the program and its children
// into log. The program dies with strace, however strace ends.
std::vector<std::string> auditedCommand(const std::filesystem::path& log, const std::vector<std::string>& argv);

struct AuditFindings {
    std::size_t audited = 0;            // calls seen under the roots
    std::vector<std::string> unlisted;  // the trace's lines of those not in the list, or not its way
};

// Checks the trace against the list.
AuditFindings auditTrace(const std::filesystem::path& log, const std::vector<AuditRoot>& roots);

}  // namespace ulvo::test
