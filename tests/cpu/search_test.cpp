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
            Match match = restingMatch();
            setWell(match, c.well);
            match.cursor = c.cursor;
            match.level = 3;
            match.riseInterval = match.riseCountdown = 30;
            ASSERT_EQ(match.clearTimer + match.falling, 0);
            Decision decision = bestMove(match, strength(s).search);
            EXPECT_EQ(decision.move, c.expected);
        }
    }
}

} // namespace
