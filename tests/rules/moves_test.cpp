// Row rotations, gravity and the rise of the well.
#include "rules/match.h"
#include "well_fixture.h"

#include <gtest/gtest.h>

namespace {

using Picture = std::vector<std::string>;

// The value pushed out at one end comes back in at the other: turning 12345612 left moves the 1
// from column 0 to column 7.
TEST(Rotation, MovesEveryValueOfTheRowOneColumn) {
    struct Case {
        const char* name;
        void (*rotate)(Match&, int);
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
        Match match = restingMatch();
        MatchEvents events;
        // The rows below and above hold a single colour each, so any value that leaks between rows
        // is visible in the picture.
        setWell(match, {"44444444", c.before, "55555555"});
        c.rotate(match, 1);
        EXPECT_EQ(wellPicture(match, 3), (Picture{"44444444", c.after, "55555555"})) << c.name;
    }
}

// Turning row 1 left carries its block from column 0 round to column 7, above the only gap in row
// 0. The rotation itself drops nothing. The gravity step does, and it leaves falling at 1 because
// a step that moved something cannot yet tell that the well has come to rest.
TEST(Rotation, ABlockTurnedOverAGapFallsInTheFollowingStep) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {"1.......", // row 1
                    "2345623."});
    rotateRowLeft(match, 1);
    gravityStep(match, events);
    EXPECT_EQ(wellPicture(match, 2), (Picture{"........", "23456231"}));
    EXPECT_EQ(match.falling, 1);
}

// Turning row 0 right brings the 1 from column 7 next to the other three. Nothing can fall, so the
// same gravity step reports the heights and goes on to scan for groups.
TEST(Rotation, AtRestItReportsTheHeightsAndScoresAtOnce) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {"..3.....", // row 1
                    "111.2..1"});
    rotateRowRight(match, 0);
    gravityStep(match, events);
    EXPECT_EQ(marksPicture(match, 2), (Picture{"........", "Axxx...."}));
    EXPECT_EQ(match.score, 40);
    EXPECT_EQ(match.chain, 2);
    EXPECT_EQ(match.clearTimer, 1);
    // The heights come before the clear, with the score and chain from before it.
    ASSERT_EQ(eventKinds(events),
              (std::vector{MatchEventKind::HeightsReported, MatchEventKind::ClearBegan}));
    EXPECT_EQ(events[0].heights, (std::array<std::int32_t, WellColumns>{1, 1, 2, 1, 0, 1, 0, 0}));
    EXPECT_EQ(events[0].score, 0);
    EXPECT_EQ(events[0].chain, 1);
    EXPECT_EQ(events[1].score, 40);
    EXPECT_EQ(events[1].chain, 2);
}

// In each column the cells above the lowest gap come down together by one row, so 2 and 3 keep
// their distance. The gap of two rows takes two steps, and a third step that moves nothing is
// needed to detect rest.
TEST(Gravity, OneRowPerStepWithTheStackTogether) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {"..3.....", // row 4
                    "..2.....", // row 3
                    "........", // row 2
                    "........", // row 1
                    "..1....."});
    const Picture steps[] = {
        {"........", "..3.....", "..2.....", "........", "..1....."},
        {"........", "........", "..3.....", "..2.....", "..1....."},
    };
    for (const Picture& expected : steps) {
        gravityStep(match, events);
        EXPECT_EQ(wellPicture(match, 5), expected);
        EXPECT_EQ(match.falling, 1);
        EXPECT_TRUE(events.empty()) << "heights are reported only at rest";
    }
    // This step finds nothing to move, so it clears falling and sends the heights.
    gravityStep(match, events);
    EXPECT_EQ(wellPicture(match, 5), steps[1]);
    EXPECT_EQ(match.falling, 0);
    EXPECT_EQ(eventKinds(events), (std::vector{MatchEventKind::HeightsReported}));
    EXPECT_EQ(lastReportedHeights(events)[2], 3);
}

// The vacated cell becomes 0 while untouched empty cells keep their -1, so the two kinds of empty
// cell can stand in one column. Code that looks for empty cells has to accept both.
TEST(Gravity, TheOverflowRowFallsAndLeftCellsBecomeZero) {
    Match match = restingMatch();
    MatchEvents events;
    for (int r = 0; r < WellRows; ++r) {
        match.cells[0][r] = -1;
    }
    match.cells[0][OverflowRow] = 5;
    gravityStep(match, events);
    EXPECT_EQ(match.cells[0][OverflowRow - 1], 5);
    EXPECT_EQ(match.cells[0][OverflowRow], 0);
    EXPECT_EQ(match.cells[0][OverflowRow - 2], -1);
}

