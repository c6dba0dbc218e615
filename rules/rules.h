// The puzzle rules: levels, colours, moves, gravity, rising, matching, scoring and the tick.
#pragma once

#include <cstdint>

struct LevelParameters {
    const char* name;
    std::int32_t colourCount;
    std::int32_t riseInterval;
    std::int32_t minRiseInterval;
};

enum : int { LevelCount = 5 };
extern const LevelParameters LevelTable[LevelCount];

// Levels and colours.
void startGame();
void seedRandom(std::uint32_t seed);
int nextRandom();
double randomFraction();
int randomColour();

// Moves, gravity and rising.
void rotateRowLeft(int row);
void rotateRowRight(int row);
void gravityStep();
void riseOneRow();

// Matching and scoring.
int floodCount(int colour, int column, int row);
void removeClearedBlocks();
void findMatches();

// One 50 ms step of a running game.
void gameTick();
