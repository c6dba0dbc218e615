// The frame painter: its back buffer over the window's image or memory of its own, when it draws,
// and the spans it reports.
#include "view_fixture.h"

#include "view/frame_painter.h"

#include <algorithm>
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

} // namespace
