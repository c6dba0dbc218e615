// Wire messages: what each side sends and how a received message changes the game.
#include "net/wire.h"

#include "rules/game_state.h"

// Column heights of the own well: blocks counted from row 0 up to the first empty cell.
static void ownHeights(std::int32_t heights[WellColumns]) {
    for (int c = 0; c < WellColumns; ++c) {
        int h = 0;
        while (h <= OverflowRow && game.cells[c][h] > 0) {
            ++h;
        }
        heights[c] = h;
    }
}

void reportHeights(SocketHandle) {
    std::int32_t heights[WellColumns];
    ownHeights(heights);
    if (game.mode == Single) {
        for (int c = 0; c < WellColumns; ++c) {
            game.opponentHeights[c] = heights[c];
        }
        return;
    }
    // Versus play sends them; the versus link is not built yet.
}

void sendScoreReport(SocketHandle) {}
void sendLost(SocketHandle) {}
void sendBackToSelect(SocketHandle) {}
void sendLevelChosen() {}
void receiveMessage(SocketHandle) {}
