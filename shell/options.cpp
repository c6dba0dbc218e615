// The program's command line: --help, --version, and a clear error for anything else.
#include "shell/options.h"

#include <cstring>
#include <string_view>

namespace {

// Turns the command line into a record that says whether to play or to show a text and exit, and
// with which code. The reader picks the case, and the text is then pieced together by appending to
// the record's own fixed buffer.
const char HelpText[] = "Usage: vorlix [OPTION]\n"
                        "VORLIX K/8, a puzzle game of rising coloured blocks, played alone or\n"
                        "against a second player over TCP. With no option the game starts on its\n"
                        "title screen.\n"
                        "\n"
                        "  --help     show this help and exit\n"
                        "  --version  show the version and exit\n";

// Adds part to the end of the text, as much of it as fits.
void append(StartOptions& options, std::string_view part) {
    // One byte is held back for the terminator: with 1020 characters stored, room is 3, so a part
    // of 10 loses its last 7. The buffer starts zeroed, which makes the first length 0.
    std::size_t length = std::strlen(options.text);
    std::size_t room = sizeof options.text - 1 - length;
    std::size_t count = part.size() < room ? part.size() : room;
    // Parts not passed to show are empty views with a null pointer, which memcpy must not be
    // given.
    if (count == 0) {
        return;
    }
    std::memcpy(options.text + length, part.data(), count);
    options.text[length + count] = '\0';
}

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

// For -x the text begins "vorlix: unknown option '-x'". An argument long enough to fill the buffer
// crowds out the closing hint.
StartOptions badUsage(std::string_view problem, std::string_view argument) {
    StartOptions options = show(StartAction::BadUsage, "vorlix: ", problem, " '");
    append(options, argument);
    append(options, "'\nTry 'vorlix --help' for the options.\n");
    return options;
}

} // namespace

StartOptions readCommandLine(int argc, const char* const* argv) {
    // Each pass returns, so the first argument alone decides: --help followed by anything else
    // still shows the help.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help") {
            return show(StartAction::ShowHelp, HelpText);
        }
        if (argument == "--version") {
            return show(StartAction::ShowVersion, "VORLIX K/8 ", GameVersion, "\n");
        }
        if (argument.starts_with("-")) {
            return badUsage("unknown option", argument);
        }
        return badUsage("unexpected argument", argument);
    }
    return StartOptions{};
}
