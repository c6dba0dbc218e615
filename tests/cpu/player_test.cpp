// The computer opponent at the keys: a person's pace at every strength (gaps that vary, none
// below the strength's least, a longer look after a surprise than inside a move), no key while
// the well falls or clears, and games that end with one winner.
#include "cpu/duel.h"
#include "cpu/player.h"
#include "rules/well_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// What one side of a duel did at the keys, as the player was asked step by step.
struct Watch {
    long long keysWhileClearing = 0;
    long long keysWhileFalling = 0;
    long long keys = 0;
};

DuelPlayer watched(const std::shared_ptr<CpuPlayer>& player, Watch& watch) {
    return [player, &watch](const Match& match, const OpponentView& opponent, long long nowMs) {
        std::optional<PlayKey> key = player->next(match, opponent, nowMs);
        if (key) {
            ++watch.keys;
            watch.keysWhileClearing += match.clearTimer > 0;
            watch.keysWhileFalling += match.clearTimer == 0 && match.falling > 0;
        }
        return key;
    };
}

// The game drops a key while a clear shows, so the player never releases one then; while blocks
// fall only a strength whose craft turns rows in a fall does.
TEST(CpuPlayer, NeighbouringStrengthsPlayToOneWinnerWithNoKeyWhileAClearShows) {
    for (int a = 1; a <= StrengthCount; ++a) {
        const int b = a == StrengthCount ? 1 : a + 1;
        SCOPED_TRACE("strength " + std::to_string(a) + " against " + std::to_string(b));
        Watch watches[2];
        DuelSide sides[2];
        const int strengths[2] = {a, b};
        for (int i = 0; i < 2; ++i) {
            sides[i].level = 3;
            sides[i].seed = static_cast<std::uint32_t>(10 * a + b + 100 * i);
            sides[i].player = watched(
                std::make_shared<CpuPlayer>(strength(strengths[i]), sides[i].seed), watches[i]);
        }
        DuelResult result = playDuel(sides, 20 * 60 * 20);
        ASSERT_NE(result.winner, -1) << "a game of " << result.ticks << " ticks";
        EXPECT_EQ(sides[result.winner].result, MatchResult::YouWin);
        EXPECT_EQ(sides[1 - result.winner].result, MatchResult::YouLose);
        for (int i = 0; i < 2; ++i) {
            EXPECT_GT(watches[i].keys, 0);
            EXPECT_EQ(watches[i].keys, sides[i].keys);
            EXPECT_EQ(watches[i].keysWhileClearing, 0);
            const ChainCraft& craft = strength(strengths[i]).craft;
            if (!craft.turnsInFall && !craft.secondLink) {
                EXPECT_EQ(watches[i].keysWhileFalling, 0);
            }
        }
    }
}

int percentile(std::vector<int> values, int percent) {
    std::size_t at = std::min(values.size() - 1, values.size() * percent / 100);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at];
}

// Play alone at each strength, game after game until it has released a hundred keys (the weakest
// tops out within a minute). No gap is below the strength's least. The gaps are not one value:
// none holds more than a quarter of them (a metronome holds nearly all), and the upper quartile
// is at least 1.25 times the lower. The bound: the narrowest spread of a movement time, 0.25 of
// its logarithm, puts the quartiles e^(2 * 0.674 * 0.25) = 1.40 apart, and the duel's 10 ms steps
// move the quartiles of the fastest pace (about 85 and 120 ms) by under a tenth, while a fixed
// gap with flat pauses gives 1.0.
TEST(CpuPlayer, KeyGapsOfEveryStrengthVaryAndNoneIsBelowItsLeast) {
    for (int s = 1; s <= StrengthCount; ++s) {
        SCOPED_TRACE(std::string("strength ") + strength(s).name);
        std::vector<int> gaps;
        for (int game = 0; game < 20 && gaps.size() < 100; ++game) {
            DuelSide side;
            side.level = 2;
            side.seed = static_cast<std::uint32_t>(40 + s + 10 * game);
            side.player = cpuAtTheKeys(std::make_shared<CpuPlayer>(strength(s), side.seed));
            playAlone(side, 60 * 20);
            gaps.insert(gaps.end(), side.keyGapsMs.begin(), side.keyGapsMs.end());
        }
        ASSERT_GE(gaps.size(), 100u);
        EXPECT_GE(*std::min_element(gaps.begin(), gaps.end()), strength(s).pace.minGapMs);
        std::map<int, int> counts;
        for (int gap : gaps) {
            ++counts[gap];
        }
        int most = 0;
        for (const auto& [gap, count] : counts) {
            most = std::max(most, count);
        }
        EXPECT_LE(most * 4, static_cast<int>(gaps.size()));
        EXPECT_GE(percentile(gaps, 75) * 100, percentile(gaps, 25) * 125)
            << "quartiles " << percentile(gaps, 25) << " and " << percentile(gaps, 75);
    }
}

