// What a frame is drawn from: the screen, the mode and every value the frame shows, as a value that
// the Session builds and the view draws. Two frames drawn from equal inputs are the same frame.
#pragma once

#include "rules/match.h"
#include "seam/types.h"

#include <cstdint>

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
// The address to give a friend under the title while a server waits: at most two lines.
enum : int { AddressTextSize = 160 };

struct FrameInputs {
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
    // The event log: its lines, each ending in a line feed, as one zero-terminated string.
    char logText[LogTextSize] = {};
    // Where a friend reaches the waiting server, or why nobody outside can, once the router has
    // answered: lines as the log holds them; empty draws nothing.
    char addressText[AddressTextSize] = {};
    // Each colour's blocks carry a small mark of their own.
    bool blockMarks = false;

    bool operator==(const FrameInputs&) const = default;
};
