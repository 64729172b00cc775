/*
 * Checks arguments against the options a ProgramAbout declares. --help or --version stops at once
 * with the help or version text. An unknown argument stops with exit code 2 and a message for
 * stderr. Otherwise the known options come back in the order given. The argc/argv overload prints
 * the answer's texts and exits the process whenever the answer says not to run.
 */
#include "ui/command_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ulvo::ui {

namespace {

std::string usageLine(const ProgramAbout& about) {
    std::string line = "Usage: " + about.program + " [";
    for (const auto& option : about.options) line += option.name + " | ";
    // With the single option --no-scan, the usage line reads: Usage: ulvo-probe [--no-scan |
    // --help | --version].
    return line + "--help | --version]\n";
}

std::string helpText(const ProgramAbout& about) {
    std::string text = usageLine(about) + about.program + ": " + about.summary + "\n";
    if (!about.description.empty()) text += "\n" + about.description + "\n";
    text += "\nOptions:\n";
    auto row = [&text](const std::string& name, const std::string& meaning) {
        // Names are padded to column 14, and a name of 14 or more characters gets a single space.
        // "--help", six characters long, gets eight spaces.
        text += "  " + name + std::string(name.size() < 14 ? 14 - name.size() : 1, ' ') + meaning + "\n";
    };
    for (const auto& option : about.options) row(option.name, option.meaning);
    row("--help", "print this help and end");
    row("--version", "print the version and end");
    return text;
}

}  // namespace

std::string versionLine(const ProgramAbout& about) { return about.program + " " + ULVO_SUITE_VERSION + "\n"; }

CommandLineAnswer answerCommandLine(const std::vector<std::string>& args, const ProgramAbout& about) {
    CommandLineAnswer answer;
    for (const auto& arg : args) {
        // The first --help or --version wins even after valid options. Options gathered so far are
        // dropped, and later arguments are never checked.
        if (arg == "--help" || arg == "--version") {
            answer.run = false;
            answer.output = arg == "--help" ? helpText(about) : versionLine(about);
            answer.options.clear();
            return answer;
        }
        const bool own = std::any_of(about.options.begin(), about.options.end(),
                                     [&arg](const ProgramOption& option) { return option.name == arg; });
        if (!own) {
            answer.run = false;
            answer.exitCode = 2;
            // Shown bounded and printable, whatever was given.
            std::string shown = arg.substr(0, 80);
            for (char& c : shown)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
            answer.errorOutput = about.program + ": unknown argument '" + shown + "'\n" + usageLine(about) +
                                 "Try '" + about.program + " --help' for more information.\n";
            answer.options.clear();
            return answer;
        }
        answer.options.push_back(arg);
    }
    return answer;
}

std::vector<std::string> answerCommandLine(int argc, char** argv, const ProgramAbout& about) {
    // Skips argv[0], the program's own name. When argc is 0, the list is empty.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    CommandLineAnswer answer = answerCommandLine(args, about);
    if (answer.run) return answer.options;
    std::fputs(answer.output.c_str(), stdout);
    std::fputs(answer.errorOutput.c_str(), stderr);
    std::fflush(nullptr);
    std::exit(answer.exitCode);
}

}  // namespace ulvo::ui
