/*
 * Starts a test's child with fork and execvp, copying the arguments first so that argv can point
 * at writable strings, and reaps it with waitpid, retrying whenever a signal interrupts the wait.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace ulvo::test {

pid_t spawnChild(const std::vector<std::string>& args, const ChildOptions& options) {
    std::vector<std::string> text = args;
    std::vector<char*> argv;
    for (std::string& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The death signal is armed before the parent is checked: a parent that died between fork
        // and prctl has already left the child with another parent, so the child exits rather than
        // outlive the test.
        prctl(PR_SET_PDEATHSIG, options.deathSignal);
        if (getppid() != parent) _exit(127);
        const int null = open("/dev/null", O_RDWR);
        const int out = options.output >= 0 ? options.output : null;
        dup2(null, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        if (options.keepFd >= 0) fcntl(options.keepFd, F_SETFD, 0);
        if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) throw std::runtime_error("fork failed");
    return pid;
}

int waitChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace ulvo::test
