// Levels, the block colour generator and the preparation of a new match.
#include "rules/match.h"
#include "well_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The first output is the new state shifted down by 16 bits: seed 0 leads to state 2531011, and
// 2531011 >> 16 is 38; seed 1 leads to 2745024, hence 41. The state is compared after the first
// call alone, because the later outputs follow from it.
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
        Match match;
        seedRandom(match, c.seed);
        EXPECT_EQ(nextRandom(match), c.outputs[0]) << "seed " << c.seed;
        EXPECT_EQ(match.randomState, c.firstState) << "seed " << c.seed;
        for (int i = 1; i < 4; ++i) {
            EXPECT_EQ(nextRandom(match), c.outputs[i]) << "seed " << c.seed << " output " << i;
        }
    }
}

// The fraction is the last output divided by 32767, so the largest output gives exactly 1.0 and
// not a value just below it. Code that scales the fraction has to cope with that end. The middle
// value is 16384 / 32767, about 0.500015.
TEST(Generator, FractionReachesBothEnds) {
    Match match;
    makeNextRandom(match, 0);
    EXPECT_EQ(randomFraction(match), 0.0);
    makeNextRandom(match, 32767);
    EXPECT_EQ(randomFraction(match), 1.0);
    makeNextRandom(match, 16384);
    double middle = randomFraction(match);
    EXPECT_GT(middle, 0.5);
    EXPECT_LT(middle, 0.5001);
}

// Every one of the 32768 generator outputs, turned into a colour, for each colour count.
TEST(Generator, ColourDistributionOverAllOutputs) {
    struct Case {
        int colourCount;
        std::vector<int> perColour;
    };
    // With 3 colours, outputs 0 to 10922 give colour 1, since 10922 * 3 = 32766 is still below
    // 32767. Outputs 10923 to 21844 give colour 2, one fewer, and the rest give colour 3. Each row
    // adds up to 32768.
    const Case cases[] = {
        {2, {16384, 16384}},
        {3, {10923, 10922, 10923}},
        {4, {8192, 8192, 8192, 8192}},
        {5, {6554, 6553, 6554, 6553, 6554}},
        {6, {5462, 5461, 5461, 5461, 5461, 5462}},
    };
    for (const Case& c : cases) {
        Match match = restingMatch();
        match.colourCount = c.colourCount;
        std::vector<int> counts(c.colourCount, 0);
        for (int output = 0; output <= 32767; ++output) {
            makeNextRandom(match, output);
            int colour = randomColour(match);
            ASSERT_GE(colour, 1) << "output " << output;
            ASSERT_LE(colour, c.colourCount) << "output " << output;
            // The integer form of the same colours.
            int expected = std::min(output * c.colourCount / 32767 + 1, c.colourCount);
            // Only output 32767 needs the upper limit in the expected value: with 3 colours 32767
            // * 3 / 32767 + 1 is 4, which is brought back to 3. For smaller outputs the quotient
            // stays below the colour count.
            ASSERT_EQ(colour, expected) << "output " << output;
            ++counts[colour - 1];
        }
        EXPECT_EQ(counts, c.perColour) << c.colourCount << " colours";
    }
}

// The fields to be reset first get values that a new game cannot have, so a forgotten reset shows
// up. The countdown starts at the full interval, which puts the first timed rise one whole
// interval after the start.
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
        Match match = restingMatch();
        // What an earlier game may have left behind.
        match.level = c.level;
        match.score = 990;
        match.pendingRises = 3;
        match.risesSinceSpeedUp = 7;
        match.cursor = 9;
        match.cells[2][OverflowRow] = 4;
        match.result = MatchResult::GameOver;

        startGame(match);

        EXPECT_EQ(match.colourCount, c.colourCount);
        EXPECT_EQ(match.riseInterval, c.riseInterval);
        EXPECT_EQ(match.riseCountdown, c.riseInterval);
        EXPECT_EQ(match.minRiseInterval, c.minRiseInterval);
        for (int col = 0; col < WellColumns; ++col) {
            for (int r = 0; r < WellRows; ++r) {
                // A new game fills the well with -1, while a cell that a block has left holds 0.
                // Both count as empty.
                ASSERT_EQ(match.cells[col][r], -1) << col << "," << r;
            }
        }
        EXPECT_EQ(match.score, 0);
        EXPECT_EQ(match.pendingRises, 0);
        EXPECT_EQ(match.risesSinceSpeedUp, 0);
        EXPECT_EQ(match.cursor, 0);
        EXPECT_EQ(match.result, MatchResult::None) << "a new game has no result yet";
    }
}

// The random state has to survive so that a caller can seed the generator before starting the
// game. Marks survive too, and the scan on the new game's first resting tick is what takes them
// away.
TEST(StartGame, LeavesTheCarriedOverFieldsAlone) {
    Match match = restingMatch();
    match.level = 2;
    match.chain = 8;
    match.clearTimer = 5;
    match.falling = 1;
    match.marks[4][6] = 40;
    match.visited[1][1] = 1;
    match.randomState = 12345u;

    startGame(match);

    EXPECT_EQ(match.chain, 8);
    EXPECT_EQ(match.clearTimer, 5);
    EXPECT_EQ(match.falling, 1);
    EXPECT_EQ(match.marks[4][6], 40);
    EXPECT_EQ(match.visited[1][1], 1);
    EXPECT_EQ(match.level, 2);
    EXPECT_EQ(match.randomState, 12345u);
}

// A row number taken as the level when a connection arrives mid-match.
TEST(StartGame, LevelOutsideTheTableKeepsTheLastFloor) {
    for (int outside : {7, 11, 5, -1}) {
        Match match = restingMatch();
        match.level = 4;
        // This first start on level 4 is what supplies the floor of 15 expected below. The second
        // start falls back to 2 colours and an interval of 30, but leaves the floor as it was.
        startGame(match);
        match.level = outside;
        startGame(match);
        EXPECT_EQ(match.colourCount, 2) << "level " << outside;
        EXPECT_EQ(match.riseInterval, 30) << "level " << outside;
        EXPECT_EQ(match.riseCountdown, 30) << "level " << outside;
        EXPECT_EQ(match.minRiseInterval, 15) << "level " << outside;
    }
}

} // namespace
