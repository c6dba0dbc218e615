// Cost of drawing the busiest frame into the image a window shows, beside a plain fill and copy of
// the 550 x 380 buffer. The front end here is the desktop ones' way of presenting: the back buffer
// lies over the shown image, and presenting only tells that image it changed.
#include "platform/frontend.h"
#include "shell/event_log.h"
#include "shell/session.h"
#include "view/canvas.h"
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

// The shown image, as a desktop front end holds it; presenting a frame counts it.
static std::vector<std::uint32_t> shownImage(FrameWidth* FrameHeight);
static long framesPresented = 0;

std::uint32_t* shownImagePixels(int* stride) {
    *stride = FrameWidth;
    return shownImage.data();
}

void presentFrame(PaintTarget, const Canvas* backBuffer) {
    framesPresented += canvasPixels(backBuffer) == shownImage.data();
}

namespace {

// The session whose frame is drawn.
Session benchSession;

Session& session() {
    return benchSession;
}

// A frame drawn and presented, as a window's paint has it.
void paintFrame() {
    renderFrame(session(), session().backBufferDC);
    presentFrame(nullptr, session().backBufferDC);
}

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
    session().screen = Screen::Playing;
    session().mode = PlayMode::Server;
    session().match.level = 4;
    session().opponentLevel = 3;
    session().match.score = 2147483647;
    session().opponentScore = -2147483647;
    session().match.cursor = 5;
    session().match.chain = 256;
    session().match.clearTimer = 3;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows - 1; ++r) {
            session().match.cells[c][r] = 1 + (c + r) % 6;
            session().match.marks[c][r] = c % 4 == 3 ? 990 : 1;
        }
        session().opponentHeights[c] = 12 - c;
    }
    for (int i = 0; i < 14; ++i) {
        logEvent(session(), i % 2 == 0 ? "message: socket connected" : "接続中...");
    }
}

// The drawing resources as the shell makes them, the back buffer on the shown image.
void setUpDrawing() {
    session().backBufferDC = createMemoryCanvas();
    int stride = 0;
    std::uint32_t* shown = shownImagePixels(&stride);
    session().backBufferBitmap = createBitmapOn(shown, FrameWidth, FrameHeight, stride);
    selectBitmap(session().backBufferDC, session().backBufferBitmap);
    session().textFont = createTextFont();
}

void tearDownDrawing() {
    selectBitmap(session().backBufferDC, nullptr);
    deleteBitmap(session().backBufferBitmap);
    deleteFont(session().textFont);
    deleteCanvas(session().backBufferDC);
    session() = Session{};
}

// Frames drawn and presented while change() alters the session before each; checks that each
// reached the shown image and counts the allocations a frame makes.
template <typename Change> void paintFrames(benchmark::State& state, Change change) {
    paintFrame();
    long before = allocations;
    long presentedBefore = framesPresented;
    for (auto _ : state) {
        change();
        paintFrame();
        benchmark::ClobberMemory();
    }
    if (framesPresented - presentedBefore != static_cast<long>(state.iterations())) {
        state.SkipWithError("a frame was not drawn into the shown image");
    }
    state.counters["allocations_per_frame"] = benchmark::Counter(
        static_cast<double>(allocations - before) / static_cast<double>(state.iterations()));
}

// The busiest frame drawn in full each time, as after a change everywhere in it.
void RenderBusiestFrame(benchmark::State& state) {
    setUpDrawing();
    setUpBusiestFrame();
    paintFrames(state, [] { invalidateCanvas(session().backBufferDC); });
    tearDownDrawing();
}
BENCHMARK(RenderBusiestFrame);

// The frame a key release draws on level selection: the cursor moves down a level and back.
void RenderCursorMove(benchmark::State& state) {
    setUpDrawing();
    session().screen = Screen::LevelSelect;
    session().mode = PlayMode::Single;
    session().match.cursor = 2;
    paintFrames(state, [] { session().match.cursor = 5 - session().match.cursor; });
    tearDownDrawing();
}
BENCHMARK(RenderCursorMove);

// A tick of play: the busiest frame with the opponent's score going up, the rest as it was.
void RenderScoreChange(benchmark::State& state) {
    setUpDrawing();
    setUpBusiestFrame();
    paintFrames(state, [] { session().opponentScore = session().opponentScore == 0 ? 10 : 0; });
    tearDownDrawing();
}
BENCHMARK(RenderScoreChange);

} // namespace

BENCHMARK_MAIN();
