// Children that tests start: the lab, programs of the suite, tools. Each one ends when the
// test process dies, however it dies, so no test leaves one behind.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ulvo::test {

struct ChildOptions {
    int output = -1;             // its standard output and error; -1: nowhere
    int deathSignal = SIGTERM;   // what it gets when the test process ends
    int keepFd = -1;             // a descriptor that it inherits
    std::filesystem::path folder;  // where it runs; empty: here
};

// Starts args[0] (looked up in PATH when it has no slash) with args, its input empty.
pid_t spawnChild(const std::vector<std::string>& args, const ChildOptions& options = {});
// Waits for the child's end; its status as waitpid gives it.
int waitChild(pid_t pid);

}  // namespace ulvo::test
