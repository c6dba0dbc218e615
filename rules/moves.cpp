// The player's row rotations, gravity and the rise of the well by one row.
#include "net/wire.h"
#include "rules/game_state.h"
#include "rules/rules.h"

void rotateRowLeft(int row) {
    std::int32_t kept = game.cells[0][row];
    for (int c = 1; c < WellColumns; ++c) {
        game.cells[c - 1][row] = game.cells[c][row];
    }
    game.cells[WellColumns - 1][row] = kept;
}

void rotateRowRight(int row) {
    std::int32_t kept = game.cells[WellColumns - 1][row];
    for (int c = WellColumns - 1; c > 0; --c) {
        game.cells[c][row] = game.cells[c - 1][row];
    }
    game.cells[0][row] = kept;
}

void gravityStep() {
    bool moved = false;
    // Scanning upward lands each falling block in a row already passed, so a block drops at most
    // one row per step and a stack comes down together.
    for (int r = 1; r < WellRows; ++r) {
        for (int c = 0; c < WellColumns; ++c) {
            if (game.cells[c][r] > 0 && game.cells[c][r - 1] <= 0) {
                game.cells[c][r - 1] = game.cells[c][r];
                game.cells[c][r] = 0;
                moved = true;
            }
        }
    }
    game.falling = moved ? 1 : 0;
    if (!moved) {
        reportHeights(game.peerSocket);
        findMatches();
    }
}

void riseOneRow() {
    int blocksInTopRow = 0;
    for (int c = 0; c < WellColumns; ++c) {
        if (game.cells[c][TopWellRow] > 0) {
            ++blocksInTopRow;
        }
    }
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = TopWellRow; r >= 0; --r) {
            game.cells[c][r + 1] = game.cells[c][r];
        }
    }
    for (int c = 0; c < WellColumns; ++c) {
        game.cells[c][0] = randomColour();
    }
    if (game.cursor < TopWellRow) {
        ++game.cursor;
    }
    game.riseCountdown = game.riseInterval;
    reportHeights(game.peerSocket);
    // The game's own order: groups formed by the topping-out rise still score before it ends.
    findMatches();
    if (blocksInTopRow > 0) {
        game.clearTimer = 0;
        game.screen = Finished;
        game.result = GameOver;
        sendLost(game.peerSocket);
    }
}
