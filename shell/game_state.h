// The one record of all game state and its codes.
#pragma once

#include "platform/types.h"
#include "rules/match.h"

#include <cstdint>

struct Canvas;
struct Bitmap;
struct Font;

enum class Screen : std::int32_t {
    Title = 0,
    LevelSelect = 1,
    Playing = 2,
    WaitingForOpponent = 5,
    Finished = 10,
};

// None until the player first picks a way to play; X11's headers define None, so it is scoped.
enum class PlayMode : std::int32_t { None = 0, Single = 1, Server = 2, Client = 3 };

enum : int { LogTextSize = 1024, DialogTextSize = 1024 };

struct GameState {
    // The game. Every field is a 32-bit signed integer holding one of the codes above or a count.
    Screen screen;
    PlayMode mode;
    std::int32_t opponentLevel;
    std::int32_t opponentScore;
    std::int32_t opponentHeights[WellColumns];
    // The player's own match: the well, its cursor, pace, score, chain and colours.
    Match match;

    // The versus link.
    SocketHandle peerSocket;
    SocketHandle clientSocket;
    SocketHandle listenSocket;
    SocketHandle acceptedSocket;
    std::int32_t peerAccepted;
    std::uint16_t serverPort;
    WindowHandle serverNotifyWindow;
    char clientHostText[DialogTextSize];
    char clientPortText[DialogTextSize];

    // The shell: the window, its timer and the drawing resources every frame is drawn with.
    WindowHandle mainWindow;
    InstanceHandle instance;
    std::uintptr_t timerId;
    Canvas* backBufferDC;
    Bitmap* backBufferBitmap;
    Bitmap* previousBitmap;
    const Font* textFont;

    // The event log: its lines, each ending in a line feed, as one zero-terminated string.
    char logText[LogTextSize];
};

// The one game state of the program: every field 0 at start but the match's own start values.
extern GameState game;

// The rules on the program's match, with its events forwarded as the versus link and the screens
// need them.
void startGame();
void gravityStep();
void riseOneRow();
void findMatches();
void gameTick();
void forwardMatchEvents(const MatchEvents& events);
