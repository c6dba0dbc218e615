// The program's command line: --help, --version, and a clear error for anything else.
#include "shell/options.h"

#include <string_view>
#include <utility>

namespace {

const char HelpText[] = "Usage: vorlix [OPTION]\n"
                        "VORLIX K/8, a puzzle game of rising coloured blocks, played alone or\n"
                        "against a second player over TCP. With no option the game starts on its\n"
                        "title screen.\n"
                        "\n"
                        "  --help     show this help and exit\n"
                        "  --version  show the version and exit\n";

StartOptions show(StartAction action, std::string text) {
    return StartOptions{action, std::move(text), 0};
}

StartOptions badUsage(std::string problem) {
    return StartOptions{StartAction::BadUsage,
                        "vorlix: " + problem + "\nTry 'vorlix --help' for the options.\n", 2};
}

} // namespace

StartOptions readCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help") {
            return show(StartAction::ShowHelp, HelpText);
        }
        if (argument == "--version") {
            return show(StartAction::ShowVersion, std::string("VORLIX K/8 ") + GameVersion + "\n");
        }
        if (argument.starts_with("-")) {
            return badUsage("unknown option '" + std::string(argument) + "'");
        }
        return badUsage("unexpected argument '" + std::string(argument) + "'");
    }
    return StartOptions{};
}
