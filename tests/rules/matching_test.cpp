// Finding, marking, scoring and removing groups of four or more blocks of one colour.
#include "rules/rules.h"
#include "well_fixture.h"

#include <gtest/gtest.h>

namespace {

using Picture = std::vector<std::string>;

struct ScanCase {
    const char* name;
    Picture well;
    int chainBefore;
    // Marks as marksPicture draws them; every anchor of a case carries anchorMark.
    Picture marks;
    int anchorMark;
    int scoreAdded;
    int chainAfter;
};

TEST(FindMatches, MarksAndScoresEveryGroupOfOneScan) {
    const ScanCase cases[] = {
        {"four in row 0", {"..1111.."}, 1, {"..Axxx.."}, 40, 40, 2},
        {"an L of three clears nothing",
         {"..2.....", "..22...."},
         1,
         {"........", "........"},
         0,
         0,
         1},
        {"a fourth block touching the L by a side",
         {"..2.....", "..222..."},
         1,
         {"..x.....", "..Axx..."},
         40,
         40,
         2},
        {"corner contact does not link",
         {"..33....", "33......"},
         1,
         {"........", "........"},
         0,
         0,
         1},
        {"a plus sign anchored at its one lowest block",
         {".4......", "444.....", ".4......"},
         2,
         {".x......", "xxx.....", ".A......"},
         50,
         100,
         4},
        {"two groups score with the same chain, which doubles once",
         {"5.......", "5.......", "5.....66", "5.....66"},
         2,
         {"x.......", "x.......", "x.....xx", "A.....Ax"},
         40,
         160,
         4},
        {"before the first quiet tick after start-up the chain is 0",
         {"2222...."},
         0,
         {"Axxx...."},
         40,
         0,
         0},
        {"empty cells of either kind join nothing", {"1-1.1111"}, 1, {"....Axxx"}, 40, 40, 2},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetGame();
        setWell(c.well);
        game.chain = c.chainBefore;
        game.score = 1000;
        findMatches();
        int rows = static_cast<int>(c.well.size());
        EXPECT_EQ(marksPicture(rows), c.marks);
        EXPECT_EQ(wellPicture(rows), c.well) << "the scan moves no block";
        for (int col = 0; col < WellColumns; ++col) {
            for (int r = 0; r < rows; ++r) {
                if (game.marks[col][r] > 1) {
                    EXPECT_EQ(game.marks[col][r], c.anchorMark) << col << "," << r;
                }
            }
        }
        EXPECT_EQ(game.score, 1000 + c.scoreAdded);
        EXPECT_EQ(game.chain, c.chainAfter);
        bool cleared = c.anchorMark > 0;
        EXPECT_EQ(game.clearTimer, cleared ? 1 : 0);
        EXPECT_EQ(game.falling, cleared ? 1 : 0);
    }
}

TEST(FindMatches, ScoreStopsAtTheLargest32BitValueAndTheChainAtItsBound) {
    struct Case {
        const char* name;
        std::int32_t scoreBefore;
        std::int32_t chainBefore;
        std::int32_t scoreAfter;
        std::int32_t chainAfter;
    };
    const std::int32_t bound = 1 << 30;
    const Case cases[] = {
        {"just below the largest value", 2147483000, 1, 2147483040, 2},
        {"one group past it", 2147483640, 1, INT32_MAX, 2},
        {"a chain of 2^29 scores past it and doubles to the bound", 0, 1 << 29, INT32_MAX, bound},
        {"at the bound the chain stays", INT32_MAX, bound, INT32_MAX, bound},
        {"below the bound any chain doubles", 5, 805306368, INT32_MAX, 1610612736},
        {"a chain past the bound stays too", 100, INT32_MAX, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGame();
        setWell({"1111...."});
        game.score = c.scoreBefore;
        game.chain = c.chainBefore;
        findMatches();
        EXPECT_EQ(game.score, c.scoreAfter);
        EXPECT_EQ(game.chain, c.chainAfter);
    }
}

TEST(FindMatches, AColumnOfThirteenIncludesTheOverflowRow) {
    resetGame();
    setWell({});
    for (int r = 0; r < WellRows; ++r) {
        game.cells[3][r] = 6;
    }
    findMatches();
    EXPECT_EQ(game.marks[3][0], 130);
    for (int r = 1; r < WellRows; ++r) {
        EXPECT_EQ(game.marks[3][r], 1) << "row " << r;
    }
    EXPECT_EQ(game.score, 130);
}

TEST(FindMatches, EmptiesCellsStillMarkedBeforeTheScan) {
    resetGame();
    setWell({"22222..."});
    // Marks left by a game that ended during a clear.
    game.marks[0][0] = 1;
    game.marks[7][5] = 40;
    game.cells[7][5] = 3;
    game.falling = 1;
    findMatches();
    EXPECT_EQ(game.cells[0][0], 0);
    EXPECT_EQ(game.cells[7][5], 0);
    EXPECT_EQ(game.marks[7][5], 0);
    // The stale mark's block is emptied, not counted into the new group.
    EXPECT_EQ(marksPicture(1), (Picture{".Axxx..."}));
    EXPECT_EQ(game.score, 40);
}

TEST(FindMatches, NoGroupChangesNothingElse) {
    resetGame();
    setWell({"12121212", "21212121"});
    game.chain = 4;
    game.falling = 0;
    findMatches();
    EXPECT_EQ(game.chain, 4);
    EXPECT_EQ(game.score, 0);
    EXPECT_EQ(game.clearTimer, 0);
    EXPECT_EQ(game.falling, 0);
}

TEST(FloodCount, StopsAtMarkedBlocksAndCountsTheStartColour) {
    resetGame();
    setWell({"111.....", "1111...."});
    game.marks[2][0] = 1;
    EXPECT_EQ(floodCount(0, 0, 0), 5) << "the marked block cuts (3,0) off";
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            game.visited[c][r] = 0;
        }
    }
    EXPECT_EQ(floodCount(2, 0, 0), 0) << "a given colour other than the cell's";
}

TEST(RemoveClearedBlocks, EmptiesExactlyTheMarkedCells) {
    resetGame();
    setWell({"3-......", "12345612"});
    game.marks[1][0] = 1;
    game.marks[2][0] = 50;
    game.marks[0][1] = 1;
    removeClearedBlocks();
    EXPECT_EQ(wellPicture(2), (Picture{".-......", "1..45612"}));
    EXPECT_EQ(marksPicture(2), (Picture{"........", "........"}));
}

} // namespace
