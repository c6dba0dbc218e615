// The program's command line: --help, --version, the ways to start a versus game, and a clear
// error for anything else.
#include "game/options.h"

#include "game/replay_file.h"
#include "game/settings.h"

#include <cstring>
#include <string_view>

namespace {

// The strength range stands here and in the refusal message as plain text, while the check uses
// PracticeStrengths; a change to that constant means editing both texts.
const char HelpText[] =
    "Usage: vorlix [OPTION]\n"
    "VORLIX K/8, a puzzle game of rising coloured blocks, played alone or\n"
    "against a second player over TCP. With no option the game starts on its\n"
    "title screen.\n"
    "\n"
    "  --practice [STRENGTH]  play against the computer on this machine; STRENGTH\n"
    "                         from 1 (a beginner beats it) to 5 (the strongest),\n"
    "                         3 by default\n"
    "  --serve [PORT]         wait for another player on PORT (default 50000), as\n"
    "                         F2 and its dialog do\n"
    "  --connect HOST[:PORT]  connect to the player waiting on HOST (default port\n"
    "                         50000), as F3 and its dialog do; an IPv6 address\n"
    "                         with a port in brackets: [2001:db8::1]:50000\n"
    "  --replay FILE          watch the replay FILE (a FILE.vxr alone does too)\n"
    "  --no-router            a server never asks the home router to forward its\n"
    "                         port\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n";

// Adds part to the end of the text, as much of it as fits.
void append(StartOptions& options, std::string_view part) {
    // The end is found anew on each call, which lets calls be chained; the text must already be
    // terminated before the first one.
    std::size_t length = std::strlen(options.text);
    // One byte is held back for the terminator, so a full text leaves room 0 and further parts are
    // dropped.
    std::size_t room = sizeof options.text - 1 - length;
    std::size_t count = part.size() < room ? part.size() : room;
    // Also covers the parts show leaves at their default: an empty view may have a null data
    // pointer, which must not reach memcpy.
    if (count == 0) {
        return;
    }
    std::memcpy(options.text + length, part.data(), count);
    options.text[length + count] = '\0';
}

// Builds a fresh StartOptions, so whatever readCommandLine had gathered before is not carried into
// a help, version or error result.
StartOptions show(StartAction action, std::string_view first, std::string_view second = {},
                  std::string_view third = {}) {
    StartOptions options;
    options.action = action;
    options.exitCode = action == StartAction::BadUsage ? 2 : 0;
    append(options, first);
    append(options, second);
    append(options, third);
    return options;
}

// Gives, for example, "vorlix: unknown option '--foo'" and then the hint. show takes three parts,
// so the argument and the closing quote are appended afterwards.
StartOptions badUsage(std::string_view problem, std::string_view argument) {
    StartOptions options = show(StartAction::BadUsage, "vorlix: ", problem, " '");
    append(options, argument);
    append(options, "'\nTry 'vorlix --help' for the options.\n");
    return options;
}

bool copyInto(char* target, std::size_t capacity, std::string_view text) {
    // Equality is refused too, because the terminator needs a byte: a capacity of 8 takes at most
    // 7 characters. Unlike append, nothing is cut, and the target is unchanged on refusal.
    if (text.size() >= capacity) {
        return false;
    }
    std::memcpy(target, text.data(), text.size());
    target[text.size()] = '\0';
    return true;
}

} // namespace

// The returned host and port are views into value, so they last only as long as its characters do.
// Only the shape is judged here; an empty host and the port's range are left to the caller.
HostAndPort splitHostAndPort(std::string_view value) {
    HostAndPort parts;
    std::size_t colon = std::string_view::npos;
    if (value.starts_with('[')) {
        const std::size_t close = value.find(']');
        // After the closing bracket only the end or a colon may follow. The size test comes first
        // so that value[close + 1] is never read past the end.
        if (close == std::string_view::npos ||
            (close + 1 < value.size() && value[close + 1] != ':')) {
            parts.valid = false;
            return parts;
        }
        // For "[a::b]:70" close is 5, so the host is the 4 characters "a::b", the colon is at 6
        // and the port is "70".
        parts.host = value.substr(1, close - 1);
        colon = close + 1 < value.size() ? close + 1 : std::string_view::npos;
    } else {
        colon = value.find(':');
        if (colon != std::string_view::npos &&
            value.find(':', colon + 1) != std::string_view::npos) {
            colon = std::string_view::npos; // a bare IPv6 address
        }
        // With one colon, "pc:70" gives "pc"; with none or several, colon is npos and substr takes
        // the whole value.
        parts.host = value.substr(0, colon);
    }
    if (colon != std::string_view::npos) {
        // Keeps "pc:" apart from "pc": the first has a port, though an empty one, and the caller
        // still checks it.
        parts.hasPort = true;
        parts.port = value.substr(colon + 1);
    }
    return parts;
}

