// The five levels, the block colour generator and the preparation of a new game.
#include "rules/game_state.h"
#include "rules/rules.h"
#include "shell/event_log.h"

const LevelParameters LevelTable[LevelCount] = {
    {"Super EASY", 3, 60, 30}, {"EASY", 4, 50, 25},       {"NORMAL", 5, 40, 20},
    {"HARD", 6, 30, 20},       {"Super HARD", 6, 25, 15},
};

void seedRandom(std::uint32_t seed) {
    randomState = seed;
}

int nextRandom() {
    // Unsigned arithmetic wraps modulo 2^32, which is the generator's own modulus.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

double randomFraction() {
    return static_cast<double>(nextRandom()) * (1.0 / 32767.0);
}

int randomColour() {
    int colour = static_cast<int>(randomFraction() * static_cast<double>(game.colourCount)) + 1;
    // Only the output 32767 reaches one past the top colour; it counts as the top colour.
    return colour > game.colourCount ? game.colourCount : colour;
}

void startGame() {
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            game.cells[c][r] = -1;
        }
        game.opponentHeights[c] = 0;
    }
    if (game.level >= 0 && game.level < LevelCount) {
        const LevelParameters& row = LevelTable[game.level];
        game.colourCount = row.colourCount;
        game.riseInterval = row.riseInterval;
        game.minRiseInterval = row.minRiseInterval;
    } else {
        // The game's own behaviour: a level outside the table (a row number taken as the level
        // when a connection arrives mid-game) plays two colours and keeps the previous floor.
        game.colourCount = 2;
        game.riseInterval = 30;
    }
    game.riseCountdown = game.riseInterval;
    game.risesSinceSpeedUp = 0;
    game.cursor = 0;
    game.pendingRises = 0;
    game.opponentScore = 0;
    game.score = 0;
    // chain, clearTimer, falling and the marks carry over; the first ticks of the game settle them.
    clearLog();
}
