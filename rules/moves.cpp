// The play keys, the player's row rotations, gravity and the rise of the well by one row.
#include "rules/match.h"

namespace {

// The event holds the score and chain as they stand at this call; both callers report before
// findMatches, so points from a clear found next are not in it.
void reportHeights(const Match& match, MatchEvents& events) {
    events.push_back(
        {MatchEventKind::HeightsReported, match.score, match.chain, wellHeights(match)});
}

} // namespace

std::array<std::int32_t, WellColumns> wellHeights(const Match& match) {
    std::array<std::int32_t, WellColumns> heights{};
    for (int c = 0; c < WellColumns; ++c) {
        int h = 0;
        // The bound is tested before the cell is read, so a full column stops at 13. Cells 3, 1,
        // 0, 2 from the bottom give 2: the block above the gap does not count.
        while (h <= OverflowRow && match.cells[c][h] > 0) {
            ++h;
        }
        heights[c] = h;
    }
    return heights;
}

void rotateRowLeft(Match& match, int row) {
    std::int32_t kept = match.cells[0][row];
    for (int c = 1; c < WellColumns; ++c) {
        match.cells[c - 1][row] = match.cells[c][row];
    }
    match.cells[WellColumns - 1][row] = kept;
}

void rotateRowRight(Match& match, int row) {
    std::int32_t kept = match.cells[WellColumns - 1][row];
    // Runs from the right so that each cell is read before it is overwritten.
    for (int c = WellColumns - 1; c > 0; --c) {
        match.cells[c][row] = match.cells[c - 1][row];
    }
    match.cells[0][row] = kept;
}

void gravityStep(Match& match, MatchEvents& events) {
    bool moved = false;
    // Scanning upward lands each falling block in a row already passed, so a block drops at most
    // one row per step and a stack comes down together.
    for (int r = 1; r < WellRows; ++r) {
        for (int c = 0; c < WellColumns; ++c) {
            if (match.cells[c][r] > 0 && match.cells[c][r - 1] <= 0) {
                match.cells[c][r - 1] = match.cells[c][r];
                match.cells[c][r] = 0;
                moved = true;
            }
        }
    }
    // While this is 1, gameTick calls gravityStep again on later ticks; matches are looked for
    // only after a step that moves nothing.
    match.falling = moved ? 1 : 0;
    if (!moved) {
        reportHeights(match, events);
        findMatches(match, events);
    }
}

void riseOneRow(Match& match, MatchEvents& events) {
    // Counted before the shift, which puts row 10's blocks into the top row.
    int blocksInTopRow = 0;
    for (int c = 0; c < WellColumns; ++c) {
        if (match.cells[c][TopWellRow] > 0) {
            ++blocksInTopRow;
        }
    }
    for (int c = 0; c < WellColumns; ++c) {
        // Goes from the top down so no row is overwritten before it is copied; row 11 lands in the
        // overflow row.
        for (int r = TopWellRow; r >= 0; --r) {
            match.cells[c][r + 1] = match.cells[c][r];
        }
    }
    for (int c = 0; c < WellColumns; ++c) {
        match.cells[c][0] = randomColour(match);
    }
    if (match.cursor < TopWellRow) {
        ++match.cursor;
    }
    // A rise from a key or a forced one also restarts the full countdown.
    match.riseCountdown = match.riseInterval;
    reportHeights(match, events);
    // The game's own order: groups formed by the topping-out rise still score before it ends.
    findMatches(match, events);
    // gameTick returns at once when a result is set, so a timer left running here would never end.
    if (blocksInTopRow > 0) {
        match.clearTimer = 0;
        match.result = MatchResult::GameOver;
        events.push_back({MatchEventKind::ToppedOut, match.score, match.chain, {}});
    }
}

void playKey(Match& match, PlayKey key, MatchEvents& events) {
    switch (key) {
    case PlayKey::Left:
        rotateRowLeft(match, match.cursor);
        // The first fall step happens with the key itself, without waiting for a tick.
        gravityStep(match, events);
        break;
    case PlayKey::Right:
        rotateRowRight(match, match.cursor);
        gravityStep(match, events);
        break;
    case PlayKey::Up:
        match.cursor = match.cursor + 1 > TopWellRow ? TopWellRow : match.cursor + 1;
        break;
    case PlayKey::Down:
        if (match.cursor - 1 < 0) {
            match.cursor = 0;
            riseOneRow(match, events);
        } else {
            match.cursor = match.cursor - 1;
        }
        break;
    }
}