// Reads the arguments once from left to right, and the first help, version or error ends the
// reading, so later arguments are not looked at. Values that are kept are copied into the result's
// own buffers.
StartOptions readCommandLine(int argc, const char* const* argv) {
    StartOptions result;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help") {
            return show(StartAction::ShowHelp, HelpText);
        }
        if (argument == "--version") {
            return show(StartAction::ShowVersion, "VORLIX K/8 ", GameVersion, "\n");
        }
        if (argument == "--no-router") {
            result.noRouter = true;
            continue;
        }
        const bool practice = argument == "--practice";
        const bool serve = argument == "--serve";
        const bool connect = argument == "--connect";
        if (practice || serve || connect) {
            // Refuses a repeat of the same option as well as a mix of two.
            if (result.connection != StartConnection::None) {
                return badUsage("only one of --practice, --serve and --connect, not", argument);
            }
            // The value that may follow: anything that is no option.
            std::string_view value;
            // An argument with a leading dash is left for the next round, so "--practice -1" ends
            // as an unknown option. An empty argument is consumed, and then counts as no value.
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                value = argv[++i];
            }
            if (practice) {
                result.connection = StartConnection::Practice;
                // The assignment sits behind the empty test, so strength keeps its default when no
                // value was given. A negative result means refusal, and the fresh result of
                // badUsage leaves it behind.
                if (!value.empty() && (result.strength = static_cast<int>(
                                           wholeNumberIn(value, 1, PracticeStrengths))) < 0) {
                    return badUsage("no strength from 1 to 5:", value);
                }
                // Lets the caller tell a typed 3 from the default.
                result.strengthGiven = !value.empty();
            } else if (serve) {
                result.connection = StartConnection::Serve;
                // The range is checked first, then the port is kept as text; without a value
                // result.port stays as it was.
                if (!value.empty() && (wholeNumberIn(value, 1, 65535) < 0 ||
                                       !copyInto(result.port, sizeof result.port, value))) {
                    return badUsage("no port from 1 to 65535:", value);
                }
            } else {
                result.connection = StartConnection::Connect;
                const HostAndPort target = splitHostAndPort(value);
                // A missing value arrives here as an empty view and is refused for its empty host.
                if (!target.valid || target.host.empty() ||
                    !copyInto(result.host, sizeof result.host, target.host)) {
                    return badUsage("no host to connect to in", value);
                }
                if (target.hasPort) {
                    if (wholeNumberIn(target.port, 1, 65535) < 0 ||
                        !copyInto(result.port, sizeof result.port, target.port)) {
                        return badUsage("no port from 1 to 65535:", target.port);
                    }
                }
            }
            continue;
        }
        const bool replay = argument == "--replay";
        // The desktop hands a replay file over as the argument alone.
        if (replay || (argument.size() > 4 && argument.ends_with(ReplayFileExtension))) {
            // The first character doubles as the mark that a file was given, which works because
            // an empty name is refused below.
            if (result.replayFile[0] != '\0') {
                return badUsage("only one replay to watch, not", argument);
            }
            if (replay && i + 1 >= argc) {
                return badUsage("no replay file after", argument);
            }
            // The argument after --replay is taken even if it begins with a dash, unlike the
            // optional values above.
            std::string_view file = replay ? std::string_view(argv[++i]) : argument;
            if (file.empty() || !copyInto(result.replayFile, sizeof result.replayFile, file)) {
                return badUsage("no replay file to watch in", file);
            }
            continue;
        }
        // Must come after all the known options, as it takes whatever else begins with a dash.
        if (argument.starts_with("-")) {
            return badUsage("unknown option", argument);
        }
        return badUsage("unexpected argument", argument);
    }
    return result;
}
