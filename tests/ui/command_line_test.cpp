// Every program's command line: --help and --version print and end with 0, anything else
// is refused with the usage and 2, and only the program's own options let it run.
#include "ui/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace command_line_cases {

using ulvo::ui::answerCommandLine;
using ulvo::ui::ProgramAbout;

// The probe has a longer description and two options of its own. Its help prints the description
// as a paragraph after a blank line, and lists its own options, in the order given, before --help
// and --version.
const ProgramAbout kProbeAbout{"ulvo-probe", "prints the card", "Prints more.",
                          {{"--no-scan", "no networks"}, {"--quiet", "less"}}};
// With no description and no options, the panel's help skips the description paragraph, and its
// usage offers only --help and --version.
const ProgramAbout kPanelAbout{"WLumora", "the tray panel"};
// Option names at the width of the help's name column and past it.
const ProgramAbout kWideAbout{"wide", "long options", "", {{"--thirteen-ch", "a"}, {"--fourteen-chr", "b"}, {"--fifteen-chars", "c"}}};

// One row of the table: the arguments that follow the program's name, and every field the answer
// must hold. about is a reference, so the ProgramAbout it names must outlive the table, as the
// namespace constants above do.
struct CommandLineCase {
    const char* name;
    const ProgramAbout& about;
    std::vector<std::string> args;
    // When run is false the program must not start, and exitCode is its ending status: 0 after
    // --help or --version, 2 after a refusal.
    bool run;
    int exitCode;
    std::string output;       // the whole standard output
    std::string errorOutput;  // the whole standard error
    // The own options the program starts with, kept in the order given; empty in every row where
    // run is false.
    std::vector<std::string> options;
};

// The usage lists the program's own options first, then --help and --version, separated by " | ".
const std::string kPanelUsage = "Usage: WLumora [--help | --version]\n";
const std::string kProbeUsage = "Usage: ulvo-probe [--no-scan | --quiet | --help | --version]\n";
// Each option name is padded to a 14-character column: "--help" (6) takes 8 spaces and "--version"
// (9) takes 5. kWideAbout shows the edge: "--thirteen-ch" (13) gets one space, and
// "--fourteen-chr" (14) and longer names still keep a single space.
const std::string kPanelHelp = kPanelUsage +
                               "WLumora: the tray panel\n"
                               "\n"
                               "Options:\n"
                               "  --help        print this help and end\n"
                               "  --version     print the version and end\n";
const std::string kProbeHelp = kProbeUsage +
                               "ulvo-probe: prints the card\n"
                               "\n"
                               "Prints more.\n"
                               "\n"
                               "Options:\n"
                               "  --no-scan     no networks\n"
                               "  --quiet       less\n"
                               "  --help        print this help and end\n"
                               "  --version     print the version and end\n";
// Builds the whole standard error of a refusal. shown is the argument as printed: characters below
// 0x20 and DEL become '?', and the text is cut to 80 characters. So "a\x1b[2Jb\n" is shown as
// "a?[2Jb?".
std::string refusedText(const std::string& program, const std::string& usage, const std::string& shown) {
    return program + ": unknown argument '" + shown + "'\n" + usage + "Try '" + program + " --help' for more information.\n";
}

