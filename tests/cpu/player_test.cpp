// The computer opponent at the keys: a person's pace at every strength, no key while the well
// falls or clears, a pause to look after the well changes, and games that end with one winner.
#include "cpu/duel.h"
#include "cpu/player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// What one side of a duel did at the keys, as the player was asked tick by tick.
struct Watch {
    long long lastKeyAt = -1000000;
    long long changedAt = 0;
    long long shortestGap = 1000000;
    long long quickestReaction = 1000000;
    long long keysWhileBusy = 0;
    long long keys = 0;
    Playfield seen{};
};

DuelPlayer watched(const std::shared_ptr<CpuPlayer>& player, Watch& watch) {
    return [player, &watch](const Match& match, long long nowMs) {
        // A change this player did not make with its last key: a rise, a fall or a clear.
        bool changed = std::memcmp(watch.seen, match.cells, sizeof watch.seen) != 0;
        if (changed && nowMs - watch.lastKeyAt > 50) {
            watch.changedAt = nowMs;
        }
        std::optional<PlayKey> key = player->next(match, nowMs);
        if (key) {
            ++watch.keys;
            watch.shortestGap = std::min(watch.shortestGap, nowMs - watch.lastKeyAt);
            watch.quickestReaction = std::min(watch.quickestReaction, nowMs - watch.changedAt);
            watch.keysWhileBusy += match.clearTimer > 0 || match.falling > 0;
            watch.lastKeyAt = nowMs;
        }
        std::memcpy(watch.seen, match.cells, sizeof watch.seen);
        return key;
    };
}

TEST(CpuPlayer, EveryStrengthPlaysAtItsPaceAndEveryGameHasOneWinner) {
    for (int a = 1; a <= StrengthCount; ++a) {
        for (int b = a; b <= StrengthCount; ++b) {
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
                const Strength& s = strength(strengths[i]);
                EXPECT_GT(watches[i].keys, 0);
                EXPECT_EQ(watches[i].keys, sides[i].keys);
                EXPECT_GE(watches[i].shortestGap, 1000 / s.keysPerSecond);
                EXPECT_GE(watches[i].quickestReaction, s.reactionMs);
                EXPECT_EQ(watches[i].keysWhileBusy, 0);
            }
        }
    }
}

} // namespace
