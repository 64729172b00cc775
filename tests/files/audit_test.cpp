// The file audit: a road of the suite runs under strace, and every open, creation, move and
// removal under the machine folder, the user's data folder or the home folder must be one
// of the list (opened_files.h), made the way the list says. Net-SNMP's files, which the
// suite never opens, are in no list: any opening of them fails the audit.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/files/opened_files.h"
#include "tests/support/lab_machine.h"

namespace {

namespace fs = std::filesystem;
using namespace ulvo::test::files;

constexpr char kCalls[] = "open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,"
                          "link,linkat,symlink,symlinkat,connect,bind";

struct Seen {
    std::string line;
    std::string call;
    fs::path path;  // the whole path it names
};

// "N</path>" or "AT_FDCWD</path>": the folder a relative name is taken in.
std::string folderOf(const std::string& argument) {
    const size_t open = argument.find("</");
    const size_t close = argument.rfind('>');
    return open == std::string::npos || close == std::string::npos ? "" : argument.substr(open + 1, close - open - 1);
}

// The path a traced call names, or nothing for a call that names none.
std::optional<Seen> parse(const std::string& line) {
    static const std::regex call(R"(^\d+\s+(\w+)\((.*)$)");
    std::smatch m;
    if (!std::regex_search(line, m, call)) return std::nullopt;
    Seen seen{line, m[1], {}};
    const std::string args = m[2];
    if (seen.call == "connect" || seen.call == "bind") {
        static const std::regex socket(R"(sun_path="([^"]*)\")");
        std::smatch s;
        if (!std::regex_search(args, s, socket)) return std::nullopt;
        seen.path = s[1].str();
        return seen;
    }
    static const std::regex named(R"(^(?:([^,]*<[^>]*>), )?\"([^\"]*)\")");
    std::smatch n;
    if (!std::regex_search(args, n, named)) return std::nullopt;
    const fs::path name = n[2].str();
    seen.path = name.is_absolute() || !n[1].matched ? name : fs::path(folderOf(n[1])) / name;
    return seen;
}

Way wayOf(const Seen& seen) {
    const std::string& l = seen.line;
    if (seen.call == "connect" || seen.call == "bind") return Way::kSocket;
    if (seen.call == "openat2") {
        return l.find("RESOLVE_NO_SYMLINKS") != std::string::npos && l.find("RESOLVE_BENEATH") != std::string::npos
                   ? Way::kBeneath
                   : Way::kSqlite;  // no way of the list: fails below unless listed
    }
    const bool atHandle = l.find("AT_FDCWD") == std::string::npos && seen.call.find("at") != std::string::npos;
    if ((seen.call == "mkdirat" || seen.call == "unlinkat" || seen.call == "renameat" || seen.call == "renameat2" ||
         seen.call == "linkat") &&
        atHandle) {
        return Way::kBeneath;
    }
    if (seen.call == "openat" && l.find("O_PATH|O_DIRECTORY") != std::string::npos) return Way::kRoot;
    if (seen.call == "openat" && l.find("O_NOFOLLOW") != std::string::npos) return Way::kSqlite;
    return static_cast<Way>(-1);
}

// The root a path lies below and its name there; nothing for a path outside all of them.
std::optional<std::pair<std::string, std::string>> placeOf(const fs::path& path,
                                                           const std::vector<std::pair<std::string, fs::path>>& roots) {
    for (const auto& [name, root] : roots) {
        const fs::path relative = path.lexically_normal().lexically_relative(root);
        if (relative.empty() || *relative.begin() == "..") continue;
        return std::make_pair(name, relative == "." ? std::string() : relative.string());
    }
    return std::nullopt;
}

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
        const std::string command = std::string("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -y -qq -e trace=") +
                                    kCalls + " -o '" + log.string() + "' '" ULVO_PROBE_PROGRAM "' > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << command;
        // The home folder is the data folder's parent here only if the test sets it so: the
        // data folder is checked first.
        const std::vector<std::pair<std::string, fs::path>> roots = {
            {"machine", lab.folder()}, {"data", top / "data" / "ulvo"}, {"home", top / "home"}};
        std::ifstream in(log);
        std::vector<std::string> unlisted;
        size_t audited = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.find("= -1 ENOENT") != std::string::npos && line.find("O_CREAT") == std::string::npos) continue;
            const std::optional<Seen> seen = parse(line);
            if (!seen) continue;
            const auto place = placeOf(seen->path, roots);
            if (!place) continue;
            ++audited;
            const Way way = wayOf(*seen);
            bool listed = false;
            for (const OpenedFile& file : kOpenedFiles) {
                listed = listed || (place->first == file.root && way == file.way &&
                                    std::regex_match(place->second, std::regex(file.name, std::regex::extended)));
            }
            if (!listed) unlisted.push_back(line);
        }
        EXPECT_GT(audited, 0u) << "the trace saw nothing of the machine: " << command;
        for (const std::string& line : unlisted) ADD_FAILURE() << "not in the list, or not its way: " << line;
    }
    ::unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    fs::remove_all(top, ignored);
}

}  // namespace