// A rise it did not count towards (a forced one) makes it look longer before its next key than the
// timed rise it counted towards does, and that look is longer than the median gap between keys.
TEST(CpuPlayer, LooksLongerAfterASurpriseThanAfterARiseItCounted) {
    for (int s = 1; s <= StrengthCount; ++s) {
        SCOPED_TRACE(std::string("strength ") + strength(s).name);
        std::vector<int> afterTimed;
        std::vector<int> afterForced;
        for (std::uint32_t seed = 1; seed <= 25; ++seed) {
            for (bool forced : {false, true}) {
                Match match = restingMatch();
                match.level = 3;
                match.riseInterval = match.riseCountdown = 30;
                setWell(match, {"1..4....", "31231142", "34141242", "41423324", "12421231"});
                CpuPlayer player(strength(s), seed);
                MatchEvents events;
                bool keyed = false;
                for (long long now = 0; now < 60000; now += 5) {
                    // Falls and clears go on at the game's ticks; no quiet tick is played.
                    if (now % 50 == 0 && (match.clearTimer > 0 || match.falling > 0)) {
                        gameTick(match, events);
                    }
                    // The timed rise is a quiet tick away once it has made its first key.
                    match.riseCountdown = forced || !keyed ? 30 : 1;
                    const bool atRest = match.falling == 0 && match.clearTimer == 0;
                    if (keyed && atRest) {
                        // The first time the well is at rest after its first key, the player
                        // sees it so, then it rises and the player looks at it.
                        if (std::optional<PlayKey> key = player.next(match, now)) {
                            playKey(match, *key, events);
                        }
                        riseOneRow(match, events);
                        player.next(match, now);
                        (forced ? afterForced : afterTimed)
                            .push_back(static_cast<int>(player.readyAt() - now));
                        break;
                    }
                    if (std::optional<PlayKey> key = player.next(match, now)) {
                        playKey(match, *key, events);
                        keyed = true;
                    }
                }
                ASSERT_TRUE(keyed) << "seed " << seed;
            }
        }
        const Pace& pace = strength(s).pace;
        EXPECT_GE(percentile(afterForced, 50), percentile(afterTimed, 50) + pace.surpriseMs / 2);
        EXPECT_GT(percentile(afterTimed, 50), pace.gapMs);
    }
}

// What each strength does with a key it has ready while its own chain runs. The well: three 1s on
// the bottom row beside a 1 above its first column, so that a turn of the bottom row to the left
// makes a group of four; in the fall, the 1 is still in the air above an empty cell; bare, the
// bottom row alone, whose turns only report the heights. Alone a report sends nothing.
struct CraftCase {
    const char* name;
    bool versus;
    std::vector<std::string> well;
    std::int32_t chain;
    bool falling;
    bool otherChainAttacks; // the other well, lower than this one, reports an attacking chain
    std::optional<PlayKey> expected[StrengthCount];
};

TEST(CpuPlayer, KeysItHasReadyWhileItsChainRunsKeepTheChainGoing) {
    const std::vector<std::string> ready = {"1.......", "21113456"};
    const std::vector<std::string> inTheAir = {"1.......", "........", "21113456"};
    const std::vector<std::string> bare = {"21113456"};
    const std::optional<PlayKey> none;
    const PlayKey left = PlayKey::Left;
    // clang-format off
    const CraftCase cases[] = {
        // Strength 2 turns only rows that change nothing but the report, and goes to one.
        {"a clearing turn with the chain at four", true, ready, 4, false, false,
         {none, PlayKey::Up, left, left, left}},
        {"a clearing turn right after the first link", true, ready, 2, false, false,
         {none, left, left, left, left}},
        {"a turn in the fall that makes it set off one more link", true, inTheAir, 2, true, false,
         {none, left, left, left, left}},
        {"a higher well in a race of rises with the other chain", true, ready, 4, false, true,
         {none, none, none, none, none}},
        {"turns that only report", true, bare, 4, false, false, {none, left, left, left, left}},
        {"alone, turns that only report", false, bare, 4, false, false,
         {none, none, none, none, none}},
        {"alone, a clearing turn with the chain at four", false, ready, 4, false, false,
         {none, none, left, left, left}},
        {"alone, a turn in the fall", false, inTheAir, 2, true, false,
         {none, left, left, left, left}},
    };
    // clang-format on

    for (const CraftCase& c : cases) {
        for (int s = 1; s <= StrengthCount; ++s) {
            SCOPED_TRACE(std::string(c.name) + ", strength " + strength(s).name);
            Match match = restingMatch();
            match.level = 3;
            match.riseInterval = match.riseCountdown = 30;
            setWell(match, c.well);
            match.chain = c.chain;
            match.falling = c.falling ? 1 : 0;
            OpponentView other;
            other.versus = c.versus;
            other.heights.fill(c.versus ? 1 : 0);
            other.chain = c.otherChainAttacks ? 8 : 1;
            CpuPlayer player(strength(s), 7);
            // A fall is seen a while before a key in it; a well at rest at once.
            if (c.falling) {
                ASSERT_EQ(player.next(match, other, 1000), std::nullopt);
            }
            EXPECT_EQ(player.next(match, other, 3000), c.expected[s - 1]);
        }
    }
}

} // namespace
