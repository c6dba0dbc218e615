// The command line as both front ends read it: each argument list with what it asks for, the text
// shown and the exit code.
#include "shell/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs argument lists through readCommandLine and compares the action, exit code and text it
// returns. The table covers ordinary lists, one row each, and a single loop adds the program's
// path in front and checks them. Two further tests hold the help text to the accepted options and
// the text buffer to its size.
struct CommandLineCase {
    const char* name;
    std::vector<const char*> arguments; // after the program's path
    StartAction action;
    int exitCode;
    std::string text; // the whole text, or its first line when it ends with "..."
};

const std::string UnknownBogus =
    "vorlix: unknown option '--bogus'\nTry 'vorlix --help' for the options.\n";

// The first argument that decides the outcome ends the matter: --version before --help shows the
// version, and --bogus before --help is bad usage. Bad usage exits with 2, everything else with 0.
const CommandLineCase Cases[] = {
    {"no arguments", {}, StartAction::Play, 0, ""},
    {"help", {"--help"}, StartAction::ShowHelp, 0, "Usage: vorlix [OPTION]..."},
    {"version", {"--version"}, StartAction::ShowVersion, 0, "VORLIX K/8 0.10\n"},
    {"the first of help and version wins",
     {"--version", "--help"},
     StartAction::ShowVersion,
     0,
     "VORLIX K/8 0.10\n"},
    {"unknown long option", {"--bogus"}, StartAction::BadUsage, 2, UnknownBogus},
    {"unknown option before help", {"--bogus", "--help"}, StartAction::BadUsage, 2, UnknownBogus},
    {"unknown short option",
     {"-x"},
     StartAction::BadUsage,
     2,
     "vorlix: unknown option '-x'\nTry 'vorlix --help' for the options.\n"},
    {"option with a value it does not take",
     {"--help=yes"},
     StartAction::BadUsage,
     2,
     "vorlix: unknown option '--help=yes'..."},
    {"argument that is no option",
     {"level3"},
     StartAction::BadUsage,
     2,
     "vorlix: unexpected argument 'level3'\nTry 'vorlix --help' for the options.\n"},
    {"empty argument", {""}, StartAction::BadUsage, 2, "vorlix: unexpected argument ''..."},
};

TEST(CommandLine, EachArgumentListGivesItsActionTextAndExitCode) {
    for (const CommandLineCase& c : Cases) {
        SCOPED_TRACE(c.name);
        // Unlike the argv of main, this list has no null after its last entry, so the reader must
        // stop at the count it is given.
        std::vector<const char*> argv{"/usr/games/vorlix"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        StartOptions options = readCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.action, c.action);
        EXPECT_EQ(options.exitCode, c.exitCode);
        std::string text = options.text;
        // The three dots are a marker and are cut off before comparing: "vorlix: unexpected
        // argument ''..." must equal the text up to its first newline, not merely begin it.
        if (c.text.ends_with("...")) {
            std::string firstLine = c.text.substr(0, c.text.size() - 3);
            EXPECT_EQ(text.substr(0, text.find('\n')), firstLine);
        } else {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(CommandLine, HelpNamesEveryOptionItAccepts) {
    const char* argv[] = {"vorlix", "--help"};
    std::string help = readCommandLine(2, argv).text;
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        // The newline and two spaces demand that the option opens an indented line of its own; a
        // mention within a sentence would not match.
        EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos);
        const char* alone[] = {"vorlix", option};
        EXPECT_NE(readCommandLine(2, alone).action, StartAction::BadUsage);
    }
    EXPECT_EQ(help.back(), '\n');
}

// An argument too long for the text is cut, and the text still ends inside its buffer.
TEST(CommandLine, AnOverlongArgumentIsCutToTheText) {
    std::string longOption = "--" + std::string(3000, 'x');
    const char* argv[] = {"vorlix", longOption.c_str()};
    StartOptions options = readCommandLine(2, argv);
    EXPECT_EQ(options.exitCode, 2);
    std::string text = options.text;
    // One byte of the buffer is kept for the terminating null, so a full text is one shorter than
    // the array.
    EXPECT_EQ(text.size(), sizeof options.text - 1);
    EXPECT_EQ(text.substr(0, 26), "vorlix: unknown option '--");
}

} // namespace
