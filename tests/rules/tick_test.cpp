// The game tick: the clear animation, falling, forced and timed rises, and whole seeded games.
#include "rules/match.h"
#include "well_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

namespace {

using Picture = std::vector<std::string>;

// The level has to be set first, because startGame takes the colours and the pace from it. The
// well then holds -1 throughout; the chain and the marks are still those of the resting match.
Match playingMatch(int level) {
    Match match = restingMatch();
    match.level = level;
    startGame(match);
    return match;
}

// Each field set here would give a running game something to do: a clear in progress, a fall,
// forced rises owed and a timed rise due. Comparing the whole struct also catches a change in a
// field that the test does not name.
TEST(GameTick, DoesNothingOnceTheMatchHasAResult) {
    for (MatchResult result : {MatchResult::GameOver, MatchResult::YouWin, MatchResult::YouLose}) {
        Match match = restingMatch();
        MatchEvents events;
        setWell(match, {"1111....", "2.2....."});
        match.result = result;
        match.clearTimer = 3;
        match.marks[0][0] = 40;
        match.falling = 1;
        match.pendingRises = 2;
        match.riseCountdown = 1;
        Match before = match;
        gameTick(match, events);
        EXPECT_EQ(std::memcmp(&before, &match, sizeof match), 0)
            << "result " << static_cast<int>(result);
        EXPECT_TRUE(events.empty());
    }
}

// The clear timer is a step count that goes up: the tick that finds the group sets it to 1, the
// next seven take it to 8, and the one after that removes the blocks and sets it back to 0.
// Gravity waits for the tick after the removal.
TEST(GameTick, ClearAnimationRunsEightTicksThenTheBlocksFall) {
    Match match = restingMatch();
    MatchEvents events;
    setWell(match, {"..3.....", // row 1: comes down once the group is gone
                    "..1111.."});
    match.cells[2][0] = 1;
    match.cells[2][1] = 3;
    match.falling = 1;

    gameTick(match, events); // tick T: the step at rest finds the group
    EXPECT_EQ(match.clearTimer, 1);
    for (int step = 2; step <= 8; ++step) {
        gameTick(match, events);
        EXPECT_EQ(match.clearTimer, step);
        EXPECT_EQ(match.cells[3][0], 1) << "the marked blocks stay during the animation";
        EXPECT_EQ(match.cells[2][1], 3) << "nothing falls during the animation";
    }
    gameTick(match, events); // T+8
    EXPECT_EQ(match.clearTimer, 0);
    EXPECT_EQ(wellPicture(match, 2), (Picture{"..3.....", "........"}));
    EXPECT_EQ(match.falling, 1);
    gameTick(match, events); // T+9: a gravity step
    EXPECT_EQ(wellPicture(match, 2), (Picture{"........", "..3....."}));
}

// A top-out during a clear leaves its marks; the next game's first tick clears them away.
TEST(GameTick, MarksLeftByAnEndedGameGoOnTheNextGamesFirstTick) {
    Match match = playingMatch(0);
    MatchEvents events;
    setWell(match, {});
    match.cells[6][TopWellRow] = 2;
    match.colourCount = 1;
    riseOneRow(match, events);
    ASSERT_EQ(match.result, MatchResult::GameOver);
    ASSERT_EQ(match.marks[0][0], 80);
    ASSERT_EQ(match.falling, 1);

    // The start fills the well with -1 but keeps the marks and falling. On the first tick the
    // gravity step finds the well at rest and scans it, and the scan sets the marked cells to 0.
    // That is why row 0 shows dots where the untouched row above shows dashes, and why nothing is
    // scored.
    match.level = 1;
    startGame(match);
    gameTick(match, events);
    EXPECT_EQ(wellPicture(match, 2), (Picture{"--------", "........"}));
    EXPECT_EQ(marksPicture(match, 1), (Picture{"........"}));
    EXPECT_EQ(match.falling, 0);
    EXPECT_EQ(match.clearTimer, 0);
    EXPECT_EQ(match.score, 0);
}

// Both the falling tick and the tick that detects rest leave the owed rises alone. After that each
// tick pays off one, so two owed rises take four ticks in all here.
TEST(GameTick, ForcedRisesWaitForTheWellToRest) {
    Match match = playingMatch(2);
    MatchEvents events;
    setWell(match, {"..2.....", "........"});
    match.falling = 1;
    match.pendingRises = 2;
    gameTick(match, events);
    EXPECT_EQ(match.pendingRises, 2) << "the fall comes first";
    EXPECT_EQ(match.cells[2][0], 2);
    gameTick(match, events); // the step at rest
    EXPECT_EQ(match.falling, 0);
    EXPECT_EQ(match.pendingRises, 2);
    // Emptying the well after each rise keeps its clears out of the way of the next tick.
    for (int owed = 1; owed >= 0; --owed) {
        // An arbitrary value away from the interval, so that the restart of the countdown can be
        // seen.
        match.riseCountdown = 7;
        gameTick(match, events);
        EXPECT_EQ(match.pendingRises, owed) << "one forced rise per tick";
        EXPECT_GT(match.cells[0][0], 0);
        EXPECT_EQ(match.riseCountdown, match.riseInterval)
            << "a forced rise restarts the countdown";
        EXPECT_EQ(match.risesSinceSpeedUp, 0) << "forced rises do not count toward a speed-up";
        std::memset(match.cells, 0, sizeof match.cells);
        std::memset(match.marks, 0, sizeof match.marks);
        match.clearTimer = 0;
        match.falling = 0;
    }
    gameTick(match, events);
    EXPECT_EQ(match.riseCountdown, match.riseInterval - 1) << "then the quiet ticks count down";
    EXPECT_EQ(blocksInWell(match), 0);
}

// A rise on a one-colour well forms a group of 8 at once, scored with the chain of that tick.
TEST(GameTick, ChainOfTheTickThatRises) {
    struct Case {
        const char* name;
        int pendingRises;
        int riseCountdown;
        int chainBefore;
        int scoreAdded;
        int chainAfter;
    };
    // Both rises clear 8 blocks, worth 80 before the chain. On the quiet tick the chain drops from
    // 8 to 1 before the countdown runs out, so 80 * 1 is scored and the chain becomes 2. A forced
    // rise takes the place of the quiet tick, so the chain of 8 still counts: 80 * 8 = 640, and
    // the chain becomes 16.
    const Case cases[] = {
        {"a timed rise comes after the quiet tick reset the chain", 0, 1, 8, 80, 2},
        {"a forced rise carries the running chain", 1, 20, 8, 640, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match match = playingMatch(0);
        MatchEvents events;
        setWell(match, {});
        match.colourCount = 1;
        match.pendingRises = c.pendingRises;
        match.riseCountdown = c.riseCountdown;
        match.chain = c.chainBefore;
        gameTick(match, events);
        EXPECT_EQ(match.score, c.scoreAdded);
        EXPECT_EQ(match.chain, c.chainAfter);
        EXPECT_EQ(match.clearTimer, 1);
    }
}

// Timed rises with nothing but quiet ticks: the well is emptied before every tick.
TEST(GameTick, PaceOfEachLevel) {
    struct Case {
        int level;
        int startInterval;
        int floor;
        int riseReachingFloor;
        int quietTicksUntilThen;
    };
    // Every tenth timed rise shortens the interval by one, so level 4 needs (25 - 15) * 10 = 100
    // rises to reach its floor. The countdown that starts with the tenth rise still uses the old
    // interval. The first 11 gaps are therefore 25 ticks long, then come ten each of 24 down to
    // 17, and nine of 16: 275 + 1640 + 144 = 2059.
    const Case cases[] = {
        {0, 60, 30, 300, 13679}, {1, 50, 25, 250, 9524}, {2, 40, 20, 200, 6119},
        {3, 30, 20, 100, 2559},  {4, 25, 15, 100, 2059},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LevelTable[c.level].name);
        Match match = playingMatch(c.level);
        MatchEvents events;
        std::vector<int> riseTicks; // quiet tick on which each timed rise came
        int tick = 0;
        int floorReachedAtRise = 0;
        int floorReachedAtTick = 0;
        // The 20 further rises show that the interval holds at the floor, and they make the last
        // gap a full one at that pace.
        while (static_cast<int>(riseTicks.size()) < c.riseReachingFloor + 20) {
            std::memset(match.cells, 0, sizeof match.cells);
            std::memset(match.marks, 0, sizeof match.marks);
            match.clearTimer = 0;
            match.falling = 0;
            gameTick(match, events);
            ++tick;
            // The well was emptied just before this tick, so a block in the corner means that a
            // rise came on it.
            if (match.cells[0][0] > 0) {
                riseTicks.push_back(tick);
                ASSERT_GE(match.riseInterval, c.floor);
                if (floorReachedAtRise == 0 && match.riseInterval == c.floor) {
                    floorReachedAtRise = static_cast<int>(riseTicks.size());
                    floorReachedAtTick = tick;
                }
            }
            ASSERT_LT(tick, 20000);
        }
        EXPECT_EQ(riseTicks[0], c.startInterval) << "the first timed rise";
        // The list counts from 0, so entry 10 is the 11th rise. The interval was shortened at the
        // 10th, but the gap after it is still the old length; the first shorter gap ends at the
        // 12th.
        EXPECT_EQ(riseTicks[10] - riseTicks[9], c.startInterval) << "the 11th rise";
        EXPECT_EQ(riseTicks[11] - riseTicks[10], c.startInterval - 1) << "the 12th rise";
        EXPECT_EQ(floorReachedAtRise, c.riseReachingFloor);
        EXPECT_EQ(floorReachedAtTick, c.quietTicksUntilThen);
        EXPECT_EQ(riseTicks.back() - riseTicks[riseTicks.size() - 2], c.floor);
    }
}

// Whole single games, seeded, driven by the tick and by random keys as a player would press them,
// run to their top-out with the rules' invariants checked throughout.
class WholeGame : public ::testing::TestWithParam<unsigned> {
  protected:
    // Takes in the events sent since the last call, then checks the match against them. The ASSERT
    // macros only leave this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the
    // test as well.
    void checkInvariants(const char* after) {
        SCOPED_TRACE(after);
        for (const MatchEvent& event : events) {
            // Checked before the current event is counted, so the top-out itself passes and
            // whatever follows it fails, in this call or a later one.
            ASSERT_EQ(toppedOut, 0) << "no event after the top-out";
            if (event.kind == MatchEventKind::HeightsReported) {
                heights = event.heights;
            }
            toppedOut += event.kind == MatchEventKind::ToppedOut;
        }
        events.clear();
        for (int c = 0; c < WellColumns; ++c) {
            for (int r = 0; r < WellRows; ++r) {
                int v = match.cells[c][r];
                ASSERT_TRUE(v == 0 || v == -1 || (v >= 1 && v <= match.colourCount))
                    << "cell " << c << "," << r << " holds " << v;
                // A top-out stops the clear timer but leaves its marks, so this rule holds only
                // while the game is running.
                if (match.result == MatchResult::None && match.clearTimer == 0) {
                    ASSERT_EQ(match.marks[c][r], 0) << "mark outside a clear at " << c << "," << r;
                }
            }
        }
        // 0 only before the first quiet tick of a freshly started program.
        ASSERT_TRUE(match.chain == 0 || (match.chain & (match.chain - 1)) == 0) << match.chain;
        ASSERT_GE(match.score, lastScore);
        // Each block is worth 10 times a whole chain value, so a gain that is no multiple of 10
        // points to a scoring error.
        ASSERT_EQ((match.score - lastScore) % 10, 0);
        lastScore = match.score;
        ASSERT_GE(match.riseInterval, match.minRiseInterval);
        ASSERT_GE(match.cursor, 0);
        ASSERT_LE(match.cursor, TopWellRow);
        // Heights are sent when the well comes to rest and after a rise. During a fall or a clear
        // the last report may lag behind the cells, so the two are compared only at rest.
        if (match.result == MatchResult::None && match.falling == 0 && match.clearTimer == 0) {
            for (int c = 0; c < WellColumns; ++c) {
                ASSERT_EQ(heights[c], columnHeight(match, c)) << "column " << c;
            }
        }
    }

