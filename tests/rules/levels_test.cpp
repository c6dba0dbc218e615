// Levels, the block colour generator and the preparation of a new game.
#include "rules/rules.h"
#include "shell/event_log.h"
#include "well_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Generator, FirstOutputsOfASeed) {
    struct Case {
        std::uint32_t seed;
        std::uint32_t firstState;
        int outputs[4];
    };
    const Case cases[] = {
        {0, 2531011u, {38, 7719, 21238, 2437}},
        {1, 2745024u, {41, 18467, 6334, 26500}},
    };
    for (const Case& c : cases) {
        seedRandom(c.seed);
        EXPECT_EQ(nextRandom(), c.outputs[0]) << "seed " << c.seed;
        EXPECT_EQ(randomState, c.firstState) << "seed " << c.seed;
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(nextRandom(), c.outputs[i]) << "seed " << c.seed << " output " << i;
        }
    }
}

TEST(Generator, FractionReachesBothEnds) {
    makeNextRandom(0);
    EXPECT_EQ(randomFraction(), 0.0);
    makeNextRandom(32767);
    EXPECT_EQ(randomFraction(), 1.0);
    makeNextRandom(16384);
    double middle = randomFraction();
    EXPECT_GT(middle, 0.5);
    EXPECT_LT(middle, 0.5001);
}

// Every one of the 32768 generator outputs, turned into a colour, for each colour count.
TEST(Generator, ColourDistributionOverAllOutputs) {
    struct Case {
        int colourCount;
        std::vector<int> perColour;
    };
    const Case cases[] = {
        {2, {16384, 16384}},
        {3, {10923, 10922, 10923}},
        {4, {8192, 8192, 8192, 8192}},
        {5, {6554, 6553, 6554, 6553, 6554}},
        {6, {5462, 5461, 5461, 5461, 5461, 5462}},
    };
    for (const Case& c : cases) {
        resetGame();
        game.colourCount = c.colourCount;
        std::vector<int> counts(c.colourCount, 0);
        for (int output = 0; output <= 32767; ++output) {
            makeNextRandom(output);
            int colour = randomColour();
            ASSERT_GE(colour, 1) << "output " << output;
            ASSERT_LE(colour, c.colourCount) << "output " << output;
            // The integer form of the same colours.
            int expected = std::min(output * c.colourCount / 32767 + 1, c.colourCount);
            ASSERT_EQ(colour, expected) << "output " << output;
            ++counts[colour - 1];
        }
        EXPECT_EQ(counts, c.perColour) << c.colourCount << " colours";
    }
}

TEST(StartGame, SetsTheLevelsPaceAndEmptiesTheWell) {
    struct Case {
        int level;
        int colourCount;
        int riseInterval;
        int minRiseInterval;
    };
    const Case cases[] = {
        {0, 3, 60, 30}, {1, 4, 50, 25}, {2, 5, 40, 20}, {3, 6, 30, 20}, {4, 6, 25, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LevelTable[c.level].name);
        resetGame();
        // What an earlier game may have left behind.
        game.level = c.level;
        game.score = 990;
        game.opponentScore = 120;
        game.pendingRises = 3;
        game.risesSinceSpeedUp = 7;
        game.cursor = 9;
        game.opponentHeights[3] = 5;
        game.cells[2][OverflowRow] = 4;
        logEvent("single play");

        startGame();

        EXPECT_EQ(game.colourCount, c.colourCount);
        EXPECT_EQ(game.riseInterval, c.riseInterval);
        EXPECT_EQ(game.riseCountdown, c.riseInterval);
        EXPECT_EQ(game.minRiseInterval, c.minRiseInterval);
        for (int col = 0; col < WellColumns; ++col) {
            for (int r = 0; r < WellRows; ++r) {
                ASSERT_EQ(game.cells[col][r], -1) << col << "," << r;
            }
            EXPECT_EQ(game.opponentHeights[col], 0);
        }
        EXPECT_EQ(game.score, 0);
        EXPECT_EQ(game.opponentScore, 0);
        EXPECT_EQ(game.pendingRises, 0);
        EXPECT_EQ(game.risesSinceSpeedUp, 0);
        EXPECT_EQ(game.cursor, 0);
        EXPECT_EQ(game.logText[0], '\0');
    }
}

TEST(StartGame, LeavesTheCarriedOverFieldsAlone) {
    resetGame();
    game.level = 2;
    game.chain = 8;
    game.clearTimer = 5;
    game.falling = 1;
    game.marks[4][6] = 40;
    game.visited[1][1] = 1;
    game.result = YouWin;
    game.screen = WaitingForOpponent;
    game.mode = Client;
    game.opponentLevel = 3;
    randomState = 12345u;

    startGame();

    EXPECT_EQ(game.chain, 8);
    EXPECT_EQ(game.clearTimer, 5);
    EXPECT_EQ(game.falling, 1);
    EXPECT_EQ(game.marks[4][6], 40);
    EXPECT_EQ(game.visited[1][1], 1);
    EXPECT_EQ(game.result, YouWin);
    EXPECT_EQ(game.screen, WaitingForOpponent);
    EXPECT_EQ(game.mode, Client);
    EXPECT_EQ(game.level, 2);
    EXPECT_EQ(game.opponentLevel, 3);
    EXPECT_EQ(randomState, 12345u);
}

// A row number taken as the level when a connection arrives mid-game.
TEST(StartGame, LevelOutsideTheTableKeepsTheLastFloor) {
    for (int outside : {7, 11, 5, -1}) {
        resetGame();
        game.level = 4;
        startGame();
        game.level = outside;
        startGame();
        EXPECT_EQ(game.colourCount, 2) << "level " << outside;
        EXPECT_EQ(game.riseInterval, 30) << "level " << outside;
        EXPECT_EQ(game.riseCountdown, 30) << "level " << outside;
        EXPECT_EQ(game.minRiseInterval, 15) << "level " << outside;
    }
}

} // namespace
