// The game tick: the clear animation, falling, forced and timed rises, and whole seeded games.
#include "rules/rules.h"
#include "well_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using Picture = std::vector<std::string>;

void startPlaying(int level) {
    resetGame();
    game.level = level;
    startGame();
    game.screen = Playing;
}

TEST(GameTick, DoesNothingOffThePlayingScreen) {
    // Title, LevelSelect, a code that names no screen, WaitingForOpponent and Finished.
    for (int screen : {0, 1, 3, 5, 10}) {
        resetGame();
        setWell({"1111....", "2.2....."});
        game.screen = screen;
        game.clearTimer = 3;
        game.marks[0][0] = 40;
        game.falling = 1;
        game.pendingRises = 2;
        game.riseCountdown = 1;
        GameState before = game;
        gameTick();
        EXPECT_EQ(std::memcmp(&before, &game, sizeof game), 0) << "screen " << screen;
    }
}

TEST(GameTick, ClearAnimationRunsEightTicksThenTheBlocksFall) {
    resetGame();
    game.screen = Playing;
    setWell({"..3.....", // row 1: comes down once the group is gone
             "..1111.."});
    game.cells[2][0] = 1;
    game.cells[2][1] = 3;
    game.falling = 1;

    gameTick(); // tick T: the step at rest finds the group
    EXPECT_EQ(game.clearTimer, 1);
    for (int step = 2; step <= 8; ++step) {
        gameTick();
        EXPECT_EQ(game.clearTimer, step);
        EXPECT_EQ(game.cells[3][0], 1) << "the marked blocks stay during the animation";
        EXPECT_EQ(game.cells[2][1], 3) << "nothing falls during the animation";
    }
    gameTick(); // T+8
    EXPECT_EQ(game.clearTimer, 0);
    EXPECT_EQ(wellPicture(2), (Picture{"..3.....", "........"}));
    EXPECT_EQ(game.falling, 1);
    gameTick(); // T+9: a gravity step
    EXPECT_EQ(wellPicture(2), (Picture{"........", "..3....."}));
}

// A top-out during a clear leaves its marks; the next game's first tick clears them away.
TEST(GameTick, MarksLeftByAnEndedGameGoOnTheNextGamesFirstTick) {
    startPlaying(0);
    setWell({});
    game.cells[6][TopWellRow] = 2;
    game.colourCount = 1;
    riseOneRow();
    ASSERT_EQ(game.screen, Finished);
    ASSERT_EQ(game.marks[0][0], 80);
    ASSERT_EQ(game.falling, 1);

    game.level = 1;
    startGame();
    game.screen = Playing;
    gameTick();
    EXPECT_EQ(wellPicture(2), (Picture{"--------", "........"}));
    EXPECT_EQ(marksPicture(1), (Picture{"........"}));
    EXPECT_EQ(game.falling, 0);
    EXPECT_EQ(game.clearTimer, 0);
    EXPECT_EQ(game.score, 0);
}

