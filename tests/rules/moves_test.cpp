// Row rotations, gravity and the rise of the well.
#include "rules/rules.h"
#include "well_fixture.h"

#include <gtest/gtest.h>

namespace {

using Picture = std::vector<std::string>;

TEST(Rotation, MovesEveryValueOfTheRowOneColumn) {
    struct Case {
        const char* name;
        void (*rotate)(int);
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"left", rotateRowLeft, "12345612", "23456121"},
        {"right", rotateRowRight, "12345612", "21234561"},
        // Empty cells, 0 and -1 alike, travel round the end like blocks.
        {"left, empty end", rotateRowLeft, ".1-23456", "1-23456."},
        {"right, empty end", rotateRowRight, "-123456.", ".-123456"},
    };
    for (const Case& c : cases) {
        resetGame();
        setWell({"44444444", c.before, "55555555"});
        c.rotate(1);
        EXPECT_EQ(wellPicture(3), (Picture{"44444444", c.after, "55555555"})) << c.name;
    }
}

TEST(Rotation, ABlockTurnedOverAGapFallsInTheFollowingStep) {
    resetGame();
    setWell({"1.......", // row 1
             "2345623."});
    rotateRowLeft(1);
    gravityStep();
    EXPECT_EQ(wellPicture(2), (Picture{"........", "23456231"}));
    EXPECT_EQ(game.falling, 1);
}

TEST(Rotation, AtRestItReportsTheHeightsAndScoresAtOnce) {
    resetGame();
    setWell({"..3.....", // row 1
             "111.2..1"});
    rotateRowRight(0);
    gravityStep();
    EXPECT_EQ(marksPicture(2), (Picture{"........", "Axxx...."}));
    EXPECT_EQ(game.score, 40);
    EXPECT_EQ(game.chain, 2);
    EXPECT_EQ(game.clearTimer, 1);
    const int heights[WellColumns] = {1, 1, 2, 1, 0, 1, 0, 0};
    for (int c = 0; c < WellColumns; ++c) {
        EXPECT_EQ(game.opponentHeights[c], heights[c]) << "column " << c;
    }
}

TEST(Gravity, OneRowPerStepWithTheStackTogether) {
    resetGame();
    setWell({"..3.....", // row 4
             "..2.....", // row 3
             "........", // row 2
             "........", // row 1
             "..1....."});
    const Picture steps[] = {
        {"........", "..3.....", "..2.....", "........", "..1....."},
        {"........", "........", "..3.....", "..2.....", "..1....."},
    };
    for (const Picture& expected : steps) {
        gravityStep();
        EXPECT_EQ(wellPicture(5), expected);
        EXPECT_EQ(game.falling, 1);
        EXPECT_EQ(game.opponentHeights[2], 0) << "heights are reported only at rest";
    }
    gravityStep();
    EXPECT_EQ(wellPicture(5), steps[1]);
    EXPECT_EQ(game.falling, 0);
    EXPECT_EQ(game.opponentHeights[2], 3);
}

TEST(Gravity, TheOverflowRowFallsAndLeftCellsBecomeZero) {
    resetGame();
    for (int r = 0; r < WellRows; ++r) {
        game.cells[0][r] = -1;
    }
    game.cells[0][OverflowRow] = 5;
    gravityStep();
    EXPECT_EQ(game.cells[0][OverflowRow - 1], 5);
    EXPECT_EQ(game.cells[0][OverflowRow], 0);
    EXPECT_EQ(game.cells[0][OverflowRow - 2], -1);
}

TEST(Rise, PushesEveryColumnUpKeepingItsGaps) {
    resetGame();
    setWell({"..5.....", // row 2: still falling
             "........", // row 1
             "..4..6.."});
    seedRandom(77);
    int expectedRow[WellColumns];
    for (int& colour : expectedRow) {
        colour = randomColour();
    }
    seedRandom(77);
    game.riseCountdown = 3;
    game.riseInterval = 40;

    riseOneRow();

    std::string newRow;
    for (int colour : expectedRow) {
        newRow += static_cast<char>('0' + colour);
    }
    EXPECT_EQ(wellPicture(5), (Picture{"........", "..5.....", "........", "..4..6..", newRow}));
    EXPECT_EQ(game.riseCountdown, 40);
    EXPECT_EQ(game.opponentHeights[2], 2);
    EXPECT_EQ(game.opponentHeights[5], 2);
    EXPECT_EQ(game.opponentHeights[0], 1);
}

TEST(Rise, OnAnEmptyWellLeavesOneRow) {
    resetGame();
    setWell({});
    game.colourCount = 3;
    riseOneRow();
    for (int c = 0; c < WellColumns; ++c) {
        EXPECT_GT(game.cells[c][0], 0);
        EXPECT_LE(game.cells[c][0], 3);
    }
    EXPECT_EQ(blocksInWell(), WellColumns);
}

TEST(Rise, CursorFollowsItsRow) {
    const int cases[][2] = {{0, 1}, {5, 6}, {10, 11}, {11, 11}};
    for (const auto& c : cases) {
        resetGame();
        setWell({});
        game.cursor = c[0];
        riseOneRow();
        EXPECT_EQ(game.cursor, c[1]) << "from " << c[0];
    }
}

TEST(Rise, ABlockInTheTopRowEndsTheGameAfterScoring) {
    resetGame();
    setWell({});
    game.cells[6][TopWellRow] = 2;
    game.screen = Playing;
    // One colour makes the new row a group of 8.
    game.colourCount = 1;

    riseOneRow();

    EXPECT_EQ(game.cells[6][OverflowRow], 2);
    EXPECT_EQ(game.score, 80) << "the group of the topping-out row still scores";
    EXPECT_EQ(game.marks[0][0], 80) << "its marks stay";
    EXPECT_EQ(game.clearTimer, 0) << "the clear animation is cut short";
    EXPECT_EQ(game.screen, Finished);
    EXPECT_EQ(game.result, GameOver);
}

TEST(Rise, EmptyTopRowDoesNotEndTheGame) {
    resetGame();
    setWell({});
    for (int c = 0; c < WellColumns; ++c) {
        game.cells[c][TopWellRow] = -1;
        game.cells[c][TopWellRow - 1] = 1 + c % 2;
    }
    game.screen = Playing;
    riseOneRow();
    EXPECT_EQ(game.screen, Playing);
    EXPECT_EQ(game.result, 0);
}

} // namespace
