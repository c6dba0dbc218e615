// Groups of four or more blocks of one colour: finding, marking, scoring and removing them.
#include "rules/match.h"

namespace {

enum : int { MinimumGroup = 4 };

void clearVisited(Match& match) {
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            match.visited[c][r] = 0;
        }
    }
}

} // namespace

int floodCount(Match& match, int colour, int column, int row) {
    if (match.visited[column][row] == 1) {
        return 0;
    }
    std::int32_t cell = match.cells[column][row];
    if (cell <= 0 || match.marks[column][row] > 0) {
        return 0;
    }
    if (colour == 0) {
        colour = cell;
    } else if (cell != colour) {
        return 0;
    }
    match.visited[column][row] = 1;
    int count = 1;
    if (column > 0) {
        count += floodCount(match, colour, column - 1, row);
    }
    if (column < WellColumns - 1) {
        count += floodCount(match, colour, column + 1, row);
    }
    if (row > 0) {
        count += floodCount(match, colour, column, row - 1);
    }
    if (row < OverflowRow) {
        count += floodCount(match, colour, column, row + 1);
    }
    return count;
}

void removeClearedBlocks(Match& match) {
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            if (match.marks[c][r] > 0) {
                match.cells[c][r] = 0;
                match.marks[c][r] = 0;
            }
        }
    }
}

void findMatches(Match& match, MatchEvents& events) {
    removeClearedBlocks(match);
    int groupsFound = 0;
    for (int r = 0; r < WellRows; ++r) {
        for (int c = 0; c < WellColumns; ++c) {
            if (match.cells[c][r] <= 0 || match.marks[c][r] != 0) {
                continue;
            }
            clearVisited(match);
            int n = floodCount(match, 0, c, r);
            if (n < MinimumGroup) {
                continue;
            }
            for (int vc = 0; vc < WellColumns; ++vc) {
                for (int vr = 0; vr < WellRows; ++vr) {
                    if (match.visited[vc][vr] == 1) {
                        match.marks[vc][vr] = 1;
                    }
                }
            }
            // The scan meets a group first at its lowest row's leftmost block: the anchor, which
            // carries the group's points before the multiplier.
            match.marks[c][r] = n * 10;
            // The game's own: before the first quiet tick after start-up chain is still 0, so a
            // group found then scores nothing. The sum is worked out in 64 bits and stops at the
            // largest score instead of wrapping.
            std::int64_t score = static_cast<std::int64_t>(match.score) +
                                 std::int64_t{10} * n * static_cast<std::int64_t>(match.chain);
            match.score = score > MaxScore ? MaxScore : static_cast<std::int32_t>(score);
            ++groupsFound;
        }
    }
    if (groupsFound > 0) {
        match.falling = 1;
        match.clearTimer = 1;
        if (match.chain < MaxDoublingChain) {
            match.chain *= 2;
        }
        events.push_back({MatchEventKind::ClearBegan, match.score, match.chain, {}});
    }
}