// Arguments are read left to right, and the first that decides ends the reading. "--version
// --help" prints only the version, and "--x --help" is refused rather than helped. Own options are
// matched whole, and only for the program whose about lists them.
const CommandLineCase kCommandLineCases[] = {
    {"nothing runs the window program", kPanelAbout, {}, true, 0, "", "", {}},
    {"--version prints the name and the suite's version", kPanelAbout, {"--version"}, false, 0, "WLumora 1.0.0\n", "", {}},
    {"--help prints the usage and what the program is", kPanelAbout, {"--help"}, false, 0, kPanelHelp, "", {}},
    {"--help lists the program's own options", kProbeAbout, {"--help"}, false, 0, kProbeHelp, "", {}},
    {"a long option name keeps a space before its meaning", kWideAbout, {"--help"}, false, 0,
     "Usage: wide [--thirteen-ch | --fourteen-chr | --fifteen-chars | --help | --version]\n"
     "wide: long options\n"
     "\n"
     "Options:\n"
     "  --thirteen-ch a\n"
     "  --fourteen-chr b\n"
     "  --fifteen-chars c\n"
     "  --help        print this help and end\n"
     "  --version     print the version and end\n",
     "", {}},
    {"the first of --help and --version answers", kPanelAbout, {"--version", "--help"}, false, 0, "WLumora 1.0.0\n", "", {}},
    {"--help after an own option still answers", kProbeAbout, {"--no-scan", "--help"}, false, 0, kProbeHelp, "", {}},
    {"an unknown option is refused", kPanelAbout, {"--verbose"}, false, 2, "", refusedText("WLumora", kPanelUsage, "--verbose"), {}},
    {"a plain word is refused", kPanelAbout, {"file.txt"}, false, 2, "", refusedText("WLumora", kPanelUsage, "file.txt"), {}},
    {"Qt's own options are not read", kPanelAbout, {"-platform", "offscreen"}, false, 2, "",
     refusedText("WLumora", kPanelUsage, "-platform"), {}},
    {"-h is not --help", kPanelAbout, {"-h"}, false, 2, "", refusedText("WLumora", kPanelUsage, "-h"), {}},
    {"an option of another program is refused", kPanelAbout, {"--no-scan"}, false, 2, "",
     refusedText("WLumora", kPanelUsage, "--no-scan"), {}},
    {"an unknown option before --help is refused first", kPanelAbout, {"--x", "--help"}, false, 2, "",
     refusedText("WLumora", kPanelUsage, "--x"), {}},
    {"an empty argument is refused", kPanelAbout, {""}, false, 2, "", refusedText("WLumora", kPanelUsage, ""), {}},
    {"control characters are not echoed to the terminal", kPanelAbout, {"a\x1b[2Jb\n"}, false, 2, "",
     refusedText("WLumora", kPanelUsage, "a?[2Jb?"), {}},
    // The edges of what is shown as given: 0x1F and DEL are replaced, a space and '~' stay.
    {"the last control character and DEL are replaced", kPanelAbout, {"\x1f \x7f~"}, false, 2, "",
     refusedText("WLumora", kPanelUsage, "? ?~"), {}},
    {"a long argument is shown cut", kPanelAbout, {std::string(200, 'x')}, false, 2, "",
     refusedText("WLumora", kPanelUsage, std::string(80, 'x')), {}},
    {"an own option runs the program with it", kProbeAbout, {"--no-scan"}, true, 0, "", "", {"--no-scan"}},
    {"own options are kept in their order", kProbeAbout, {"--quiet", "--no-scan"}, true, 0, "", "", {"--quiet", "--no-scan"}},
    {"an own option with an unknown one is refused", kProbeAbout, {"--no-scan", "--scan"}, false, 2, "",
     refusedText("ulvo-probe", kProbeUsage, "--scan"), {}},
    {"an own option is matched whole", kProbeAbout, {"--no-scan=1"}, false, 2, "",
     refusedText("ulvo-probe", kProbeUsage, "--no-scan=1"), {}},
};

// The vector form returns its answer instead of printing or exiting, so each row's five fields can
// be compared directly.
TEST(CommandLine, AnswersEveryCase) {
    for (const CommandLineCase& c : kCommandLineCases) {
        SCOPED_TRACE(c.name);
        const auto answer = answerCommandLine(c.args, c.about);
        EXPECT_EQ(answer.run, c.run);
        EXPECT_EQ(answer.exitCode, c.exitCode);
        EXPECT_EQ(answer.output, c.output);
        EXPECT_EQ(answer.errorOutput, c.errorOutput);
        EXPECT_EQ(answer.options, c.options);
    }
}

// The argc/argv form prints, and for --help, --version and refusals ends the process. Each such
// case therefore runs in a death test, whose regexes are anchored at the start of the stream.
TEST(CommandLine, TheProcessEndsWithTheAnswersCode) {
    const struct {
        const char* arg;
        int code;
        const char* output;       // on standard output
        const char* errorOutput;  // on standard error
    } cases[] = {{"--version", 0, "^WLumora 1\\.0\\.0\n$", "^$"},
                 {"--help", 0, "^Usage: WLumora \\[--help \\| --version\\]\nWLumora: the tray panel\n", "^$"},
                 {"--bogus", 2, "^$", "^WLumora: unknown argument '--bogus'\nUsage: WLumora "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        char program[] = "WLumora";
        std::string arg = c.arg;
        char* argv[] = {program, arg.data(), nullptr};
        // This checks the exit code and standard error. "^$" for --version and --help requires
        // that nothing at all is written there.
        EXPECT_EXIT(answerCommandLine(2, argv, kPanelAbout), ::testing::ExitedWithCode(c.code), c.errorOutput);
        // A death test reads standard error alone: here standard output takes its place.
        EXPECT_EXIT(
            {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                const int nowhere = open("/dev/null", O_WRONLY);
                dup2(nowhere, STDERR_FILENO);
                answerCommandLine(2, argv, kPanelAbout);
            },
            ::testing::ExitedWithCode(c.code), c.output);
    }
    // With only the program's name, the call returns in the test's own process. Its result is
    // expected empty.
    char program[] = "WLumora";
    char* argv[] = {program, nullptr};
    EXPECT_TRUE(answerCommandLine(1, argv, kPanelAbout).empty()) << "no argument: the program runs";
    // A start through execve with an empty argument list: not even the program's name.
    char* none[] = {nullptr};
    // With argc 0 there is neither a name nor an argument. The answer is still that the program
    // runs and the call returns.
    EXPECT_TRUE(answerCommandLine(0, none, kPanelAbout).empty()) << "nothing at all: the program runs";
}

}  // namespace command_line_cases
