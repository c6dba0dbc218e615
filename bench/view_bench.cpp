// Cost of drawing frames into the image a window shows: the busiest frame drawn in full, and
// frames as they are drawn in play, beside floors measured in the same run (a plain fill and copy
// of the 550 x 380 buffer, the same with its fill loop at several placements, and the C library's
// fill and copy). The front end here is the desktop ones' way of presenting: the frame painter's
// back buffer lies over the shown image, and presenting only tells that image it changed.
// bench/view_ratios.py runs it several times and prints each frame as ratios to the floors.
#include "bench/view_baseline.h"
#include "rules/match.h"
#include "seam/types.h"
#include "view/canvas.h"
#include "view/frame_inputs.h"
#include "view/frame_painter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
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
// The canvas makes its resources with the nothrow form, which must pair with the delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

// The shown image, as a desktop front end holds it; presenting a frame counts it.
static std::vector<std::uint32_t> shownImage(FrameWidth* FrameHeight);
static long framesPresented = 0;

static void presentFrame(const FramePainter& painter) {
    framesPresented += painter.pixels() == shownImage.data();
}

namespace {

// What the frame is drawn from.
FrameInputs inputs;

// A frame drawn and presented, as a window's paint has it.
void paintFrame(FramePainter& painter) {
    painter.draw(inputs);
    presentFrame(painter);
}

// The floors: what any frame costs at least, painting every pixel once and copying it out. The
// buffers are those of every floor, so that each meets the same memory.
std::vector<std::uint32_t> floorBuffer(FrameWidth* FrameHeight);
std::vector<std::uint32_t> floorWindow(FrameWidth* FrameHeight);

template <typename Floor> void measureFloor(benchmark::State& state, Floor floor) {
    std::uint32_t colour = 0;
    for (auto _ : state) {
        floor(floorBuffer.data(), floorWindow.data(), floorBuffer.size(), colour++);
        benchmark::DoNotOptimize(floorWindow.data());
        benchmark::ClobberMemory();
    }
}

// The fill in a loop of the compiler's, placed alike in every build.
void FillAndCopy(benchmark::State& state) {
    measureFloor(state, fillAndCopy);
}
BENCHMARK(FillAndCopy);

// The same loop at each placement against a 64-byte boundary.
void FillAndCopyLoopAt(benchmark::State& state) {
    if (!loopPlacementsKnown) {
        state.SkipWithError("loop placements are known on x86-64 only");
        return;
    }
    const int offset = static_cast<int>(state.range(0));
    measureFloor(state, [offset](std::uint32_t* buffer, std::uint32_t* window, std::size_t count,
                                 std::uint32_t colour) {
        fillAndCopyLoopAt(offset, buffer, window, count, colour);
    });
}
BENCHMARK(FillAndCopyLoopAt)->Arg(0)->Arg(16)->Arg(32)->Arg(48)->Arg(52)->Arg(56)->Arg(60);

// The C library's byte fill and copy: the floor no frame goes under.
void MemsetAndCopy(benchmark::State& state) {
    measureFloor(state, memsetAndCopy);
}
BENCHMARK(MemsetAndCopy);

// A rectangle in a colour other than black, filled by the brush alone, at the sizes of a block,
// a well's outline row and the cursor's row, and of long runs up to the whole frame.
void FillColouredRectangle(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    Canvas* canvas = createMemoryCanvas();
    Bitmap* bitmap = createBitmap(FrameWidth, FrameHeight);
    selectBitmap(canvas, bitmap);
    setPen(canvas, NullPaint);
    std::uint32_t colour = 1;
    for (auto _ : state) {
        setBrush(canvas, colour);
        // The null pen leaves out the last column and row, so each fill is width x height.
        drawRectangle(canvas, 0, 0, width + 1, height + 1);
        colour = colour % 0xFFFFFF + 1;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
    selectBitmap(canvas, nullptr);
    deleteBitmap(bitmap);
    deleteCanvas(canvas);
}
BENCHMARK(FillColouredRectangle)
    ->Args({24, 20})
    ->Args({212, 1})
    ->Args({240, 1})
    ->Args({200, FrameHeight})
    ->Args({FrameWidth, FrameHeight});

// A full well in the middle of a clear with two-line popups on every group, a versus caption,
// the height outline and a full log.
void setUpBusiestFrame() {
    inputs = FrameInputs{};
    inputs.screen = Screen::Playing;
    inputs.mode = PlayMode::Server;
    inputs.level = 4;
    inputs.opponentLevel = 3;
    inputs.score = 2147483647;
    inputs.opponentScore = -2147483647;
    inputs.cursor = 5;
    inputs.chain = 256;
    inputs.clearTimer = 3;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows - 1; ++r) {
            inputs.cells[c][r] = 1 + (c + r) % 6;
            inputs.marks[c][r] = c % 4 == 3 ? 990 : 1;
        }
        inputs.opponentHeights[c] = 12 - c;
    }
    std::string log;
    for (int i = 0; i < 14; ++i) {
        log += i % 2 == 0 ? "message: socket connected\n" : "接続中...\n";
    }
    std::memcpy(inputs.logText, log.data(), log.size());
}

