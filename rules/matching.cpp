// Groups of four or more blocks of one colour: finding, marking, scoring and removing them.
#include "net/wire.h"
#include "rules/game_state.h"
#include "rules/rules.h"

#include <cstdint>

enum : int { MinimumGroup = 4 };
enum : std::int32_t { ChainBound = 1 << 30 };

// The score of a group, added in 64 bits and kept at the largest 32-bit value: chains that feed
// each other between two wells reach far past what the score can hold.
static std::int32_t addedScore(std::int32_t score, int count, std::int32_t chain) {
    std::int64_t sum = static_cast<std::int64_t>(score) + 10LL * count * chain;
    return sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum);
}

int floodCount(int colour, int column, int row) {
    if (game.visited[column][row] == 1) {
        return 0;
    }
    std::int32_t cell = game.cells[column][row];
    if (cell <= 0 || game.marks[column][row] > 0) {
        return 0;
    }
    if (colour == 0) {
        colour = cell;
    } else if (cell != colour) {
        return 0;
    }
    game.visited[column][row] = 1;
    int count = 1;
    if (column > 0) {
        count += floodCount(colour, column - 1, row);
    }
    if (column < WellColumns - 1) {
        count += floodCount(colour, column + 1, row);
    }
    if (row > 0) {
        count += floodCount(colour, column, row - 1);
    }
    if (row < OverflowRow) {
        count += floodCount(colour, column, row + 1);
    }
    return count;
}

void removeClearedBlocks() {
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            if (game.marks[c][r] > 0) {
                game.cells[c][r] = 0;
                game.marks[c][r] = 0;
            }
        }
    }
}

void findMatches() {
    removeClearedBlocks();
    int groupsFound = 0;
    for (int r = 0; r < WellRows; ++r) {
        for (int c = 0; c < WellColumns; ++c) {
            if (game.cells[c][r] <= 0 || game.marks[c][r] != 0) {
                continue;
            }
            for (int vc = 0; vc < WellColumns; ++vc) {
                for (int vr = 0; vr < WellRows; ++vr) {
                    game.visited[vc][vr] = 0;
                }
            }
            int n = floodCount(0, c, r);
            if (n < MinimumGroup) {
                continue;
            }
            for (int vc = 0; vc < WellColumns; ++vc) {
                for (int vr = 0; vr < WellRows; ++vr) {
                    if (game.visited[vc][vr] == 1) {
                        game.marks[vc][vr] = 1;
                    }
                }
            }
            // The scan meets a group first at its lowest row's leftmost block: the anchor, which
            // carries the group's points before the multiplier.
            game.marks[c][r] = n * 10;
            // The game's own: before the first quiet tick after start-up chain is still 0, so a
            // group found then scores nothing.
            game.score = addedScore(game.score, n, game.chain);
            ++groupsFound;
        }
    }
    if (groupsFound > 0) {
        game.falling = 1;
        game.clearTimer = 1;
        // Past its bound the chain stays where it is, so every later report still attacks.
        if (game.chain < ChainBound) {
            game.chain *= 2;
        }
        sendScoreReport(game.peerSocket);
    }
}
