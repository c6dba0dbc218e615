// Frames drawn in steps: a frame paints only the tiles where it differs from the frame before,
// reports exactly those, and leaves the same pixels as drawing every operation at once.
#include "surface_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// The spans the canvas's last frame drew: left, top, right, bottom.
std::vector<std::vector<int>> damageOf(const Surface& surface) {
    FrameSpan spans[MaxFrameSpans];
    int count = frameDamage(surface.canvas, spans);
    std::vector<std::vector<int>> lists;
    for (int i = 0; i < count; ++i) {
        lists.push_back({spans[i].left, spans[i].top, spans[i].right, spans[i].bottom});
    }
    return lists;
}

using Drawing = std::function<void(Canvas*)>;

// The drawing's steps belong to one frame because they run between beginFrame and endFrame;
// damageOf is read after this returns.
void frame(Canvas* canvas, const Drawing& drawing) {
    beginFrame(canvas);
    drawing(canvas);
    endFrame(canvas);
}

void rectangle(Canvas* canvas, std::uint32_t pen, std::uint32_t brush, int left, int top, int right,
               int bottom) {
    setPen(canvas, pen);
    setBrush(canvas, brush);
    drawRectangle(canvas, left, top, right, bottom);
}

void text(Canvas* canvas, std::uint32_t colour, int x, int y, const std::string& bytes) {
    setTextColour(canvas, colour);
    drawText(canvas, x, y, bytes.data(), static_cast<int>(bytes.size()));
}

// A small screen like the level selection: a black frame, a white heading, a cursor line.
Drawing screen(int cursorLevel, std::uint32_t headingColour = 0xFFFFFF) {
    // The values are captured by copy because the drawing runs after screen has returned. The
    // black rectangle comes first and covers the bitmap, so the result does not depend on what was
    // there.
    return [=](Canvas* canvas) {
        rectangle(canvas, 0, 0, 0, 0, FrameWidth, FrameHeight);
        text(canvas, headingColour, 100, 50, "select level");
        for (int level = 0; level < 6; ++level) {
            text(canvas, level == cursorLevel ? 0x00FFFF : 0x0000FF, 100, 100 + 20 * level,
                 "NORMAL");
        }
    };
}

using Spans = std::vector<std::vector<int>>;
const Spans Whole = {{0, 0, FrameWidth, FrameHeight}};

struct DamageCase {
    const char* name;
    Drawing second;
    // Changes are rounded outwards to tiles. For the cursor moving down, x 100..147 becomes
    // 96..160 and rows 141..176 become 136..184. The unchanged rows 157..160 between the two lines
    // lie in tiles that one line or the other touches, so a single span results.
    Spans damage; // tiles of 32 x 8 pixels: left, top, right, bottom
};

TEST(FrameDamage, IsTheTilesWhereTheFrameDiffers) {
    const DamageCase cases[] = {
        {"the same frame", screen(2), {}},
        // NORMAL at (100, 140) and (100, 160): glyph rows 141..156 and 161..176, x 100..147.
        {"the cursor one level down", screen(3), {{96, 136, 160, 184}}},
        {"the heading's colour", screen(2, 0xFFFF00), {{96, 48, 224, 72}}},
        {"two far apart changes",
         [](Canvas* canvas) {
             screen(2)(canvas);
             rectangle(canvas, 0xFF0000, 0xFF0000, 0, 0, 1, 1);
             // A single pixel damages its whole tile. This one starts at (544, 376) and would end
             // at column 576, so its span is cut to the frame's width.
             rectangle(canvas, 0xFF0000, 0xFF0000, FrameWidth - 1, FrameHeight - 1, FrameWidth,
                       FrameHeight);
         },
         {{0, 0, 32, 8}, {544, 376, FrameWidth, FrameHeight}}},
        {"a step wholly outside the bitmap changes nothing",
         [](Canvas* canvas) {
             screen(2)(canvas);
             // Right and bottom are left out, so this rectangle ends at (-1, -1), and the text
             // below starts one row under the last.
             rectangle(canvas, 0xFF0000, 0xFF0000, -50, -50, 0, 0);
             text(canvas, 0xFF0000, 0, FrameHeight, "x");
         },
         {}},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Surface incremental;
        frame(incremental.canvas, screen(2));
        ASSERT_EQ(damageOf(incremental), Whole) << "a first frame is drawn in full";
        frame(incremental.canvas, c.second);
        EXPECT_EQ(damageOf(incremental), c.damage);
        Surface whole;
        // Drawn without a frame on a fresh surface, this is the reference: the right damage alone
        // would not show that the tiles were painted correctly.
        c.second(whole.canvas);
        EXPECT_EQ(incremental.pixels(), whole.pixels());
    }
}