// The tiles (32 x 8 pixels) of the spans the last frame painted.
long tilesPainted(const FramePainter& painter) {
    FrameSpan spans[MaxFrameSpans];
    int count = painter.frameDamage(spans);
    long tiles = 0;
    for (int i = 0; i < count; ++i) {
        tiles += static_cast<long>((spans[i].right - spans[i].left + 31) / 32) *
                 ((spans[i].bottom - spans[i].top + 7) / 8);
    }
    return tiles;
}

// Frames drawn and presented while change() alters the inputs before each, into a painter over
// the shown image; checks that each reached the shown image, and counts the allocations a frame
// makes and the tiles it paints (32 x 8 pixels each).
template <typename Change> void paintFrames(benchmark::State& state, Change change) {
    FramePainter painter(shownImage.data(), FrameWidth);
    // The first frames find the painter's memory; those after it make no allocation.
    paintFrame(painter);
    for (int frame = 0; frame < 2; ++frame) {
        change(painter);
        paintFrame(painter);
    }
    long before = allocations;
    long presentedBefore = framesPresented;
    long tiles = 0;
    for (auto _ : state) {
        change(painter);
        paintFrame(painter);
        benchmark::ClobberMemory();
        tiles += tilesPainted(painter);
    }
    if (framesPresented - presentedBefore != static_cast<long>(state.iterations())) {
        state.SkipWithError("a frame was not drawn into the shown image");
    }
    double frames = static_cast<double>(state.iterations());
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations - before) / frames);
    state.counters["tiles_per_frame"] = benchmark::Counter(static_cast<double>(tiles) / frames);
    inputs = FrameInputs{};
}

// The busiest frame drawn in full each time, as after a change everywhere in it.
void RenderBusiestFrame(benchmark::State& state) {
    setUpBusiestFrame();
    paintFrames(state, [](FramePainter& painter) { painter.invalidate(); });
}
BENCHMARK(RenderBusiestFrame);

// The frame a key release draws on level selection: the cursor moves down a level and back.
void RenderCursorMove(benchmark::State& state) {
    inputs = FrameInputs{};
    inputs.screen = Screen::LevelSelect;
    inputs.mode = PlayMode::Single;
    inputs.cursor = 2;
    paintFrames(state, [](FramePainter&) { inputs.cursor = 5 - inputs.cursor; });
}
BENCHMARK(RenderCursorMove);

// A tick of play: the busiest frame with the opponent's score going up, the rest as it was.
void RenderScoreChange(benchmark::State& state) {
    setUpBusiestFrame();
    paintFrames(state,
                [](FramePainter&) { inputs.opponentScore = inputs.opponentScore == 0 ? 10 : 0; });
}
BENCHMARK(RenderScoreChange);

// Frames in play from the busiest frame, each change made and undone frame by frame, painting
// from no tile to many: the first is what a frame costs whatever it paints, and the tiles per
// frame against the time give the cost of a tile.
void RenderInPlay(benchmark::State& state, void (*change)(FrameInputs&)) {
    setUpBusiestFrame();
    const FrameInputs busiest = inputs;
    FrameInputs changed = busiest;
    change(changed);
    bool flip = false;
    paintFrames(state, [&](FramePainter&) {
        flip = !flip;
        inputs = flip ? changed : busiest;
    });
}
BENCHMARK_CAPTURE(RenderInPlay, nothing_changed, [](FrameInputs&) {});
BENCHMARK_CAPTURE(RenderInPlay, a_block, [](FrameInputs& f) { f.marks[0][0] = 0; });
BENCHMARK_CAPTURE(RenderInPlay, the_opponent_score, [](FrameInputs& f) { f.opponentScore = 10; });
BENCHMARK_CAPTURE(RenderInPlay, the_last_log_line,
                  [](FrameInputs& f) { std::memcpy(std::strrchr(f.logText, '.') - 2, "!!", 2); });
BENCHMARK_CAPTURE(RenderInPlay, the_cursor, [](FrameInputs& f) { f.cursor = 2; });
BENCHMARK_CAPTURE(RenderInPlay, every_popup, [](FrameInputs& f) { f.clearTimer = 2; });

} // namespace

BENCHMARK_MAIN();
