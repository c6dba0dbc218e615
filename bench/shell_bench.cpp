// Benchmarks of the window's handlers: what one 50 ms timer message costs (the tick and the whole
// frame) on a busy well, and what a key release with its repaint costs.
#include "platform/headless/headless.h"
#include "rules/game_state.h"

#include <benchmark/benchmark.h>

namespace {

// A game at "NORMAL" with the well half full, so every frame draws many blocks.
void startBusyGame() {
    headlessStart(12345);
    game.screen = LevelSelect;
    game.mode = Single;
    game.cursor = 2;
    headlessKeyUp(VK_SPACE);
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < 6; ++r) {
            game.cells[c][r] = 1 + (c + r) % 4;
        }
    }
    game.riseCountdown = 1 << 30;
}

void BM_TimerMessage(benchmark::State& state) {
    startBusyGame();
    for (auto _ : state) {
        headlessTick();
        benchmark::DoNotOptimize(headlessPixel(60, 280));
    }
    if (game.screen != Playing) {
        state.SkipWithError("the game moved on");
    }
    headlessReset();
}
BENCHMARK(BM_TimerMessage);

void BM_KeyReleaseWithRepaint(benchmark::State& state) {
    startBusyGame();
    game.cursor = 5;
    bool up = true;
    for (auto _ : state) {
        // Up and Down in turn keep the cursor between rows 5 and 6, so the game never changes.
        headlessKeyUp(up ? VK_UP : VK_DOWN);
        up = !up;
        benchmark::DoNotOptimize(headlessPixel(60, 280));
    }
    if (game.screen != Playing || game.cursor < 5 || game.cursor > 6) {
        state.SkipWithError("the game moved on");
    }
    headlessReset();
}
BENCHMARK(BM_KeyReleaseWithRepaint);

} // namespace

BENCHMARK_MAIN();
