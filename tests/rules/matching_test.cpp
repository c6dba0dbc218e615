// Finding, marking, scoring and removing groups of four or more blocks of one colour.
#include "rules/match.h"
#include "well_fixture.h"

#include <gtest/gtest.h>

namespace {

using Picture = std::vector<std::string>;

// Pictures list the highest row first, so the last string is row 0. In a marks picture A is a
// group's anchor, x another block of the group and a dot an unmarked cell.
struct ScanCase {
    const char* name;
    Picture well;
    int chainBefore;
    // Marks as marksPicture draws them; every anchor of a case carries anchorMark.
    Picture marks;
    // Ten times the size of the group, so a plus of 5 blocks carries 50; 0 means that the case
    // clears nothing. The chain is not part of the mark, only of the score.
    int anchorMark;
    int scoreAdded;
    int chainAfter;
};

TEST(FindMatches, MarksAndScoresEveryGroupOfOneScan) {
    // Score added is ten per block times the chain before the scan, so the plus gives 50 * 2 =
    // 100. Two groups in one scan share that chain: 40 * 2 twice is 160, and the chain goes from 2
    // to 4, not to 8. The anchor is the leftmost block of the group's lowest row, which is why the
    // plus is anchored at its foot and not at its left arm.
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
        Match match = restingMatch();
        MatchEvents events;
        setWell(match, c.well);
        match.chain = c.chainBefore;
        // Starting above zero shows that the scan adds to the score instead of setting it.
        match.score = 1000;
        findMatches(match, events);
        int rows = static_cast<int>(c.well.size());
        EXPECT_EQ(marksPicture(match, rows), c.marks);
        EXPECT_EQ(wellPicture(match, rows), c.well) << "the scan moves no block";
        for (int col = 0; col < WellColumns; ++col) {
            for (int r = 0; r < rows; ++r) {
                // A mark of 1 is a plain member of a group and anything larger is an anchor, so
                // only the anchors are compared with the expected value.
                if (match.marks[col][r] > 1) {
                    EXPECT_EQ(match.marks[col][r], c.anchorMark) << col << "," << r;
                }
            }
        }
        EXPECT_EQ(match.score, 1000 + c.scoreAdded);
        EXPECT_EQ(match.chain, c.chainAfter);
        bool cleared = c.anchorMark > 0;
        EXPECT_EQ(match.clearTimer, cleared ? 1 : 0);
        EXPECT_EQ(match.falling, cleared ? 1 : 0);
    }
}

// The score stops at its largest value and the chain stops doubling at 2^30; the clear's event
// carries what was kept.
TEST(FindMatches, ScoreAndChainStopAtTheirLargestValues) {
    struct Case {
        const char* name;
        std::int32_t scoreBefore;
        std::int32_t chainBefore;
        std::int32_t scoreAfter;
        std::int32_t chainAfter;
    };
    // Each case clears four blocks and so adds 40 times the chain. With a chain of 2^26 that is
    // 2684354560, more than a signed 32-bit integer holds, so the product needs a wider type
    // before it is limited. With 2^24 it is 671088640, and the 5 already scored make 671088645.
    // The chain doubles whenever it is below 2^30, even if it is no power of two.
    const Case cases[] = {
        {"a score just below the top stops at the top", MaxScore - 39, 1, MaxScore, 2},
        {"a score reaching the top exactly", MaxScore - 40, 1, MaxScore, 2},
        {"a score at the top stays", MaxScore, 1, MaxScore, 2},
        {"the last doubling of the chain", 0, 1 << 29, MaxScore, 1 << 30},
        {"a chain of 2^30 stays", 0, 1 << 30, MaxScore, 1 << 30},
        {"a product beyond 32 bits is not wrapped", 5, 1 << 26, MaxScore, 1 << 27},
        {"a sum within 32 bits", 5, 1 << 24, 671088645, 1 << 25},
        {"below the bound any chain doubles", 5, 805306368, MaxScore, 1610612736},
        {"a chain past the bound stays too", 100, MaxScore, MaxScore, MaxScore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match match = restingMatch();
        MatchEvents events;
        setWell(match, {"1111...."});
        match.score = c.scoreBefore;
        match.chain = c.chainBefore;
        findMatches(match, events);
        EXPECT_EQ(match.score, c.scoreAfter);
        EXPECT_EQ(match.chain, c.chainAfter);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, MatchEventKind::ClearBegan);
        EXPECT_EQ(events[0].score, c.scoreAfter);
        EXPECT_EQ(events[0].chain, c.chainAfter);
    }
}

