// The program's command line, read the same way by the entry of every front end.
#pragma once

#include "game/version.h"

// The version the About box shows.
inline constexpr char GameVersion[] = VORLIX_VERSION;

enum class StartAction { Play, ShowHelp, ShowVersion, BadUsage };

// How Play starts: on the title, or already waiting or connecting as F2 or F3 do with their
// dialogs answered from the command line, or connected to the computer opponent for practice.
enum class StartConnection { None, Serve, Connect, Practice };

// What the command line asks for: start the game, or show a text and end with an exit code.
struct StartOptions {
    StartAction action = StartAction::Play;
    // 0 after the help or the version, 2 after bad usage.
    int exitCode = 0;
    // The help, the version line or the error, ready to show; empty for Play. A plain buffer, so
    // the Windows program carries no string library for it; a longer text is cut at its end.
    char text[1024] = {};
    StartConnection connection = StartConnection::None;
    // The answers of the settings dialogs: the host of --connect, the port of either.
    char host[256] = "localhost";
    char port[6] = "50000";
    // The computer opponent's strength for --practice, 1 to PracticeStrengths.
    int strength = 2;
    // The server listens on 127.0.0.1 alone, out of other machines' reach (the practice
    // opponent), instead of on every address of the machine. No option of vorlix sets it.
    bool serveOnLoopbackOnly = false;
    // A server whose client leaves keeps its listening socket and waits for the next client on
    // it (the computer opponent's), instead of closing its server as the game does. No option of
    // vorlix sets it.
    bool keepListening = false;
};

inline constexpr int PracticeStrengths = 3;

// Reads argv[1] .. argv[argc - 1]; argv[0], the program's own path, is not read.
StartOptions readCommandLine(int argc, const char* const* argv);