    Match match;
    MatchEvents events;
    // The latest heights reported, kept between calls because many ticks send none. The zeros
    // match the empty well of a new game.
    std::array<std::int32_t, WellColumns> heights{};
    int toppedOut = 0;
    int lastScore = 0;
};

TEST_P(WholeGame, RunsToItsTopOutKeepingTheRules) {
    unsigned seed = GetParam();
    match.level = static_cast<int>(seed % LevelCount);
    // Seeding before the start works because startGame does not touch the random state. The player
    // below has a generator of its own, so its key presses do not use up the match's colours
    // directly.
    seedRandom(match, seed);
    startGame(match);
    std::mt19937 player(seed);
    int ticks = 0;
    int clears = 0;
    while (match.result == MatchResult::None) {
        ASSERT_LT(ticks, 200000) << "the game should top out";
        // No key is pressed during a clear. Because of the short circuit the player's generator is
        // not advanced then either, so a change in clear timing also changes the keys that follow.
        if (match.clearTimer == 0 && player() % 4 == 0) {
            pressRandomKey(match, player, events);
            ASSERT_NO_FATAL_FAILURE(checkInvariants("a key"));
        }
        int before = match.clearTimer;
        gameTick(match, events);
        ++ticks;
        // The timer going from 0 to 1 within one tick marks the start of a clear; the later steps
        // of the same clear are not counted again.
        clears += before == 0 && match.clearTimer == 1;
        ASSERT_NO_FATAL_FAILURE(checkInvariants("a tick"));
    }
    EXPECT_EQ(toppedOut, 1);
    EXPECT_EQ(match.result, MatchResult::GameOver);
    EXPECT_EQ(match.clearTimer, 0);
    // The block that ended the game is still in the overflow row, since ticks change nothing once
    // there is a result.
    bool overflowHoldsABlock = false;
    for (int c = 0; c < WellColumns; ++c) {
        overflowHoldsABlock |= match.cells[c][OverflowRow] > 0;
    }
    EXPECT_TRUE(overflowHoldsABlock);
    RecordProperty("ticks", ticks);
    RecordProperty("clears", clears);
}

// Seeds 0 to 4 play the five levels once each. 2026 adds a second game on level 1 and 65535 one on
// level 0.
INSTANTIATE_TEST_SUITE_P(Seeds, WholeGame, ::testing::Values(0u, 1u, 2u, 3u, 4u, 2026u, 65535u));

} // namespace
