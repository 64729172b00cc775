#include "tests/support/file_audit.h"

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <utility>

namespace ulvo::test {

namespace fs = std::filesystem;
using files::OpenedFile;
using files::Way;

namespace {

constexpr char kCalls[] = "open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,"
                          "link,linkat,symlink,symlinkat,connect,bind";

struct Seen {
    std::string line;
    std::string call;
    fs::path path;      // the whole path it names
    std::string flags;  // an opening's flags as strace names them ("O_RDONLY|O_CLOEXEC")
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
    Seen seen{line, m[1], {}, {}};
    const std::string args = m[2];
    if (seen.call == "connect" || seen.call == "bind") {
        static const std::regex socket(R"(sun_path="([^"]*)\")");
        std::smatch s;
        if (!std::regex_search(args, s, socket)) return std::nullopt;
        seen.path = s[1].str();
        return seen;
    }
    static const std::regex named(R"(^(?:([^,]*<[^>]*>), )?\"((?:[^\"\\]|\\.)*)\"(?:, (?:\{flags=)?([A-Z0-9_|]+))?)");
    std::smatch n;
    if (!std::regex_search(args, n, named)) return std::nullopt;
    const fs::path name = n[2].str();
    seen.path = name.is_absolute() || !n[1].matched ? name : fs::path(folderOf(n[1])) / name;
    if (seen.call.starts_with("open")) seen.flags = n[3];
    return seen;
}

bool hasFlag(const std::string& flags, const std::string& flag) {
    return ("|" + flags + "|").find("|" + flag + "|") != std::string::npos;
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
    if (seen.call == "openat" && hasFlag(seen.flags, "O_PATH") && hasFlag(seen.flags, "O_DIRECTORY")) {
        return Way::kRoot;
    }
    if (seen.call == "openat" && hasFlag(seen.flags, "O_NOFOLLOW")) return Way::kSqlite;
    return static_cast<Way>(-1);
}

// What an opening of the suite's own lacks of the flags the platform gives every one: no
// descriptor leaks into a child (O_CLOEXEC), and whatever stands at a file's place, a
// FIFO or a device, never makes the opening wait (O_NONBLOCK). Only a name made anew
// (O_CREAT | O_EXCL) and a folder's handle can be nothing but what they are.
std::string missingFlags(const Seen& seen, Way way) {
    if (!seen.call.starts_with("open") || (way != Way::kRoot && way != Way::kBeneath)) return "";
    std::string missing;
    if (!hasFlag(seen.flags, "O_CLOEXEC")) missing += " O_CLOEXEC";
    const bool madeAnew = hasFlag(seen.flags, "O_CREAT") && hasFlag(seen.flags, "O_EXCL");
    const bool folder = hasFlag(seen.flags, "O_PATH") || hasFlag(seen.flags, "O_DIRECTORY");
    if (!madeAnew && !folder && !hasFlag(seen.flags, "O_NONBLOCK")) missing += " O_NONBLOCK";
    return missing;
}

// The root a path lies below and its name there; nothing for a path outside all of them.
std::optional<std::pair<std::string, std::string>> placeOf(const fs::path& path, const std::vector<AuditRoot>& roots) {
    for (const AuditRoot& root : roots) {
        fs::path relative = path.lexically_normal().lexically_relative(root.folder.lexically_normal());
        if (relative.empty() || *relative.begin() == "..") continue;
        // A folder named through its own handle ("." beneath it) is the folder.
        while (!relative.empty() && (relative.filename().empty() || relative.filename() == ".")) {
            relative = relative.parent_path();
        }
        return std::make_pair(root.name, relative.string());
    }
    return std::nullopt;
}

bool listed(const std::string& root, const std::string& name, Way way) {
    for (const OpenedFile& file : files::kOpenedFiles) {
        if (root == file.root && (way == file.way || file.way == Way::kLibrary) && std::regex_match(name, std::regex(file.name, std::regex::extended))) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> auditedCommand(const fs::path& log, const std::vector<std::string>& argv) {
    // seccomp-bpf stops the program at the audited calls only, so the roads keep their pace;
    // setpriv ends the program with strace, which a test may kill.
    std::vector<std::string> command = {"strace", "-f", "-y",     "-qq", "--seccomp-bpf", std::string("-e"),
                                        std::string("trace=") + kCalls, "-o", log.string(), "setpriv",
                                        "--pdeathsig", "KILL", "--"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

AuditFindings auditTrace(const fs::path& log, const std::vector<AuditRoot>& roots) {
    AuditFindings findings;
    std::ifstream in(log);
    // A call that another thread's call interrupts comes in two lines, "... <unfinished ...>"
    // and "PID <... CALL resumed>...": joined here, so a call is judged by its whole line
    // (its result too).
    static const std::regex resumed(R"(^(\d+)\s+<\.\.\. \w+ resumed>(.*)$)");
    const std::string unfinished = " <unfinished ...>";
    std::map<std::string, std::string> pending;  // by thread
    for (std::string line; std::getline(in, line);) {
        std::smatch r;
        if (line.ends_with(unfinished)) {
            pending[line.substr(0, line.find_first_not_of("0123456789"))] = line.substr(0, line.size() - unfinished.size());
            continue;
        }
        if (std::regex_match(line, r, resumed)) {
            const auto first = pending.find(r[1]);
            if (first == pending.end()) continue;
            line = first->second + r[2].str();
            pending.erase(first);
        }
        // A look for what is not there leaves nothing; a creation that failed still shows the
        // way it was tried.
        if (line.find("= -1 ENOENT") != std::string::npos && line.find("O_CREAT") == std::string::npos) continue;
        const std::optional<Seen> seen = parse(line);
        if (!seen) continue;
        const auto place = placeOf(seen->path, roots);
        if (!place || place->first.empty()) continue;
        ++findings.audited;
        const Way way = wayOf(*seen);
        const std::string missing = missingFlags(*seen, way);
        if (!missing.empty()) {
            findings.unlisted.push_back("without" + missing + ": " + line);
        } else if (!listed(place->first, place->second, way)) {
            findings.unlisted.push_back(line);
        }
    }
    return findings;
}

}  // namespace ulvo::test