TEST(GameTick, ForcedRisesWaitForTheWellToRest) {
    startPlaying(2);
    setWell({"..2.....", "........"});
    game.falling = 1;
    game.pendingRises = 2;
    gameTick();
    EXPECT_EQ(game.pendingRises, 2) << "the fall comes first";
    EXPECT_EQ(game.cells[2][0], 2);
    gameTick(); // the step at rest
    EXPECT_EQ(game.falling, 0);
    EXPECT_EQ(game.pendingRises, 2);
    // Emptying the well after each rise keeps its clears out of the way of the next tick.
    for (int owed = 1; owed >= 0; --owed) {
        game.riseCountdown = 7;
        gameTick();
        EXPECT_EQ(game.pendingRises, owed) << "one forced rise per tick";
        EXPECT_GT(game.cells[0][0], 0);
        EXPECT_EQ(game.riseCountdown, game.riseInterval) << "a forced rise restarts the countdown";
        EXPECT_EQ(game.risesSinceSpeedUp, 0) << "forced rises do not count toward a speed-up";
        std::memset(game.cells, 0, sizeof game.cells);
        std::memset(game.marks, 0, sizeof game.marks);
        game.clearTimer = 0;
        game.falling = 0;
    }
    gameTick();
    EXPECT_EQ(game.riseCountdown, game.riseInterval - 1) << "then the quiet ticks count down";
    EXPECT_EQ(blocksInWell(), 0);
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
    const Case cases[] = {
        {"a timed rise comes after the quiet tick reset the chain", 0, 1, 8, 80, 2},
        {"a forced rise carries the running chain", 1, 20, 8, 640, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startPlaying(0);
        setWell({});
        game.colourCount = 1;
        game.pendingRises = c.pendingRises;
        game.riseCountdown = c.riseCountdown;
        game.chain = c.chainBefore;
        gameTick();
        EXPECT_EQ(game.score, c.scoreAdded);
        EXPECT_EQ(game.chain, c.chainAfter);
        EXPECT_EQ(game.clearTimer, 1);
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
    const Case cases[] = {
        {0, 60, 30, 300, 13679}, {1, 50, 25, 250, 9524}, {2, 40, 20, 200, 6119},
        {3, 30, 20, 100, 2559},  {4, 25, 15, 100, 2059},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LevelTable[c.level].name);
        startPlaying(c.level);
        std::vector<int> riseTicks; // quiet tick on which each timed rise came
        int tick = 0;
        int floorReachedAtRise = 0;
        int floorReachedAtTick = 0;
        while (static_cast<int>(riseTicks.size()) < c.riseReachingFloor + 20) {
            std::memset(game.cells, 0, sizeof game.cells);
            std::memset(game.marks, 0, sizeof game.marks);
            game.clearTimer = 0;
            game.falling = 0;
            gameTick();
            ++tick;
            if (game.cells[0][0] > 0) {
                riseTicks.push_back(tick);
                ASSERT_GE(game.riseInterval, c.floor);
                if (floorReachedAtRise == 0 && game.riseInterval == c.floor) {
                    floorReachedAtRise = static_cast<int>(riseTicks.size());
                    floorReachedAtTick = tick;
                }
            }
            ASSERT_LT(tick, 20000);
        }
        EXPECT_EQ(riseTicks[0], c.startInterval) << "the first timed rise";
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
    void checkInvariants(const char* after) {
        SCOPED_TRACE(after);
        for (int c = 0; c < WellColumns; ++c) {
            for (int r = 0; r < WellRows; ++r) {
                int v = game.cells[c][r];
                ASSERT_TRUE(v == 0 || v == -1 || (v >= 1 && v <= game.colourCount))
                    << "cell " << c << "," << r << " holds " << v;
                if (game.screen == Playing && game.clearTimer == 0) {
                    ASSERT_EQ(game.marks[c][r], 0) << "mark outside a clear at " << c << "," << r;
                }
            }
        }
        // 0 only before the first quiet tick of a freshly started program.
        ASSERT_TRUE(game.chain == 0 || (game.chain & (game.chain - 1)) == 0) << game.chain;
        ASSERT_GE(game.score, lastScore);
        ASSERT_EQ((game.score - lastScore) % 10, 0);
        lastScore = game.score;
        ASSERT_GE(game.riseInterval, game.minRiseInterval);
        ASSERT_GE(game.cursor, 0);
        ASSERT_LE(game.cursor, TopWellRow);
        if (game.screen == Playing && game.falling == 0 && game.clearTimer == 0) {
            for (int c = 0; c < WellColumns; ++c) {
                ASSERT_EQ(game.opponentHeights[c], columnHeight(c)) << "column " << c;
            }
        }
    }

    int lastScore = 0;
};

TEST_P(WholeGame, RunsToItsTopOutKeepingTheRules) {
    unsigned seed = GetParam();
    game = GameState{};
    game.mode = Single;
    game.level = static_cast<int>(seed % LevelCount);
    seedRandom(seed);
    startGame();
    game.screen = Playing;
    std::mt19937 player(seed);
    int ticks = 0;
    int clears = 0;
    while (game.screen == Playing) {
        ASSERT_LT(ticks, 200000) << "the game should top out";
        if (game.clearTimer == 0 && player() % 4 == 0) {
            switch (player() % 5) {
            case 0:
                rotateRowLeft(game.cursor);
                gravityStep();
                break;
            case 1:
                rotateRowRight(game.cursor);
                gravityStep();
                break;
            case 2:
                game.cursor = std::min(game.cursor + 1, static_cast<int>(TopWellRow));
                break;
            default:
                if (--game.cursor < 0) {
                    game.cursor = 0;
                    riseOneRow();
                }
                break;
            }
            ASSERT_NO_FATAL_FAILURE(checkInvariants("a key"));
        }
        int before = game.clearTimer;
        gameTick();
        ++ticks;
        clears += before == 0 && game.clearTimer == 1;
        ASSERT_NO_FATAL_FAILURE(checkInvariants("a tick"));
    }
    EXPECT_EQ(game.screen, Finished);
    EXPECT_EQ(game.result, GameOver);
    EXPECT_EQ(game.clearTimer, 0);
    bool overflowHoldsABlock = false;
    for (int c = 0; c < WellColumns; ++c) {
        overflowHoldsABlock |= game.cells[c][OverflowRow] > 0;
    }
    EXPECT_TRUE(overflowHoldsABlock);
    RecordProperty("ticks", ticks);
    RecordProperty("clears", clears);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeGame, ::testing::Values(0u, 1u, 2u, 3u, 4u, 2026u, 65535u));

} // namespace
