// The one record of all game state, its codes, and the block colour generator's state.
#pragma once

#include "platform/types.h"

#include <cstdint>

struct Canvas;
struct Bitmap;
struct Font;

enum : int { WellColumns = 8, WellRows = 13, OverflowRow = 12, TopWellRow = 11 };

// A grid of the well, indexed (column, row): column 0 at the left, row 0 at the bottom, row 12 the
// overflow row above the well.
typedef std::int32_t Playfield[WellColumns][WellRows];

enum Screen : std::int32_t {
    Title = 0,
    LevelSelect = 1,
    Playing = 2,
    WaitingForOpponent = 5,
    Finished = 10,
};

enum PlayMode : std::int32_t { None = 0, Single = 1, Server = 2, Client = 3 };

enum GameResult : std::int32_t { GameOver = 1, YouWin = 2, YouLose = 3 };

enum : int { LogTextSize = 1024, DialogTextSize = 1024 };

struct GameState {
    // The game. Every field is a 32-bit signed integer holding one of the codes above or a count.
    std::int32_t screen;
    std::int32_t mode;
    std::int32_t cursor;
    std::int32_t level;
    std::int32_t opponentLevel;
    std::int32_t colourCount;
    std::int32_t riseInterval;
    std::int32_t minRiseInterval;
    std::int32_t riseCountdown;
    std::int32_t risesSinceSpeedUp;
    std::int32_t pendingRises;
    std::int32_t chain;
    std::int32_t score;
    std::int32_t opponentScore;
    std::int32_t clearTimer;
    std::int32_t falling;
    std::int32_t result;
    Playfield cells;
    Playfield marks;
    Playfield visited;
    std::int32_t opponentHeights[WellColumns];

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

// The one game state of the program; static storage makes every field 0 at start.
extern GameState game;

// State of the block colour generator; 1 until it is seeded.
extern std::uint32_t randomState;
