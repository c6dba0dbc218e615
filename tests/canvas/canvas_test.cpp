// The canvas's rectangle, line and path rules, its resources, and clipping at every edge.
#include "surface_fixture.h"

#include <climits>
#include <vector>

namespace {

// The two colours differ, so a pixel shows whether the outline or the fill painted it.
constexpr std::uint32_t Pen = 0xFF0000;
constexpr std::uint32_t Brush = 0x00FF00;

using RectangleTest = SurfaceTest;

struct RectangleCase {
    const char* name;
    std::uint32_t pen;
    std::uint32_t brush;
    int x, y;
    std::uint32_t expected;
};

// The rectangle (10, 20, 30, 40) with each pen and brush, read at its edges and just outside.
TEST_F(RectangleTest, CoversTheAreaThatPenAndBrushDecide) {
    // With a pen, the outline lies on columns 10 and 29 and rows 20 and 39, because right and
    // bottom are left out, and the fill spans 11..28 by 21..38. With the null pen the fill starts
    // at the corner itself but still ends at (28, 38), so the shape loses its last column and row.
    const RectangleCase cases[] = {
        {"outlined: top-left corner", Pen, Brush, 10, 20, Pen},
        {"outlined: bottom-right corner", Pen, Brush, 29, 39, Pen},
        {"outlined: right edge", Pen, Brush, 29, 25, Pen},
        {"outlined: bottom edge", Pen, Brush, 15, 39, Pen},
        {"outlined: fill inside", Pen, Brush, 11, 21, Brush},
        {"outlined: fill up to the outline", Pen, Brush, 28, 38, Brush},
        {"outlined: right is left out", Pen, Brush, 30, 25, Paper},
        {"outlined: bottom is left out", Pen, Brush, 15, 40, Paper},
        {"null pen: fill from top-left", NullPaint, Brush, 10, 20, Brush},
        {"null pen: fill to right-2, bottom-2", NullPaint, Brush, 28, 38, Brush},
        {"null pen: column right-1 untouched", NullPaint, Brush, 29, 25, Paper},
        {"null pen: row bottom-1 untouched", NullPaint, Brush, 15, 39, Paper},
        {"null brush: outline drawn", Pen, NullPaint, 29, 39, Pen},
        {"null brush: inside untouched", Pen, NullPaint, 11, 21, Paper},
        {"null pen and brush: nothing", NullPaint, NullPaint, 10, 20, Paper},
        {"one colour: top-left corner", Pen, Pen, 10, 20, Pen},
        {"one colour: inside", Pen, Pen, 11, 21, Pen},
        {"one colour: bottom-right corner", Pen, Pen, 29, 39, Pen},
        {"one colour: right is left out", Pen, Pen, 30, 25, Paper},
        {"one colour: bottom is left out", Pen, Pen, 15, 40, Paper},
    };
    for (const RectangleCase& c : cases) {
        // Repainting first keeps a pixel left by the case before from passing this one. The pen
        // and brush are set afterwards, so the case does not depend on what paint leaves selected.
        paint(Paper);
        setPen(surface, c.pen);
        setBrush(surface, c.brush);
        drawRectangle(surface, 10, 20, 30, 40);
        EXPECT_EQ(pixel(c.x, c.y), c.expected) << c.name;
    }
}

TEST_F(RectangleTest, OutlinedAndFilledAreasHaveTheRuleSizes) {
    setPen(surface, Pen);
    setBrush(surface, Brush);
    drawRectangle(surface, 50, 250, 74, 270);
    // 24 columns by 20 rows are 480 pixels: 84 of outline and 22 * 18 = 396 of fill. The counted
    // window reaches at least 10 pixels past the shape on each side, so a shape drawn too large
    // fails as well.
    EXPECT_EQ(count(40, 240, 90, 280, Pen) + count(40, 240, 90, 280, Brush), 24 * 20);

    paint(Paper);
    setPen(surface, NullPaint);
    setBrush(surface, Brush);
    drawRectangle(surface, 50, 250, 74, 270);
    // Without an outline the fill covers x 50..72 and y 250..268, 437 pixels.
    EXPECT_EQ(count(40, 240, 90, 280, Brush), 23 * 19);
}

TEST_F(RectangleTest, SwappedCornersDrawTheSameRectangle) {
    setPen(surface, Pen);
    setBrush(surface, Brush);
    drawRectangle(surface, 30, 40, 10, 20);
    // The picture must be taken before paint wipes the surface; one for each colour compares both
    // the outline and the fill.
    std::string swapped = picture(0, 0, 50, 50, Pen) + picture(0, 0, 50, 50, Brush);
    paint(Paper);
    setPen(surface, Pen);
    setBrush(surface, Brush);
    drawRectangle(surface, 10, 20, 30, 40);
    EXPECT_EQ(swapped, picture(0, 0, 50, 50, Pen) + picture(0, 0, 50, 50, Brush));
}

using LineTest = SurfaceTest;

struct LineCase {
    const char* name;
    int x0, y0, x1, y1;
    // The larger of the two distances, as a line paints one pixel per step along its longer axis:
    // the steep case goes 3 across and 20 down, so 20.
    int drawn; // pixels painted
};

TEST_F(LineTest, SegmentsLeaveOutTheirEndPoint) {
    const LineCase cases[] = {
        {"rightwards", 10, 10, 20, 10, 10},    {"leftwards", 20, 10, 10, 10, 10},
        {"downwards", 10, 10, 10, 30, 20},     {"upwards", 10, 30, 10, 10, 20},
        {"diagonal", 10, 10, 20, 20, 10},      {"steep", 10, 10, 13, 30, 20},
        {"a single point", 10, 10, 10, 10, 0},
    };
    for (const LineCase& c : cases) {
        paint(Paper);
        setPen(surface, Pen);
        moveTo(surface, c.x0, c.y0);
        lineTo(surface, c.x1, c.y1);
        EXPECT_EQ(count(0, 0, 60, 60, Pen), c.drawn) << c.name;
        EXPECT_EQ(pixel(c.x1, c.y1), Paper) << c.name;
        // For the single point, start and end are the same pixel, which must stay Paper, so the
        // start is checked only when something is drawn.
        if (c.drawn > 0) {
            EXPECT_EQ(pixel(c.x0, c.y0), Pen) << c.name;
        }
    }
}

TEST_F(LineTest, APathDrawsEachCornerAndLeavesOutOnlyItsLastPoint) {
    setPen(surface, Pen);
    moveTo(surface, 10, 10);
    lineTo(surface, 20, 10);
    lineTo(surface, 20, 20);
    lineTo(surface, 10, 20);
    lineTo(surface, 10, 12);
    // The corner that one segment leaves out is painted as the first pixel of the next. The last
    // segment goes up from row 20 to 12 and paints rows 20..13, 8 pixels, which makes 38 in total.
    EXPECT_EQ(count(0, 0, 40, 40, Pen), 10 + 10 + 10 + 8);
    EXPECT_EQ(pixel(20, 10), Pen);
    EXPECT_EQ(pixel(20, 20), Pen);
    EXPECT_EQ(pixel(10, 20), Pen);
    EXPECT_EQ(pixel(10, 12), Paper);
}

TEST_F(LineTest, TheNullPenMovesWithoutDrawing) {
    setPen(surface, NullPaint);
    moveTo(surface, 10, 10);
    lineTo(surface, 30, 10);
    setPen(surface, Pen);
    lineTo(surface, 30, 20);
    // The undrawn line still moved the position to (30, 10), so the second one paints rows 10..19
    // of column 30.
    EXPECT_EQ(count(0, 0, 40, 40, Pen), 10);
    EXPECT_EQ(pixel(30, 10), Pen);
}

using ClippingTest = SurfaceTest;

// Shapes reaching past each edge, and to the ends of int: only what lies on the surface is
// painted, nothing wraps into a neighbouring row, and nothing is written outside the bitmap.
TEST_F(ClippingTest, RectanglesAreCutAtEveryEdge) {
    setPen(surface, Pen);
    setBrush(surface, Brush);
    drawRectangle(surface, -5, -5, 3, 3); // top-left
    EXPECT_EQ(pixel(2, 0), Pen);
    EXPECT_EQ(pixel(0, 2), Pen);
    EXPECT_EQ(pixel(1, 1), Brush);
    EXPECT_EQ(pixel(3, 3), Paper);

    drawRectangle(surface, 545, 100, 600, 110); // right: its outline is off the surface
    EXPECT_EQ(pixel(545, 105), Pen);
    EXPECT_EQ(pixel(549, 105), Brush);
    // Pixels written past the end of row 105 would land at the start of row 106.
    EXPECT_EQ(pixel(0, 106), Paper);

    drawRectangle(surface, 100, 375, 110, 400); // bottom
    EXPECT_EQ(pixel(105, 379), Brush);
    EXPECT_EQ(pixel(100, 379), Pen);

    paint(Paper);
    setPen(surface, Pen);
    setBrush(surface, Brush);
    // The outline lies at INT_MIN and INT_MAX - 1, far off the surface, so the fill alone covers
    // it. The width, INT_MAX - INT_MIN, is 2^32 - 1 and does not fit an int.
    drawRectangle(surface, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(count(0, 0, FrameWidth, FrameHeight, Brush), FrameWidth * FrameHeight);
    setPen(surface, NullPaint);
    drawRectangle(surface, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
    drawRectangle(surface, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
    drawRectangle(surface, INT_MIN, 0, INT_MIN + 1, 10);
    EXPECT_EQ(count(0, 0, FrameWidth, FrameHeight, Brush), FrameWidth * FrameHeight);
}

TEST_F(ClippingTest, LinesAreCutWithoutMovingTheirPixels) {
    setPen(surface, Pen);
    moveTo(surface, -100, 50);
    lineTo(surface, 700, 50);
    EXPECT_EQ(count(0, 50, FrameWidth, 51, Pen), FrameWidth);
    // The same number over the whole surface as in row 50 shows that no other row was painted.
    EXPECT_EQ(count(0, 0, FrameWidth, FrameHeight, Pen), FrameWidth);

    // A diagonal from far outside still passes through the same points as its visible part.
    paint(Paper);
    setPen(surface, Pen);
    moveTo(surface, -1000, -1000);
    lineTo(surface, 1000, 1000);
    EXPECT_EQ(pixel(0, 0), Pen);
    EXPECT_EQ(pixel(379, 379), Pen);
    // Along this line x equals y, so it paints one pixel in each row of the surface.
    EXPECT_EQ(count(0, 0, FrameWidth, FrameHeight, Pen), FrameHeight);

    paint(Paper);
    setPen(surface, Pen);
    // The distances here are 2^32 - 1, more than an int holds. The first three lines just have to
    // be drawn without harm; the horizontal one must then fill row 10 from edge to edge.
    moveTo(surface, INT_MIN, INT_MIN);
    lineTo(surface, INT_MAX, INT_MAX);
    lineTo(surface, INT_MIN, INT_MAX);
    lineTo(surface, INT_MAX, INT_MIN);
    moveTo(surface, INT_MIN, 10);
    lineTo(surface, INT_MAX, 10);
    EXPECT_EQ(count(0, 10, FrameWidth, 11, Pen), FrameWidth);
}

TEST_F(ClippingTest, TextIsCutAtEveryEdge) {
    setTextColour(surface, Pen);
    text(-4, -9, "WW");
    text(546, 100, "WW");
    text(100, 370, "WW");
    text(INT_MIN, INT_MIN, "WW");
    text(INT_MAX, INT_MAX, "WW");
    // Moving on by a glyph from here goes past INT_MAX; a position that wrapped round could bring
    // later glyphs back into view. Rows 10..27 must stay empty, and the first text, which ends
    // above row 9, does not reach them.
    text(INT_MAX - 4, 10, "WWWW");
    text(INT_MIN, 10, "WWWW");
    EXPECT_GT(count(0, 0, 12, 9, Pen), 0);
    EXPECT_GT(count(546, 100, 550, 118, Pen), 0);
    EXPECT_EQ(count(0, 101, 4, 118, Pen), 0); // nothing wrapped to the left of the next rows
    EXPECT_GT(count(100, 370, 116, 380, Pen), 0);
    EXPECT_EQ(count(0, 10, FrameWidth, 28, Pen), 0);
}

TEST(CanvasResourceTest, SelectionsReturnWhatTheyReplace) {
    Canvas* canvas = createMemoryCanvas();
    Bitmap* first = createBitmap(FrameWidth, FrameHeight);
    Bitmap* second = createBitmap(10, 10);
    const Font* font = createTextFont();
    EXPECT_EQ(canvasPixels(canvas), nullptr);
    EXPECT_EQ(selectBitmap(canvas, first), nullptr);
    EXPECT_EQ(canvasWidth(canvas), FrameWidth);
    EXPECT_EQ(canvasHeight(canvas), FrameHeight);
    EXPECT_EQ(selectBitmap(canvas, second), first);
    EXPECT_EQ(canvasWidth(canvas), 10);
    EXPECT_EQ(selectFont(canvas, font), nullptr);
    EXPECT_EQ(selectFont(canvas, nullptr), font);

    // Drawing with no bitmap selected is a no-op, not a crash.
    EXPECT_EQ(selectBitmap(canvas, nullptr), second);
    drawRectangle(canvas, 0, 0, 10, 10);
    lineTo(canvas, 5, 5);
    // The canvas has no font here either, since selecting null above took it away.
    drawText(canvas, 0, 0, "A", 1);

    EXPECT_EQ(createBitmap(0, 10), nullptr);
    EXPECT_EQ(createBitmap(10, -1), nullptr);
    EXPECT_EQ(createBitmap(INT_MAX, INT_MAX), nullptr);
    // Neither the font nor the bitmaps are still selected when they are deleted.
    deleteFont(font);
    deleteBitmap(second);
    deleteBitmap(first);
    deleteCanvas(canvas);
}

// A bitmap over memory with rows wider than itself, as a shown image may have: drawing lands at
// its rows' starts and never in the words between a row's end and the next row.
TEST(CanvasResourceTest, ABitmapOverOthersMemoryDrawsWithItsStride) {
    // Each row has 4 words of padding after its 20 pixels, so pixel (x, y) is at y * Stride + x.
    constexpr int Width = 20, Height = 30, Stride = 24;
    constexpr std::uint32_t Untouched = 0xABCDEF;
    std::vector<std::uint32_t> memory(Stride * Height, Untouched);
    Bitmap* bitmap = createBitmapOn(memory.data(), Width, Height, Stride);
    ASSERT_NE(bitmap, nullptr);
    Canvas* canvas = createMemoryCanvas();
    const Font* font = createTextFont();
    selectBitmap(canvas, bitmap);
    selectFont(canvas, font);
    EXPECT_EQ(canvasPixels(canvas), memory.data());
    EXPECT_EQ(canvasStride(canvas), Stride);
    EXPECT_EQ(memory[5 * Stride + 5], Untouched) << "the pixels are left as they are";

    setPen(canvas, Pen);
    setBrush(canvas, Pen);
    // The outline falls outside the bitmap, so the fill paints all 20 x 30 pixels in Pen. The
    // shapes after it use Brush as their colour to stand out against it.
    drawRectangle(canvas, -5, -5, 100, 100);
    setPen(canvas, Brush);
    setBrush(canvas, NullPaint);
    drawRectangle(canvas, 2, 3, 8, 9);
    moveTo(canvas, 0, 29);
    lineTo(canvas, 100, 29);
    setTextColour(canvas, Brush);
    // The text would reach column 28, past both the width and the stride, so drawing it uncut
    // would write into the padding and the next row.
    drawText(canvas, 12, 10, "WW", 2);
    for (int y = 0; y < Height; ++y) {
        for (int x = Width; x < Stride; ++x) {
            EXPECT_EQ(memory[y * Stride + x], Untouched) << x << ", " << y;
        }
    }
    EXPECT_EQ(memory[3 * Stride + 2], Brush);
    EXPECT_EQ(memory[8 * Stride + 7], Brush);
    EXPECT_EQ(memory[4 * Stride + 3], Pen);
    EXPECT_EQ(memory[29 * Stride + 19], Brush);
    // The rectangle ends at column 7 and the line is on row 29, so a Brush pixel in this area can
    // come only from the text.
    int text = 0;
    for (int y = 10; y < 28; ++y) {
        for (int x = 12; x < Width; ++x) {
            text += memory[y * Stride + x] == Brush;
        }
    }
    EXPECT_GT(text, 0);

    // A stride shorter than the width would make rows overlap, so it is refused, as null memory
    // is.
    EXPECT_EQ(createBitmapOn(memory.data(), Width, Height, Width - 1), nullptr);
    EXPECT_EQ(createBitmapOn(nullptr, Width, Height, Stride), nullptr);
    selectBitmap(canvas, nullptr);
    deleteBitmap(bitmap);
    EXPECT_EQ(memory[4 * Stride + 3], Pen) << "the memory stays its owner's";
    deleteFont(font);
    deleteCanvas(canvas);
}

} // namespace