// What happens to the bitmap outside frames makes the next frame one drawn in full.
TEST(FrameDamage, IsTheWholeFrameAfterTheBitmapWasTouchedOtherwise) {
    const std::pair<const char*, std::function<void(Surface&)>> cases[] = {
        {"drawing outside a frame",
         [](Surface& s) { rectangle(s.canvas, 0xFF0000, 0xFF0000, 5, 5, 6, 6); }},
        {"a line outside a frame",
         [](Surface& s) {
             setPen(s.canvas, 0xFF0000);
             moveTo(s.canvas, 0, 0);
             lineTo(s.canvas, 9, 9);
         }},
        {"text outside a frame", [](Surface& s) { text(s.canvas, 0xFF0000, 1, 1, "a"); }},
        {"the bitmap chosen again", [](Surface& s) { selectBitmap(s.canvas, s.bitmap); }},
        {"invalidateCanvas", [](Surface& s) { invalidateCanvas(s.canvas); }},
    };
    for (const auto& [name, touch] : cases) {
        SCOPED_TRACE(name);
        Surface s;
        frame(s.canvas, screen(2));
        // The frames before and after are the same, so without the touch the damage would be
        // empty.
        touch(s);
        frame(s.canvas, screen(2));
        EXPECT_EQ(damageOf(s), Whole);
        Surface whole;
        screen(2)(whole.canvas);
        EXPECT_EQ(s.pixels(), whole.pixels());
    }
}

// Random frames, each mostly the one before with a few steps changed, added or dropped: after
// every frame the canvas drawn in steps holds what drawing every operation at once gives.
TEST(FrameDamage, LeavesThePixelsOfDrawingEverythingAtOnce) {
    // The fixed seed makes a failure repeat, though the distribution's results may differ between
    // standard libraries.
    std::mt19937 random(20261220);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::uint32_t colours[] = {0x000000, 0xFFFFFF, 0x00FFFF, 0x444444, NullPaint};
    const std::string texts[] = {"VORLIX K/8", "F1:single start", "接続中...", "\x82", "99999"};
    auto randomStep = [&]() -> Drawing {
        // The values are picked when the step is made and copied into it, so replaying it on
        // either surface draws the same thing. A step also sets the pen, brush, colour or position
        // it needs, so dropping a neighbour does not alter it.
        std::uint32_t pen = colours[pick(0, 4)];
        std::uint32_t brush = colours[pick(0, 4)];
        int x = pick(-40, FrameWidth + 10);
        int y = pick(-40, FrameHeight + 10);
        int x2 = x + pick(-60, 60);
        int y2 = y + pick(-60, 60);
        switch (pick(0, 2)) {
        case 0:
            return [=](Canvas* c) { rectangle(c, pen, brush, x, y, x2, y2); };
        case 1:
            return [=](Canvas* c) {
                setPen(c, pen);
                moveTo(c, x, y);
                lineTo(c, x2, y2);
            };
        default:
            return [=, bytes = texts[pick(0, 4)]](Canvas* c) { text(c, brush, x, y, bytes); };
        }
    };
    std::vector<Drawing> steps;
    for (int i = 0; i < 40; ++i) {
        steps.push_back(randomStep());
    }
    Surface incremental;
    Surface atOnce;
    for (int frameNumber = 0; frameNumber < 300; ++frameNumber) {
        // Zero changes is possible too, which repeats the frame before exactly.
        for (int change = pick(0, 3); change > 0; --change) {
            std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(steps.size()) - 1));
            switch (pick(0, 2)) {
            case 0:
                steps[at] = randomStep();
                break;
            case 1:
                steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(at), randomStep());
                break;
            default:
                // One step must remain, or the next pick would get the range 0 to -1, which the
                // distribution does not allow.
                if (steps.size() > 1) {
                    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
        }
        Drawing all = [&](Canvas* c) {
            for (const Drawing& step : steps) {
                step(c);
            }
        };
        frame(incremental.canvas, all);
        // This surface is not cleared between frames, so what a dropped step painted stays until
        // something covers it, and the canvas drawn in frames has to match that too.
        all(atOnce.canvas);
        // The test stops at the first difference, since later frames build on these pixels.
        ASSERT_EQ(incremental.pixels(), atOnce.pixels()) << "frame " << frameNumber;
    }
}

} // namespace
