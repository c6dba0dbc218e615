// The frame painter: its back buffer over the window's image or memory of its own, when it draws,
// and the spans it reports.
#include "view_fixture.h"

#include "view/frame_painter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Spans = std::vector<std::vector<int>>;
const Spans Whole = {{0, 0, FrameWidth, FrameHeight}};

Spans damageOf(const FramePainter& painter) {
    FrameSpan spans[MaxFrameSpans];
    int count = painter.frameDamage(spans);
    Spans lists;
    for (int i = 0; i < count; ++i) {
        lists.push_back({spans[i].left, spans[i].top, spans[i].right, spans[i].bottom});
    }
    return lists;
}

// The frame of the inputs drawn whole on a canvas of its own.
std::vector<std::uint32_t> frameOf(const FrameInputs& inputs) {
    Surface surface;
    renderFrame(inputs, surface.canvas);
    return surface.pixels();
}

FrameInputs levelSelect(int cursor) {
    FrameInputs inputs;
    inputs.screen = Screen::LevelSelect;
    inputs.mode = PlayMode::Single;
    inputs.cursor = cursor;
    return inputs;
}

// A window's image with rows wider than the frame: the frame lands at the rows' starts and never
// in the words between a row's end and the next row.
TEST(FramePainterTest, DrawsIntoTheWindowsImageWithItsStride) {
    constexpr int Stride = FrameWidth + 10;
    constexpr std::uint32_t Untouched = 0xABCDEF;
    std::vector<std::uint32_t> image(static_cast<std::size_t>(Stride) * FrameHeight, Untouched);
    FramePainter painter(image.data(), Stride);
    EXPECT_EQ(painter.pixels(), image.data());
    EXPECT_EQ(canvasWidth(painter.canvas()), FrameWidth);
    EXPECT_EQ(canvasHeight(painter.canvas()), FrameHeight);
    EXPECT_EQ(canvasStride(painter.canvas()), Stride);
    EXPECT_EQ(image[0], Untouched) << "the image is left as it is until a frame is drawn";

    FrameInputs inputs = levelSelect(1);
    painter.draw(inputs);
    std::vector<std::uint32_t> expected = frameOf(inputs);
    for (int y = 0; y < FrameHeight; ++y) {
        const std::uint32_t* row = image.data() + static_cast<std::size_t>(y) * Stride;
        ASSERT_TRUE(std::equal(row, row + FrameWidth, expected.data() + y * FrameWidth)) << y;
        for (int x = FrameWidth; x < Stride; ++x) {
            ASSERT_EQ(row[x], Untouched) << x << ", " << y;
        }
    }
}

TEST(FramePainterTest, WithoutAnImageDrawsIntoMemoryOfItsOwn) {
    FramePainter painter;
    ASSERT_NE(painter.pixels(), nullptr);
    EXPECT_EQ(canvasWidth(painter.canvas()), FrameWidth);
    EXPECT_EQ(canvasHeight(painter.canvas()), FrameHeight);
    EXPECT_EQ(canvasStride(painter.canvas()), FrameWidth);
    FrameInputs inputs = levelSelect(4);
    painter.draw(inputs);
    EXPECT_EQ(
        std::vector<std::uint32_t>(painter.pixels(), painter.pixels() + FrameWidth * FrameHeight),
        frameOf(inputs));
}

// Two painters draw apart from each other, as two windows of one process do.
TEST(FramePainterTest, TwoPaintersKeepTheirOwnFrames) {
    std::vector<std::uint32_t> first(FrameWidth * FrameHeight);
    std::vector<std::uint32_t> second(FrameWidth * FrameHeight);
    FramePainter one(first.data());
    FramePainter other(second.data());
    one.draw(levelSelect(0));
    other.draw(levelSelect(3));
    EXPECT_FALSE(one.changed(levelSelect(0)));
    EXPECT_TRUE(one.changed(levelSelect(3)));
    EXPECT_EQ(first, frameOf(levelSelect(0)));
    EXPECT_EQ(second, frameOf(levelSelect(3)));
}

// The first frame, and the first after the image was changed from outside, are drawn in full; a
// frame from the same inputs paints nothing, and a moved cursor only the tiles of its two lines.
TEST(FramePainterTest, DrawsAndReportsOnlyWhatDiffers) {
    std::vector<std::uint32_t> image(FrameWidth * FrameHeight, Red);
    FramePainter painter(image.data());
    EXPECT_TRUE(painter.changed(levelSelect(2))) << "before the first frame";
    EXPECT_TRUE(painter.drawIfChanged(levelSelect(2)));
    EXPECT_EQ(damageOf(painter), Whole);
    EXPECT_EQ(image, frameOf(levelSelect(2)));

    painter.draw(levelSelect(2));
    EXPECT_EQ(damageOf(painter), Spans{}) << "the same frame again";
    EXPECT_FALSE(painter.drawIfChanged(levelSelect(2)));

    // NORMAL at (100, 140) and HARD at (100, 160) change colour: glyph rows 141..176, x 100..147.
    EXPECT_TRUE(painter.drawIfChanged(levelSelect(3)));
    EXPECT_EQ(damageOf(painter), (Spans{{96, 136, 160, 184}}));
    EXPECT_EQ(image, frameOf(levelSelect(3)));

    // Red painted behind the painter's back stays where the frame is the same...
    std::fill(image.begin(), image.end(), Red);
    painter.draw(levelSelect(3));
    EXPECT_EQ(damageOf(painter), Spans{});
    EXPECT_EQ(image[0], Red);
    // ...until the painter is told: then the next frame is due and drawn in full.
    painter.invalidate();
    EXPECT_TRUE(painter.changed(levelSelect(3)));
    EXPECT_TRUE(painter.drawIfChanged(levelSelect(3)));
    EXPECT_EQ(damageOf(painter), Whole);
    EXPECT_EQ(image, frameOf(levelSelect(3)));
}

