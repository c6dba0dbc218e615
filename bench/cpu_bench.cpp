// Benchmarks of the computer opponent: the time of one decision at each strength, on the wells
// the strongest meets in a game against a player of random keys.
#include "cpu/duel.h"
#include "cpu/player.h"
#include "cpu/search.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The wells at rest the strongest looked at in a few seeded games, as it decided on each.
const std::vector<Match>& wellsOfAGame() {
    static const std::vector<Match> wells = [] {
        std::vector<Match> seen;
        for (std::uint32_t game = 1; game <= 4; ++game) {
            auto player = std::make_shared<CpuPlayer>(strength(StrongestStrength), game);
            DuelSide sides[2];
            sides[0].level = sides[1].level = 3;
            sides[0].seed = game * 2;
            sides[1].seed = game * 2 + 1;
            sides[0].player = [player, &seen](const Match& match, const OpponentView& opponent,
                                              long long nowMs) {
                long long before = player->searches();
                std::optional<PlayKey> key = player->next(match, opponent, nowMs);
                if (player->searches() != before) {
                    seen.push_back(match);
                }
                return key;
            };
            sides[1].player = RandomKeys(4, game);
            playDuel(sides, 20 * 60 * 20);
        }
        return seen;
    }();
    return wells;
}

void BM_Decision(benchmark::State& state) {
    const Strength& playing = strength(static_cast<int>(state.range(0)));
    const std::vector<Match>& wells = wellsOfAGame();
    std::size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bestMove(wells[at], playing.search));
        at = (at + 1) % wells.size();
    }
    state.counters["wells"] = static_cast<double>(wells.size());
    state.counters["decisions/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decision)->DenseRange(1, StrongestStrength)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
