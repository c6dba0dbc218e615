// The command line as both front ends read it: each argument list with what it asks for, the text
// shown and the exit code.
#include "game/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table that EachArgumentListGivesItsActionTextAndExitCode walks: what is typed,
// and the three things the reader must answer with. The name goes into the failure trace, so a row
// can be found without counting.
struct CommandLineCase {
    const char* name;
    // Kept as pointers, which is enough because the rows hold string literals that outlive every
    // test.
    std::vector<const char*> arguments; // after the program's path
    StartAction action;
    int exitCode;
    std::string text; // the whole text, or its first line when it ends with "..."
};

// Shared by two rows, --bogus alone and --bogus before --help: the same text in both shows that
// the first bad argument decides and a later --help does not rescue the line. It has to stand
// above Cases, which copies it while the globals of this file are initialized in order.
const std::string UnknownBogus =
    "vorlix: unknown option '--bogus'\nTry 'vorlix --help' for the options.\n";

// Every BadUsage row expects exit code 2 and every other row 0. Several rows pin down which
// complaint wins: in "--serve --connect localhost" the word after --serve starts with a dash, so
// it is not tried as a port and the complaint is about the second way to start. Messages about a
// host quote the whole value, as in '[]:50000', while those about a port quote only the port part,
// as in '65536' out of example.org:65536.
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
    {"a strength out of range",
     {"--practice", "6"},
     StartAction::BadUsage,
     2,
     "vorlix: no strength from 1 to 5: '6'\nTry 'vorlix --help' for the options.\n"},
    {"a port that is no number",
     {"--serve", "5x"},
     StartAction::BadUsage,
     2,
     "vorlix: no port from 1 to 65535: '5x'..."},
    {"port 0",
     {"--serve", "0"},
     StartAction::BadUsage,
     2,
     "vorlix: no port from 1 to 65535: '0'..."},
    {"a port past 65535",
     {"--connect", "example.org:65536"},
     StartAction::BadUsage,
     2,
     "vorlix: no port from 1 to 65535: '65536'..."},
    {"connect without a host",
     {"--connect"},
     StartAction::BadUsage,
     2,
     "vorlix: no host to connect to in ''..."},
    {"connect to a port alone",
     {"--connect", ":5000"},
     StartAction::BadUsage,
     2,
     "vorlix: no host to connect to in ':5000'..."},
    {"an IPv6 address whose bracket is left open",
     {"--connect", "[2001:db8::1:50000"},
     StartAction::BadUsage,
     2,
     "vorlix: no host to connect to in '[2001:db8::1:50000'..."},
    {"something after an IPv6 address's bracket but a port",
     {"--connect", "[::1]50000"},
     StartAction::BadUsage,
     2,
     "vorlix: no host to connect to in '[::1]50000'..."},
    {"empty brackets",
     {"--connect", "[]:50000"},
     StartAction::BadUsage,
     2,
     "vorlix: no host to connect to in '[]:50000'..."},
    {"an IPv6 address with an empty port",
     {"--connect", "[::1]:"},
     StartAction::BadUsage,
     2,
     "vorlix: no port from 1 to 65535: ''..."},
    {"two ways to start",
     {"--serve", "--connect", "localhost"},
     StartAction::BadUsage,
     2,
     "vorlix: only one of --practice, --serve and --connect, not '--connect'..."},
    {"a second value",
     {"--practice", "2", "3"},
     StartAction::BadUsage,
     2,
     "vorlix: unexpected argument '3'..."},
    {"replay without a file",
     {"--replay"},
     StartAction::BadUsage,
     2,
     "vorlix: no replay file after '--replay'\nTry 'vorlix --help' for the options.\n"},
    {"two replays",
     {"--replay", "a.vxr", "b.vxr"},
     StartAction::BadUsage,
     2,
     "vorlix: only one replay to watch, not 'b.vxr'..."},
    {"an empty replay file name",
     {"--replay", ""},
     StartAction::BadUsage,
     2,
     "vorlix: no replay file to watch in ''..."},
    {"the extension alone is no replay file",
     {".vxr"},
     StartAction::BadUsage,
     2,
     "vorlix: unexpected argument '.vxr'..."},
};

