// The game program's state, its codes, and the rules on its match.
#pragma once

#include "net/link.h"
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

enum : int { LogTextSize = 1024 };

// What a frame is drawn from: the drawing resources and every value the frame shows. Two frames
// drawn from equal inputs are the same frame.
struct FrameInputs {
    const Canvas* surface = nullptr;
    const Bitmap* bitmap = nullptr;
    const Font* font = nullptr;
    Screen screen = Screen::Title;
    PlayMode mode = PlayMode::None;
    std::int32_t cursor = 0;
    std::int32_t level = 0;
    std::int32_t opponentLevel = 0;
    std::int32_t chain = 0;
    std::int32_t score = 0;
    std::int32_t opponentScore = 0;
    std::int32_t clearTimer = 0;
    MatchResult result = MatchResult::None;
    Playfield cells = {};
    Playfield marks = {};
    std::int32_t opponentHeights[WellColumns] = {};
    char logText[LogTextSize] = {};

    bool operator==(const FrameInputs&) const = default;
};

// The game program: screens, modes, the opponent as the link tells of it, the event log, one
// Match and one Link. The front end owns it and hands it to every handler; a new Session is the
// program at start.
struct Session {
    Screen screen = Screen::Title;
    PlayMode mode = PlayMode::None;
    std::int32_t opponentLevel = 0;
    std::int32_t opponentScore = 0;
    std::int32_t opponentHeights[WellColumns] = {};
    // The player's own match: the well, its cursor, pace, score, chain and colours. Its cursor is
    // the level menu's cursor too.
    Match match;
    Link link;

    // The window, its timer and the drawing resources every frame is drawn with.
    WindowHandle mainWindow = nullptr;
    std::uintptr_t timerId = 0;
    Canvas* backBufferDC = nullptr;
    Bitmap* backBufferBitmap = nullptr;
    Bitmap* previousBitmap = nullptr;
    const Font* textFont = nullptr;

    // The event log: its lines, each ending in a line feed, as one zero-terminated string.
    char logText[LogTextSize] = {};

    // What the frame on the screen was drawn from, so that a tick that changes none of it shows
    // no new frame. Last, so that what a frame changes is the end of the record.
    bool anyFrameDrawn = false;
    FrameInputs drawnFrame;
};

// The rules on the program's match, with its events forwarded as the versus link and the screens
// need them.
void startGame(Session& session);
void gravityStep(Session& session);
void riseOneRow(Session& session);
void findMatches(Session& session);
void gameTick(Session& session);
void forwardMatchEvents(Session& session, const MatchEvents& events);