// A rise shifts whole columns, gaps included, and does not settle them: the 5 goes from row 2 to
// row 3 and still hangs above a gap.
TEST(Rise, PushesEveryColumnUpKeepingItsGaps) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {"..5.....", // row 2: still falling
                    "........", // row 1
                    "..4..6.."});
    seedRandom(match, 77);
    int expectedRow[WellColumns];
    for (int& colour : expectedRow) {
        colour = randomColour(match);
    }
    // Going back to the same seed makes the rise draw the colours just noted. This holds only
    // while the rise draws one colour per column from left to right and nothing else before them.
    seedRandom(match, 77);
    match.riseCountdown = 3;
    match.riseInterval = 40;

    riseOneRow(match, events);

    std::string newRow;
    for (int colour : expectedRow) {
        newRow += static_cast<char>('0' + colour);
    }
    EXPECT_EQ(wellPicture(match, 5),
              (Picture{"........", "..5.....", "........", "..4..6..", newRow}));
    EXPECT_EQ(match.riseCountdown, 40);
    // A height counts blocks from the floor up to the first gap. Column 2 therefore reports 2, the
    // new block and the 4, although the 5 hangs higher up.
    EXPECT_EQ(lastReportedHeights(events),
              (std::array<std::int32_t, WellColumns>{1, 1, 2, 1, 1, 2, 1, 1}));
}

// The new row may happen to contain a group, but marked blocks stay in the well until their clear
// has run, so the count is the full width either way.
TEST(Rise, OnAnEmptyWellLeavesOneRow) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {});
    match.colourCount = 3;
    riseOneRow(match, events);
    for (int c = 0; c < WellColumns; ++c) {
        EXPECT_GT(match.cells[c][0], 0);
        EXPECT_LE(match.cells[c][0], 3);
    }
    EXPECT_EQ(blocksInWell(match), WellColumns);
}

TEST(Rise, CursorFollowsItsRow) {
    // The cursor moves up with the row it is on and stops at the top visible row, so 11 stays 11
    // and the cursor does not enter the overflow row.
    const int cases[][2] = {{0, 1}, {5, 6}, {10, 11}, {11, 11}};
    for (const auto& c : cases) {
        Match match = restingMatch();
        MatchEvents events;
        setWell(match, {});
        match.cursor = c[0];
        riseOneRow(match, events);
        EXPECT_EQ(match.cursor, c[1]) << "from " << c[0];
    }
}

// The top-out is decided last: the rise pushes the block into the overflow row, the heights go
// out, the new row is scored, and only then does the game end. Eight blocks at chain 1 give 80.
TEST(Rise, ABlockInTheTopRowEndsTheGameAfterScoring) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {});
    match.cells[6][TopWellRow] = 2;
    // One colour makes the new row a group of 8.
    match.colourCount = 1;

    riseOneRow(match, events);

    EXPECT_EQ(match.cells[6][OverflowRow], 2);
    EXPECT_EQ(match.score, 80) << "the group of the topping-out row still scores";
    EXPECT_EQ(match.marks[0][0], 80) << "its marks stay";
    EXPECT_EQ(match.clearTimer, 0) << "the clear animation is cut short";
    EXPECT_EQ(match.result, MatchResult::GameOver);
    // The outside hears of the rise, then of the clear, then of the end, each with its score.
    ASSERT_EQ(eventKinds(events),
              (std::vector{MatchEventKind::HeightsReported, MatchEventKind::ClearBegan,
                           MatchEventKind::ToppedOut}));
    // Column 6 also reports 1, because the block in the overflow row is separated from the new row
    // by a gap.
    EXPECT_EQ(events[0].heights, (std::array<std::int32_t, WellColumns>{1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(events[0].score, 0);
    EXPECT_EQ(events[1].score, 80);
    EXPECT_EQ(events[1].chain, 2);
    EXPECT_EQ(events[2].score, 80);
}

TEST(Rise, EmptyTopRowDoesNotEndTheGame) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {});
    for (int c = 0; c < WellColumns; ++c) {
        match.cells[c][TopWellRow] = -1;
        // After the rise these blocks fill the top visible row, the highest a stack can stand
        // without ending the game. The alternating colours keep them from forming a group. The -1
        // pushed into the overflow row counts as empty.
        match.cells[c][TopWellRow - 1] = 1 + c % 2;
    }
    riseOneRow(match, events);
    EXPECT_EQ(match.result, MatchResult::None);
    EXPECT_EQ(eventKinds(events), (std::vector{MatchEventKind::HeightsReported}));
}

} // namespace