// Frames of random play, each a few inputs away from the frame before (blocks coming and going,
// clears in every phase, scores, levels, the cursor, the outline, the log, the screen and the
// mode): the painter's image is always the frame drawn whole from its inputs, and every pixel
// that changed lies in the spans it reports.
TEST(FramePainterTest, FrameAfterFrameShowsWhatDrawingEachWholeShows) {
    std::mt19937 random(20261222);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::int32_t values[] = {0, 1, 7, 99, 100, 990, -5, 2147483647, -2147483647 - 1};
    const std::function<void(FrameInputs&)> changes[] = {
        [&](FrameInputs& f) {
            const Screen screens[] = {Screen::Title, Screen::LevelSelect, Screen::Playing,
                                      Screen::WaitingForOpponent, Screen::Finished};
            f.screen = screens[pick(0, 4)];
        },
        [&](FrameInputs& f) { f.mode = static_cast<PlayMode>(pick(0, 3)); },
        [&](FrameInputs& f) { f.cursor = pick(-2, 13); },
        [&](FrameInputs& f) { f.level = pick(-1, 5); },
        [&](FrameInputs& f) { f.opponentLevel = pick(-1, 5); },
        [&](FrameInputs& f) { f.chain = pick(0, 2) == 0 ? 1 << pick(0, 30) : pick(1, 300); },
        [&](FrameInputs& f) { f.score = values[pick(0, 8)]; },
        [&](FrameInputs& f) { f.opponentScore = values[pick(0, 8)]; },
        [&](FrameInputs& f) { f.clearTimer = pick(0, 7); },
        [&](FrameInputs& f) { f.result = static_cast<MatchResult>(pick(0, 3)); },
        [&](FrameInputs& f) { f.cells[pick(0, 7)][pick(0, 12)] = pick(-1, 6); },
        [&](FrameInputs& f) {
            f.marks[pick(0, 7)][pick(0, 12)] = pick(0, 1) == 0 ? pick(0, 1) : values[pick(1, 5)];
        },
        [&](FrameInputs& f) {
            // The well rises: every column moves up a row and a new row comes in at the bottom.
            for (int c = 0; c < WellColumns; ++c) {
                for (int r = WellRows - 1; r > 0; --r) {
                    f.cells[c][r] = f.cells[c][r - 1];
                    f.marks[c][r] = f.marks[c][r - 1];
                }
                f.cells[c][0] = pick(1, 6);
                f.marks[c][0] = 0;
            }
        },
        [&](FrameInputs& f) { f.opponentHeights[pick(0, 7)] = pick(-2, 15); },
        [&](FrameInputs& f) {
            std::string log;
            for (int i = pick(0, 14); i > 0; --i) {
                log += pick(0, 1) == 0 ? "message: socket connected\n" : "接続中...\n";
            }
            std::memset(f.logText, 0, sizeof f.logText);
            std::memcpy(f.logText, log.data(), log.size());
        },
    };
    FrameInputs inputs;
    inputs.screen = Screen::Playing;
    inputs.mode = PlayMode::Server;
    inputs.chain = 4;
    inputs.clearTimer = 2;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < 10; ++r) {
            inputs.cells[c][r] = 1 + (c * 3 + r) % 6;
            inputs.marks[c][r] = (c + r) % 5 == 0 ? 120 : (c + r) % 3 == 0;
        }
    }
    std::vector<std::uint32_t> image(FrameWidth * FrameHeight, Red);
    FramePainter painter(image.data());
    std::vector<std::uint32_t> before = image;
    for (int frame = 0; frame < 250; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        for (int change = pick(1, 3); change > 0; --change) {
            changes[pick(0, static_cast<int>(std::size(changes)) - 1)](inputs);
        }
        painter.draw(inputs);
        ASSERT_EQ(image, frameOf(inputs));
        FrameSpan spans[MaxFrameSpans];
        int count = painter.frameDamage(spans);
        for (int y = 0; y < FrameHeight; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * FrameWidth;
            if (std::equal(image.begin() + row, image.begin() + row + FrameWidth,
                           before.begin() + row)) {
                continue;
            }
            for (int x = 0; x < FrameWidth; ++x) {
                std::size_t i = row + x;
                bool inside = false;
                for (int s = 0; s < count && !inside; ++s) {
                    inside = x >= spans[s].left && x < spans[s].right && y >= spans[s].top &&
                             y < spans[s].bottom;
                }
                ASSERT_TRUE(inside || image[i] == before[i]) << x << ", " << y;
            }
        }
        before = image;
    }
}

} // namespace
