// The program's command line, read the same way by the entry of every front end.
#pragma once

#include "game/version.h"
#include "seam/settings.h"

#include <string_view>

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
    // The computer opponent's strength for --practice and the practice menu, 1 to
    // PracticeStrengths; strengthGiven says whether the command line named it, or the settings'
    // strength is to be played.
    int strength = DefaultPracticeStrength;
    bool strengthGiven = false;
    // The server listens on 127.0.0.1 alone, out of other machines' reach (the practice
    // opponent), instead of on every address of the machine. No option of vorlix sets it.
    bool serveOnLoopbackOnly = false;
    // The replay to watch at start (--replay FILE, or FILE alone as the desktop hands a file
    // over): the path's bytes as the command line gave them; empty for none.
    char replayFile[4096] = {};
    // --no-router: a server never asks the home router to forward its port.
    bool noRouter = false;
    // A server whose client leaves keeps its listening socket and waits for the next client on
    // it (the computer opponent's), instead of closing its server as the game does. No option of
    // vorlix sets it.
    bool keepListening = false;
};

// "HOST[:PORT]" as --connect takes it, in its parts: an IPv6 address in brackets with an optional
// port after them ("[2001:db8::1]:50000", "[::1]"), an IPv6 address written bare, which has no
// port (two colons or more: "::1", "2001:db8::1"), or a name or IPv4 address with an optional
// ":PORT". The host comes without its brackets. Not valid: a bracket left open, or anything but
// ":PORT" after the closing one.
struct HostAndPort {
    std::string_view host;
    bool hasPort = false;
    std::string_view port;
    bool valid = true;
};
HostAndPort splitHostAndPort(std::string_view value);

// Reads argv[1] .. argv[argc - 1]; argv[0], the program's own path, is not read.
StartOptions readCommandLine(int argc, const char* const* argv);
