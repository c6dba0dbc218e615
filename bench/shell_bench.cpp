// Benchmarks of the window's handlers: what one 50 ms timer message costs (the tick and the whole
// frame) on a busy well, and what a key release with its repaint costs.
#include "frontends/headless/headless.h"
#include "game/session.h"
#include "tests/support.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation of the program is counted, to show that a tick, a frame and a key allocate
// nothing.
namespace {

// The headless program's game state (benchmark bodies name their own state).
SessionState& sessionState() {
    return SessionProbe::state(headlessSession());
}

std::atomic<long> allocations{0};
} // namespace

// g++ 12 takes the free() of these replacements for a mismatch once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++allocations;
    if (void* block = std::malloc(size ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

// Runs the body once per iteration and reports the allocations it made per iteration.
template <typename Body> void measure(benchmark::State& state, Body body) {
    long before = allocations.load();
    for (auto _ : state) {
        body();
    }
    state.counters["allocations"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// A game at "NORMAL" with the well half full, so every frame draws many blocks.
void startBusyGame() {
    headlessStart(12345);
    sessionState().screen = Screen::LevelSelect;
    sessionState().mode = PlayMode::Single;
    sessionState().match.cursor = 2;
    headlessKeyUp(Key::Space);
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < 6; ++r) {
            sessionState().match.cells[c][r] = 1 + (c + r) % 4;
        }
    }
    sessionState().match.riseCountdown = 1 << 30;
}

void BM_TimerMessage(benchmark::State& state) {
    startBusyGame();
    measure(state, [] {
        headlessTick();
        benchmark::DoNotOptimize(headlessPixel(60, 280));
    });
    if (sessionState().screen != Screen::Playing) {
        state.SkipWithError("the game moved on");
    }
    headlessReset();
}
BENCHMARK(BM_TimerMessage);

void BM_KeyReleaseWithRepaint(benchmark::State& state) {
    startBusyGame();
    sessionState().match.cursor = 5;
    bool up = true;
    measure(state, [&up] {
        // Up and Down in turn keep the cursor between rows 5 and 6, so the game never changes.
        headlessKeyUp(up ? Key::Up : Key::Down);
        up = !up;
        benchmark::DoNotOptimize(headlessPixel(60, 280));
    });
    if (sessionState().screen != Screen::Playing || sessionState().match.cursor < 5 ||
        sessionState().match.cursor > 6) {
        state.SkipWithError("the game moved on");
    }
    headlessReset();
}
BENCHMARK(BM_KeyReleaseWithRepaint);

} // namespace

BENCHMARK_MAIN();