// The scan covers the hidden row above the visible well as well: 13 blocks give an anchor of 130,
// where leaving out the overflow row would give 120.
TEST(FindMatches, AColumnOfThirteenIncludesTheOverflowRow) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {});
    for (int r = 0; r < WellRows; ++r) {
        match.cells[3][r] = 6;
    }
    findMatches(match, events);
    EXPECT_EQ(match.marks[3][0], 130);
    for (int r = 1; r < WellRows; ++r) {
        EXPECT_EQ(match.marks[3][r], 1) << "row " << r;
    }
    EXPECT_EQ(match.score, 130);
}

TEST(FindMatches, EmptiesCellsStillMarkedBeforeTheScan) {
    Match match = restingMatch();
    MatchEvents events;
    // Five blocks in a row, of which the first is about to get a stale mark. Four remain and score
    // 40; counting the marked one would give 50.
    setWell(match, {"22222..."});
    // Marks left by a game that ended during a clear.
    match.marks[0][0] = 1;
    match.marks[7][5] = 40;
    match.cells[7][5] = 3;
    // A clear sets falling along with its marks, so a game that ended during a clear leaves both
    // behind.
    match.falling = 1;
    findMatches(match, events);
    EXPECT_EQ(match.cells[0][0], 0);
    EXPECT_EQ(match.cells[7][5], 0);
    EXPECT_EQ(match.marks[7][5], 0);
    // The stale mark's block is emptied, not counted into the new group.
    EXPECT_EQ(marksPicture(match, 1), (Picture{".Axxx..."}));
    EXPECT_EQ(match.score, 40);
}

// In this checkerboard no two touching blocks share a colour. The chain of 4 must come through
// unchanged, because ending a chain is the work of a quiet tick and not of a scan without a
// result.
TEST(FindMatches, NoGroupChangesNothingElse) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {"12121212", "21212121"});
    match.chain = 4;
    match.falling = 0;
    findMatches(match, events);
    EXPECT_EQ(match.chain, 4);
    EXPECT_EQ(match.score, 0);
    EXPECT_EQ(match.clearTimer, 0);
    EXPECT_EQ(match.falling, 0);
}

// The argument after the match is the colour to look for, and 0 means the colour of the starting
// cell. Of the seven blocks, the marked one at (2,0) is not counted, and (3,0) can be reached
// through it alone, which leaves 5.
TEST(FloodCount, StopsAtMarkedBlocksAndCountsTheStartColour) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {"111.....", "1111...."});
    match.marks[2][0] = 1;
    EXPECT_EQ(floodCount(match, 0, 0, 0), 5) << "the marked block cuts (3,0) off";
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            // The visited flags have to be cleared between two counts; otherwise the 0 expected
            // next could come from cells already visited instead of from the colour.
            match.visited[c][r] = 0;
        }
    }
    EXPECT_EQ(floodCount(match, 2, 0, 0), 0) << "a given colour other than the cell's";
}

// A mark of any size empties its cell to 0 and is then reset itself. Unmarked cells keep their
// value, including the -1 in row 1, and nothing falls here, since that is left to the gravity
// steps.
TEST(RemoveClearedBlocks, EmptiesExactlyTheMarkedCells) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {"3-......", "12345612"});
    match.marks[1][0] = 1;
    match.marks[2][0] = 50;
    match.marks[0][1] = 1;
    removeClearedBlocks(match);
    EXPECT_EQ(wellPicture(match, 2), (Picture{".-......", "1..45612"}));
    EXPECT_EQ(marksPicture(match, 2), (Picture{"........", "........"}));
}

} // namespace
