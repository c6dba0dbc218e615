// Speed of the match tick and of the group scan on a full well whose clears run on in long chains.
#include "rules/match.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// The match the benchmarks play, and the events of its operations.
Match match;
MatchEvents events;

struct Cascade {
    int ticks;
    int links;
};

// Fills rows 0..11 with colours of a seeded generator, the overflow row empty, at rest.
void fillWell(std::uint32_t seed, int colours) {
    match = Match{};
    match.chain = 1;
    match.colourCount = colours;
    match.riseInterval = match.minRiseInterval = match.riseCountdown = 1000000;
    seedRandom(match, seed);
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r <= TopWellRow; ++r) {
            match.cells[c][r] = randomColour(match);
        }
    }
    match.falling = 1; // the first tick finds the well at rest and scans it
}

// Ticks until the well rests with no clear running.
Cascade runCascade() {
    Cascade run{0, 0};
    do {
        int before = match.clearTimer;
        gameTick(match, events);
        events.clear();
        ++run.ticks;
        run.links += before == 0 && match.clearTimer == 1;
    } while (match.clearTimer > 0 || match.falling > 0);
    return run;
}

// The well with the longest chain among the first seeds, prepared once.
const Match& chainHeavyWell() {
    static Match best = [] {
        Match chosen{};
        int mostLinks = -1;
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            fillWell(seed, 4);
            Match start = match;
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
    const Match& start = chainHeavyWell();
    Cascade run{0, 0};
    long ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        match = start;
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
    const Match& start = chainHeavyWell();
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(match.cells, start.cells, sizeof match.cells);
        std::memset(match.marks, 0, sizeof match.marks);
        match.chain = 1;
        state.ResumeTiming();
        findMatches(match, events);
        events.clear();
        benchmark::DoNotOptimize(match.score);
    }
}
BENCHMARK(BM_FindMatchesFullWell);

// One scan of a full well with no group at all: every block is measured and nothing clears.
void BM_FindMatchesFullWellNoGroup(benchmark::State& state) {
    match = Match{};
    match.chain = 1;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            // Pairs of one colour side by side, alternating with the next colour: groups of 2.
            match.cells[c][r] = 1 + ((c / 2 + r) % 3);
        }
    }
    for (auto _ : state) {
        findMatches(match, events);
        events.clear();
        benchmark::DoNotOptimize(match.visited);
    }
    state.counters["clears"] = match.clearTimer;
}
BENCHMARK(BM_FindMatchesFullWellNoGroup);

} // namespace

BENCHMARK_MAIN();
