// The computer opponent's search on wells written as pictures: the move it must find in each.
#include "cpu/player.h"
#include "cpu/search.h"
#include "rules/well_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

void PrintTo(const CpuMove& move, std::ostream* out) {
    const char* kinds[] = {"stay", "rotate", "raise"};
    *out << kinds[static_cast<int>(move.kind)] << " row " << move.row << " turns " << move.turns;
}

namespace {

using Picture = std::vector<std::string>;

// Rows 0..10 of six colours laid so that no rotation of one of them forms a group.
Picture fullWellBelow(std::vector<std::string> top) {
    Picture picture = std::move(top);
    for (int r = 10 - static_cast<int>(picture.size()) + 1; r >= 0; --r) {
        std::string row;
        for (int c = 0; c < WellColumns; ++c) {
            row += static_cast<char>('1' + (c + 2 * r) % 6);
        }
        picture.push_back(row);
    }
    return picture;
}

// A match at rest at the hard level with the well of the picture and the cursor on a row.
Match matchOf(const Picture& well, int cursor) {
    Match match = restingMatch();
    setWell(match, well);
    match.cursor = cursor;
    match.level = 3;
    match.riseInterval = match.riseCountdown = 30;
    return match;
}

struct SearchCase {
    const char* name;
    Picture well;
    int cursor;
    CpuMove expected;
    int weakestThatFinds; // every strength from this one up finds the move
};

TEST(Search, FindsTheMoveEachWellCallsFor) {
    const SearchCase cases[] = {
        {"one rotation closes a group of four",
         {"1.......", //
          "21114556"},
         0,
         {CpuMove::Kind::Rotate, 0, -1},
         1},
        {"a rotation whose clear drops blocks into a second group: a two-link chain",
         {"3.......", //
          "3.......", "13......", "11......", "23313452"},
         0,
         {CpuMove::Kind::Rotate, 0, -2},
         2},
        {"one row from topping out, the one rotation that clears the top block",
         fullWellBelow({"1.......", "41113425"}),
         5,
         {CpuMove::Kind::Rotate, 10, -1},
         1},
        {"a move that sets up a three-link chain for the next: no single move sets one off",
         {"1..4....", //
          "31231142", "34141242", "41423324", "12421231"},
         0,
         {CpuMove::Kind::Rotate, 2, -3},
         4},
        {"every move as good as any other: it keeps still",
         {"12121212", //
          "34343434", "12121212", "34343434", "12121212", "34343434"},
         0,
         {},
         1},
    };
    for (const SearchCase& c : cases) {
        for (int s = c.weakestThatFinds; s <= StrongestStrength; ++s) {
            SCOPED_TRACE(std::string(c.name) + ", strength " + strength(s).name);
            Match match = matchOf(c.well, c.cursor);
            Decision decision = bestMove(match, strength(s).search);
            EXPECT_EQ(decision.move, c.expected);
        }
    }
}

// The timed rise is as near after a move as after keeping still: a rise one quiet tick away
// makes a clear no less worth making.
TEST(Search, AClearIsWorthMakingHoweverNearTheTimedRise) {
    for (int countdown : {1, 2, 30}) {
        for (int s = 1; s <= StrongestStrength; ++s) {
            SCOPED_TRACE("the rise " + std::to_string(countdown) + " ticks away, strength " +
                         strength(s).name);
            Match match = matchOf({"1.......", "21114556"}, 0);
            match.riseCountdown = countdown;
            EXPECT_EQ(bestMove(match, strength(s).search).move,
                      (CpuMove{CpuMove::Kind::Rotate, 0, -1}));
        }
    }
}

// The set-up above is beyond the strengths that look one move ahead: they take a move of their
// own, which sets off no three-link chain after any next move.
TEST(Search, TheWeakerStrengthsDoNotSeeTheSetUp) {
    Match match = matchOf({"1..4....", "31231142", "34141242", "41423324", "12421231"}, 0);
    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE(std::string("strength ") + strength(s).name);
        EXPECT_NE(bestMove(match, strength(s).search).move, (CpuMove{CpuMove::Kind::Rotate, 2, -3}));
    }
}

// A low well with nothing worth doing: the strengths that raise by hand do so when it is safe and
// worth it (alone, or lower than the other well by more than two rows, no rise owed), and keep
// still otherwise; the two weakest never raise.
TEST(Search, RaisesALowQuietWellByHandWhenItIsSafe) {
    const Picture low{"12121212"};
    struct Case {
        const char* name;
        Situation situation;
        int pendingRises;
        bool raises;
    };
    const Case cases[] = {
        {"alone", {}, 0, true},
        {"the other well four rows taller", {true, 5, false}, 0, true},
        {"the other well as low", {true, 1, false}, 0, false},
        {"the other well three rows taller, its chain attacking", {true, 4, true}, 0, false},
        {"a rise owed", {}, 1, false},
    };
    for (const Case& c : cases) {
        for (int s = 1; s <= StrongestStrength; ++s) {
            SCOPED_TRACE(std::string(c.name) + ", strength " + strength(s).name);
            Match match = matchOf(low, 3);
            match.pendingRises = c.pendingRises;
            const bool raiser = strength(s).search.raiseBelow > 1;
            const CpuMove expected =
                c.raises && raiser ? CpuMove{CpuMove::Kind::Raise, 0, 0} : CpuMove{};
            EXPECT_EQ(bestMove(match, strength(s).search, c.situation).move, expected);
        }
    }
    EXPECT_EQ(strength(1).search.raiseBelow, 0);
    EXPECT_EQ(strength(2).search.raiseBelow, 0);
    EXPECT_GT(strength(StrongestStrength).search.raiseBelow, 1);
}

// A ready two-link chain, two forced rises for the other side: a strength that holds its chains
// keeps it while the other well is low, since rises that do not top a well out feed it rows that
// chain back, and fires it once the rises top the other well out; the others fire at once.
TEST(Search, HoldsAReadyChainUntilTheOtherWellIsHigh) {
    const Picture ready{"3.......", "3.......", "13......", "11......", "23313452"};
    const CpuMove fire{CpuMove::Kind::Rotate, 0, -2};
    ASSERT_EQ(playMove(matchOf(ready, 0), fire).attacks, 2);
    for (int s = 2; s <= StrongestStrength; ++s) {
        const bool holds = strength(s).search.holdsChains;
        for (int opponentTallest : {2, 6, 10, 11}) {
            SCOPED_TRACE(std::string("strength ") + strength(s).name + ", the other well " +
                         std::to_string(opponentTallest) + " rows");
            Match match = matchOf(ready, 0);
            const CpuMove move =
                bestMove(match, strength(s).search, {true, opponentTallest, false}).move;
            if (!holds || opponentTallest >= 10) {
                EXPECT_EQ(move, fire);
            } else {
                EXPECT_EQ(playMove(match, move).attacks, 0);
            }
        }
    }
    EXPECT_FALSE(strength(2).search.holdsChains);
    EXPECT_TRUE(strength(4).search.holdsChains);
}

} // namespace
