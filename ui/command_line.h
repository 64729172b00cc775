// The command line of every program of the suite. The programs read no arguments of their
// own; a Linux desktop expects --help and --version to print and end before any window,
// display or library is touched, and anything else to be refused with the usage.
//
//   int main(int argc, char** argv) {
//       ulvo::ui::answerCommandLine(argc, argv, {"Fennick", "writes the firmware ..."});
//       ...
//
// No Qt here: ulvo-probe answers through it too, and it runs before any QApplication.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ulvo::ui {

struct ProgramOption {
    std::string name;     // "--no-scan"
    std::string meaning;  // one line for --help
};

struct ProgramAbout {
    ProgramAbout(std::string programName, std::string oneLine, std::string moreLines = {},
                 std::vector<ProgramOption> ownOptions = {})
        : program(std::move(programName)), summary(std::move(oneLine)), description(std::move(moreLines)),
          options(std::move(ownOptions)) {}

    std::string program;                 // the command's name, as installed: "WLumora"
    std::string summary;                 // what it is, one line
    std::string description;             // more lines for --help; may be empty
    std::vector<ProgramOption> options;  // what else the program reads (ulvo-probe's)
};

struct CommandLineAnswer {
    bool run = true;          // false: the program ends at once with exitCode
    int exitCode = 0;         // 0 for --help and --version, 2 for anything unknown
    std::string output;       // for standard output
    std::string errorOutput;  // for standard error
    std::vector<std::string> options;  // the program's own options given, in their order
};

// The answer to args (argv without argv[0]), read in their order: --help or --version prints
// and ends, an argument that is none of the program's options is refused; when neither came,
// the program runs with its own options given.
CommandLineAnswer answerCommandLine(const std::vector<std::string>& args, const ProgramAbout& about);

// Prints the answer and ends the process when it says so; otherwise returns the program's
// own options given.
std::vector<std::string> answerCommandLine(int argc, char** argv, const ProgramAbout& about);

// "<program> <suite version>", as --version prints it.
std::string versionLine(const ProgramAbout& about);

}  // namespace ulvo::ui
