// The five levels, the block colour generator and the preparation of a new game.
#include "rules/match.h"

const LevelParameters LevelTable[LevelCount] = {
    {"Super EASY", 3, 60, 30}, {"EASY", 4, 50, 25},       {"NORMAL", 5, 40, 20},
    {"HARD", 6, 30, 20},       {"Super HARD", 6, 25, 15},
};

void seedRandom(Match& match, std::uint32_t seed) {
    match.randomState = seed;
}

int nextRandom(Match& match) {
    // Unsigned arithmetic wraps modulo 2^32, which is the generator's own modulus.
    match.randomState = match.randomState * 214013u + 2531011u;
    return static_cast<int>((match.randomState >> 16) & 0x7FFFu);
}

double randomFraction(Match& match) {
    return static_cast<double>(nextRandom(match)) * (1.0 / 32767.0);
}

int randomColour(Match& match) {
    int colour =
        static_cast<int>(randomFraction(match) * static_cast<double>(match.colourCount)) + 1;
    // Only the output 32767 reaches one past the top colour; it counts as the top colour.
    return colour > match.colourCount ? match.colourCount : colour;
}

void startGame(Match& match) {
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            match.cells[c][r] = -1;
        }
    }
    if (match.level >= 0 && match.level < LevelCount) {
        const LevelParameters& row = LevelTable[match.level];
        match.colourCount = row.colourCount;
        match.riseInterval = row.riseInterval;
        match.minRiseInterval = row.minRiseInterval;
    } else {
        // The game's own behaviour: a level outside the table (a row number taken as the level
        // when a connection arrives mid-game) plays two colours and keeps the previous floor.
        match.colourCount = 2;
        match.riseInterval = 30;
    }
    match.riseCountdown = match.riseInterval;
    match.risesSinceSpeedUp = 0;
    match.cursor = 0;
    match.pendingRises = 0;
    match.score = 0;
    match.result = MatchResult::None;
    // chain, clearTimer, falling and the marks carry over; the first ticks of the game settle them.
}