// The replay a command line names, by the option or as the desktop hands it over.
TEST(CommandLine, AReplayFileIsNamedByTheOptionOrAlone) {
    // After --replay any name that is not empty is a file, even one without the .vxr extension or
    // one that starts with a dash, such as -odd.bin. A name standing alone is taken for its
    // extension. The last row, with no arguments, shows that an empty replayFile means no replay
    // was asked for.
    const struct {
        std::vector<const char*> arguments;
        std::string file;
    } cases[] = {
        {{"--replay", "game.vxr"}, "game.vxr"},
        {{"--replay", "/tmp/a game"}, "/tmp/a game"},
        {{"--replay", "-odd.bin"}, "-odd.bin"},
        {{"/home/p/.local/share/vorlix/replays/x.vxr"},
         "/home/p/.local/share/vorlix/replays/x.vxr"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        // The program's name takes the first place, so the count passed is one more than the row's
        // arguments. Unlike the argv of main, this vector has no null pointer at its end, so the
        // reader must go by the count alone.
        std::vector<const char*> argv{"vorlix"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        StartOptions options = readCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.action, StartAction::Play) << c.file;
        EXPECT_EQ(std::string(options.replayFile), c.file);
    }
}

// What Play starts with for each way the command line names.
struct StartCase {
    const char* name;
    std::vector<const char*> arguments;
    // None stands for two things: the title when the row has no arguments, and a line that ends in
    // the help when it has some.
    StartConnection connection;
    std::string host;
    // Text, not a number: the port is carried as it was typed, or as "50000" when none was given.
    std::string port;
    int strength;
};

// Each row that plays lists all four answers, including those its option does not set, so a way to
// start that disturbs another's default fails here. For example, "--serve 65535" must still leave
// the host at localhost and the strength at 3.
TEST(CommandLine, EachWayToStartCarriesItsAnswers) {
    const StartCase cases[] = {
        {"the title", {}, StartConnection::None, "localhost", "50000", 3},
        {"practice at the default strength",
         {"--practice"},
         StartConnection::Practice,
         "localhost",
         "50000",
         3},
        {"practice at strength 5",
         {"--practice", "5"},
         StartConnection::Practice,
         "localhost",
         "50000",
         5},
        {"serve on the default port", {"--serve"}, StartConnection::Serve, "localhost", "50000", 3},
        {"serve on a port", {"--serve", "65535"}, StartConnection::Serve, "localhost", "65535", 3},
        {"connect to a host",
         {"--connect", "example.org"},
         StartConnection::Connect,
         "example.org",
         "50000",
         3},
        {"connect to a host and port",
         {"--connect", "192.168.0.7:1"},
         StartConnection::Connect,
         "192.168.0.7",
         "1",
         3},
        {"connect to an IPv6 address and port",
         {"--connect", "[2001:db8::1]:50001"},
         StartConnection::Connect,
         "2001:db8::1",
         "50001",
         3},
        {"connect to an IPv6 address in brackets",
         {"--connect", "[::1]"},
         StartConnection::Connect,
         "::1",
         "50000",
         3},
        {"connect to a bare IPv6 address, which has no port",
         {"--connect", "fd00::2:1"},
         StartConnection::Connect,
         "fd00::2:1",
         "50000",
         3},
        {"the value may follow another option's turn",
         {"--serve", "--help"},
         StartConnection::None,
         "localhost",
         "50000",
         3},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> argv{"vorlix"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        StartOptions options = readCommandLine(static_cast<int>(argv.size()), argv.data());
        // Only the "--serve --help" row comes here: --help is not swallowed as the port, and the
        // help wins over serving. The row's host, port and strength are not compared. A new row
        // with arguments that still leads to the title, such as --no-router alone, would wrongly
        // be expected to show the help, so it belongs in the router test below.
        if (c.connection == StartConnection::None && !c.arguments.empty()) {
            EXPECT_EQ(options.action, StartAction::ShowHelp);
            continue;
        }
        EXPECT_EQ(options.action, StartAction::Play);
        EXPECT_EQ(options.connection, c.connection);
        EXPECT_EQ(std::string(options.host), c.host);
        EXPECT_EQ(std::string(options.port), c.port);
        EXPECT_EQ(options.strength, c.strength);
    }
}

// The switch is independent of the way to start: before or after --serve it sets noRouter and
// leaves the connection and port as they would be without it. Alone it still leads to the title,
// with the default port.
TEST(CommandLine, NoRouterTurnsTheRouterOffWhereverItStands) {
    const struct {
        std::vector<const char*> arguments;
        bool noRouter;
        StartConnection connection;
        std::string port;
    } cases[] = {
        {{"--serve", "50001"}, false, StartConnection::Serve, "50001"},
        {{"--no-router", "--serve", "50001"}, true, StartConnection::Serve, "50001"},
        {{"--serve", "50001", "--no-router"}, true, StartConnection::Serve, "50001"},
        // It is no port: the default one is served.
        {{"--serve", "--no-router"}, true, StartConnection::Serve, "50000"},
        {{"--no-router"}, true, StartConnection::None, "50000"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"vorlix"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        StartOptions options = readCommandLine(static_cast<int>(argv.size()), argv.data());
        // A row that is wrongly refused shows the reader's own complaint in the failure message.
        SCOPED_TRACE(options.text);
        EXPECT_EQ(options.action, StartAction::Play);
        EXPECT_EQ(options.noRouter, c.noRouter);
        EXPECT_EQ(options.connection, c.connection);
        EXPECT_EQ(std::string(options.port), c.port);
    }
}

TEST(CommandLine, EachArgumentListGivesItsActionTextAndExitCode) {
    for (const CommandLineCase& c : Cases) {
        SCOPED_TRACE(c.name);
        // A full path here, while the expected texts begin with plain "vorlix:", shows that the
        // messages do not repeat the path the program was started by.
        std::vector<const char*> argv{"/usr/games/vorlix"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        StartOptions options = readCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(options.action, c.action);
        EXPECT_EQ(options.exitCode, c.exitCode);
        std::string text = options.text;
        // The three dots are a mark of the table and are cut off before comparing, so the help row
        // expects the first line "Usage: vorlix [OPTION]" without dots. A text that really ends in
        // three dots cannot be expected whole.
        if (c.text.ends_with("...")) {
            std::string firstLine = c.text.substr(0, c.text.size() - 3);
            // When the text has no newline, find gives npos and the whole text is compared.
            EXPECT_EQ(text.substr(0, text.find('\n')), firstLine);
        } else {
            EXPECT_EQ(text, c.text);
        }
    }
}

// Checks the help against the reader in both directions for each option listed: it has an entry in
// the help, and the reader accepts it. A new option must be added to this list by hand.
TEST(CommandLine, HelpNamesEveryOptionItAccepts) {
    const char* argv[] = {"vorlix", "--help"};
    // The text lives inside the returned options, a temporary that is gone after this statement,
    // so it is copied into a string here.
    std::string help = readCommandLine(2, argv).text;
    for (const char* option :
         {"--help", "--version", "--practice", "--serve", "--connect", "--replay", "--no-router"}) {
        SCOPED_TRACE(option);
        // The newline and two spaces before the name and the space after it match only an entry at
        // the start of its own line, so a mention of the option within another entry's description
        // does not count.
        EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos);
        const char* withValue[] = {"vorlix", option, "localhost"};
        // --connect and --replay take the value that follows; the others run without.
        int count = std::string(option) == "--connect" || std::string(option) == "--replay" ? 3 : 2;
        // Accepted means anything but BadUsage, since --help and --version do not lead to Play.
        EXPECT_NE(readCommandLine(count, withValue).action, StartAction::BadUsage);
    }
    // A help text cut short by its buffer would lose its final newline.
    EXPECT_EQ(help.back(), '\n');
}

// An argument too long for the text is cut, and the text still ends inside its buffer.
TEST(CommandLine, AnOverlongArgumentIsCutToTheText) {
    // 3002 characters, which must stay more than the text buffer can hold: if the buffer grows
    // past the whole message, nothing is cut and the size check below fails.
    std::string longOption = "--" + std::string(3000, 'x');
    const char* argv[] = {"vorlix", longOption.c_str()};
    StartOptions options = readCommandLine(2, argv);
    EXPECT_EQ(options.exitCode, 2);
    std::string text = options.text;
    // The text fills its array up to the last byte, which is left for the terminator.
    EXPECT_EQ(text.size(), sizeof options.text - 1);
    // The cut takes the end and keeps the beginning: 24 characters of message up to the quote,
    // then the option's two dashes.
    EXPECT_EQ(text.substr(0, 26), "vorlix: unknown option '--");
}

} // namespace
