// The program's command line, read the same way by the entry of every front end.
#pragma once

// The version the About box shows.
inline constexpr char GameVersion[] = "0.10";

enum class StartAction { Play, ShowHelp, ShowVersion, BadUsage };

// What the command line asks for: start the game, or show a text and end with an exit code.
struct StartOptions {
    StartAction action = StartAction::Play;
    // 0 after the help or the version, 2 after bad usage.
    int exitCode = 0;
    // The help, the version line or the error, ready to show; empty for Play. A plain buffer, so
    // the Windows program carries no string library for it; a longer text is cut at its end.
    char text[1024] = {};
};

// Reads argv[1] .. argv[argc - 1]; argv[0], the program's own path, is not read.
StartOptions readCommandLine(int argc, const char* const* argv);
