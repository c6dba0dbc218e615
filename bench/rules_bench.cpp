// Speed of the game tick and of the group scan on a full well whose clears run on in long chains.
#include "rules/game_state.h"
#include "rules/rules.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

struct Cascade {
    int ticks;
    int links;
};

// Fills rows 0..11 with colours of a seeded generator, the overflow row empty, at rest.
void fillWell(std::uint32_t seed, int colours) {
    game = GameState{};
    game.mode = Single;
    game.screen = Playing;
    game.chain = 1;
    game.colourCount = colours;
    game.riseInterval = game.minRiseInterval = game.riseCountdown = 1000000;
    seedRandom(seed);
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r <= TopWellRow; ++r) {
            game.cells[c][r] = randomColour();
        }
    }
    game.falling = 1; // the first tick finds the well at rest and scans it
}

// Ticks until the well rests with no clear running.
Cascade runCascade() {
    Cascade run{0, 0};
    do {
        int before = game.clearTimer;
        gameTick();
        ++run.ticks;
        run.links += before == 0 && game.clearTimer == 1;
    } while (game.clearTimer > 0 || game.falling > 0);
    return run;
}

// The well with the longest chain among the first seeds, prepared once.
const GameState& chainHeavyWell() {
    static GameState best = [] {
        GameState chosen{};
        int mostLinks = -1;
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            fillWell(seed, 4);
            GameState start = game;
            Cascade run = runCascade();
            if (run.links > mostLinks) {
                mostLinks = run.links;
                chosen = start;
            }
        }
        return chosen;
    }();
    return best;
}

void BM_GameTickThroughAChain(benchmark::State& state) {
    const GameState& start = chainHeavyWell();
    Cascade run{0, 0};
    long ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game = start;
        state.ResumeTiming();
        run = runCascade();
        ticks += run.ticks;
    }
    state.SetItemsProcessed(ticks);
    state.counters["ticks"] = run.ticks;
    state.counters["links"] = run.links;
}
BENCHMARK(BM_GameTickThroughAChain);

// One scan of the full well: many groups marked and scored at once.
void BM_FindMatchesFullWell(benchmark::State& state) {
    const GameState& start = chainHeavyWell();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(game.cells, start.cells, sizeof game.cells);
        std::memset(game.marks, 0, sizeof game.marks);
        game.chain = 1;
        state.ResumeTiming();
        findMatches();
        benchmark::DoNotOptimize(game.score);
    }
}
BENCHMARK(BM_FindMatchesFullWell);

// One scan of a full well with no group at all: every block is measured and nothing clears.
void BM_FindMatchesFullWellNoGroup(benchmark::State& state) {
    game = GameState{};
    game.chain = 1;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            // Pairs of one colour side by side, alternating with the next colour: groups of 2.
            game.cells[c][r] = 1 + ((c / 2 + r) % 3);
        }
    }
    for (auto _ : state) {
        findMatches();
        benchmark::DoNotOptimize(game.visited);
    }
    state.counters["clears"] = game.clearTimer;
}
BENCHMARK(BM_FindMatchesFullWellNoGroup);

} // namespace

BENCHMARK_MAIN();
