// The file audit for roads that run outside the test programs (scripts/demo.sh):
//
//   ulvo-file-audit FOLDER [--picked FILE]... -- PROGRAM [ARGUMENT...]
//       runs the program under the audit, with a home, a data, configuration and runtime
//       folder and a folder to work in of its own below FOLDER, and ends as it ends; a file
//       the user hands the program (a file dropped or sent) is the user's, wherever it lies;
//   ulvo-file-audit --check FOLDER
//       checks every run recorded below FOLDER against the file list: each line the list
//       does not hold is printed, and the status is 1 when there is one, or when a run saw
//       nothing of the machine.
//
// The machine folder is ULVO_MACHINE's, which the road sets.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/file_audit.h"

namespace {

namespace fs = std::filesystem;
using ulvo::test::AuditRoot;

pid_t g_child = -1;
volatile sig_atomic_t g_signal = 0;

void remember(int signal) { g_signal = signal; }

// The road ends a program by a signal to this process. strace holds such signals back while
// its program runs, so the signal goes to the program itself, strace's child.
void forward(int signal) {
    std::ifstream children("/proc/" + std::to_string(g_child) + "/task/" + std::to_string(g_child) + "/children");
    bool any = false;
    for (pid_t pid = 0; children >> pid; any = true) ::kill(pid, signal);
    if (!any) ::kill(g_child, signal);
}

int run(const fs::path& folder, const std::vector<fs::path>& picked, char** argv) {
    const char* machine = std::getenv("ULVO_MACHINE");
    if (machine == nullptr || *machine == '\0') {
        std::cerr << "ulvo-file-audit: ULVO_MACHINE names no machine folder\n";
        return 2;
    }
    fs::create_directories(folder);
    std::string pattern = (folder / "run-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("ulvo-file-audit: mkdtemp");
        return 2;
    }
    const fs::path place = pattern;
    const fs::path program = fs::absolute(argv[0]);
    std::vector<AuditRoot> roots;
    for (const fs::path& file : picked) roots.push_back({"", fs::absolute(file)});
    roots.insert(roots.end(), {{"data", place / "data" / "ulvo"}, {"xdgdata", place / "data"},
                                          {"config", place / "config"},      {"runtime", place / "runtime"},
                                          {"home", place / "home"},          {"work", place / "work"},
                                          {"share", program.parent_path().parent_path() / "share" / "ulvo"},
                                          {"machine", fs::absolute(machine)}});
    std::ofstream list(place / "roots");
    for (const AuditRoot& root : roots) list << root.name << '\t' << root.folder.string() << '\n';
    list.close();
    for (const char* name : {"data", "config", "runtime", "home", "work"}) {
        fs::create_directories(place / name);
        fs::permissions(place / name, fs::perms::owner_all);
    }
    std::vector<std::string> words{program.string()};
    for (char** arg = argv + 1; *arg != nullptr; ++arg) words.emplace_back(*arg);
    std::vector<std::string> command = ulvo::test::auditedCommand(place / "trace", words);

    g_child = ::fork();
    if (g_child < 0) return 2;
    if (g_child == 0) {
        ::setenv("HOME", (place / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (place / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (place / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (place / "runtime").c_str(), 1);
        if (::chdir((place / "work").c_str()) != 0) ::_exit(127);
        std::vector<char*> args;
        for (std::string& word : command) args.push_back(word.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    struct sigaction action {};
    action.sa_handler = remember;  // no SA_RESTART: the wait below returns to forward it
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
    int status = 0;
    for (;;) {
        if (g_signal != 0) forward(g_signal);
        g_signal = 0;
        if (::waitpid(g_child, &status, 0) == g_child) break;
        if (errno != EINTR) return 2;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

int check(const fs::path& folder) {
    int status = 0;
    size_t runs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_directory() || !fs::exists(entry.path() / "roots")) continue;
        ++runs;
        std::vector<AuditRoot> roots;
        std::ifstream in(entry.path() / "roots");
        for (std::string line; std::getline(in, line);) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos) roots.push_back({line.substr(0, tab), line.substr(tab + 1)});
        }
        const ulvo::test::AuditFindings findings = ulvo::test::auditTrace(entry.path() / "trace", roots);
        if (findings.audited == 0) {
            std::cout << entry.path().string() << ": the trace saw nothing of the machine\n";
            status = 1;
        }
        for (const std::string& line : findings.unlisted) {
            std::cout << entry.path().string() << ": not in the file list, or not its way: " << line << '\n';
            status = 1;
        }
    }
    if (runs == 0) {
        std::cout << folder.string() << ": no audited run\n";
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--check") return check(argv[2]);
    std::vector<fs::path> picked;
    int at = 2;
    for (; at + 1 < argc && std::string(argv[at]) == "--picked"; at += 2) picked.emplace_back(argv[at + 1]);
    if (argc >= 4 && at + 1 < argc && std::string(argv[at]) == "--") return run(argv[1], picked, argv + at + 1);
    std::cerr << "usage: ulvo-file-audit FOLDER [--picked FILE]... -- PROGRAM [ARGUMENT...] | ulvo-file-audit --check FOLDER\n";
    return 2;
}
