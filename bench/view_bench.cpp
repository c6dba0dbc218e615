// Cost of drawing the busiest frame, beside a plain fill and copy of the 550 x 380 buffer.
#include "platform/canvas.h"
#include "shell/event_log.h"
#include "shell/game_state.h"
#include "view/view.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// Every allocation of the program is counted, so that the frame loop can show it makes none.
static std::atomic<long> allocations{0};

void* operator new(std::size_t size) {
    ++allocations;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// The baseline: what any frame costs at least, painting every pixel once and copying it out.
void FillAndCopy(benchmark::State& state) {
    std::vector<std::uint32_t> buffer(FrameWidth * FrameHeight);
    std::vector<std::uint32_t> window(FrameWidth * FrameHeight);
    std::uint32_t colour = 0;
    for (auto _ : state) {
        std::fill(buffer.begin(), buffer.end(), colour++);
        std::memcpy(window.data(), buffer.data(), buffer.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FillAndCopy);

// A full well in the middle of a clear with two-line popups on every group, a versus caption,
// the height outline and a full log.
void setUpBusiestFrame() {
    game.screen = Screen::Playing;
    game.mode = PlayMode::Server;
    game.match.level = 4;
    game.opponentLevel = 3;
    game.match.score = 2147483647;
    game.opponentScore = -2147483647;
    game.match.cursor = 5;
    game.match.chain = 256;
    game.match.clearTimer = 3;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows - 1; ++r) {
            game.match.cells[c][r] = 1 + (c + r) % 6;
            game.match.marks[c][r] = c % 4 == 3 ? 990 : 1;
        }
        game.opponentHeights[c] = 12 - c;
    }
    for (int i = 0; i < 14; ++i) {
        logEvent(i % 2 == 0 ? "message: socket connected" : "接続中...");
    }
}

void RenderBusiestFrame(benchmark::State& state) {
    game.backBufferDC = createMemoryCanvas();
    game.backBufferBitmap = createBitmap(FrameWidth, FrameHeight);
    selectBitmap(game.backBufferDC, game.backBufferBitmap);
    game.textFont = createTextFont();
    setUpBusiestFrame();
    renderFrame(nullptr);

    long before = allocations;
    for (auto _ : state) {
        renderFrame(nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["allocations_per_frame"] = benchmark::Counter(
        static_cast<double>(allocations - before) / static_cast<double>(state.iterations()));

    selectBitmap(game.backBufferDC, nullptr);
    deleteBitmap(game.backBufferBitmap);
    deleteFont(game.textFont);
    deleteCanvas(game.backBufferDC);
    game = GameState{};
}
BENCHMARK(RenderBusiestFrame);

} // namespace

BENCHMARK_MAIN();
