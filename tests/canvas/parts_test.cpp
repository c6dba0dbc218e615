// Frames drawn in parts: a part begun as it was in the frame before is kept, not drawn, and still
// paints its tiles when a neighbour changes; anything it was drawn from or begins with makes it
// drawn again; and whatever the parts do, the canvas holds what drawing every step at once gives
// and reports every pixel that changed.
#include "surface_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Spans = std::vector<std::vector<int>>;

Spans damageOf(const Surface& surface) {
    FrameSpan spans[MaxFrameSpans];
    int count = frameDamage(surface.canvas, spans);
    Spans lists;
    for (int i = 0; i < count; ++i) {
        lists.push_back({spans[i].left, spans[i].top, spans[i].right, spans[i].bottom});
    }
    return lists;
}

void rectangle(Canvas* canvas, std::uint32_t pen, std::uint32_t brush, int left, int top, int right,
               int bottom) {
    setPen(canvas, pen);
    setBrush(canvas, brush);
    drawRectangle(canvas, left, top, right, bottom);
}

void text(Canvas* canvas, int x, int y, const std::string& bytes) {
    drawText(canvas, x, y, bytes.data(), static_cast<int>(bytes.size()));
}

// What the frames below are drawn from.
struct Scene {
    std::string heading = "select level";
    std::uint32_t boxColour = 0x0000FF;
    std::uint32_t headingColour = 0xFFFFFF;
};

// A black frame, then a part with the heading in the colour the frame sets before it, then a
// part with a box; returns what each beginPart returned (true: drawn).
std::vector<bool> drawScene(Canvas* canvas, const Scene& scene) {
    std::vector<bool> drawn;
    rectangle(canvas, 0, 0, 0, 0, FrameWidth, FrameHeight);
    setTextColour(canvas, scene.headingColour);
    drawn.push_back(beginPart(canvas, 1, scene.heading.data(), scene.heading.size()));
    if (drawn.back()) {
        text(canvas, 100, 50, scene.heading);
    }
    drawn.push_back(beginPart(canvas, 2, &scene.boxColour, sizeof scene.boxColour));
    if (drawn.back()) {
        rectangle(canvas, NullPaint, scene.boxColour, 90, 40, 300, 60);
    }
    return drawn;
}

// The box lies under the heading: changing it paints the heading's tiles again too, from the
// heading's kept steps.
TEST(FrameParts, AKeptPartIsNotDrawnButStillPaintsItsTiles) {
    Surface incremental;
    beginFrame(incremental.canvas);
    EXPECT_EQ(drawScene(incremental.canvas, Scene{}), (std::vector<bool>{true, true}))
        << "a first frame draws every part";
    endFrame(incremental.canvas);

    Scene changed;
    changed.boxColour = 0x00FF00;
    beginFrame(incremental.canvas);
    EXPECT_EQ(drawScene(incremental.canvas, changed), (std::vector<bool>{false, true}));
    endFrame(incremental.canvas);
    // The box (90, 40)..(298, 58) as the null pen fills it.
    EXPECT_EQ(damageOf(incremental), (Spans{{64, 40, 320, 64}}));
    Surface whole;
    drawScene(whole.canvas, changed);
    EXPECT_EQ(incremental.pixels(), whole.pixels());
}

// Each thing a part is drawn from, changed alone, makes it drawn again; nothing changed keeps it.
TEST(FrameParts, APartIsDrawnAgainWhenAnythingItBeginsWithChanged) {
    const struct {
        const char* name;
        std::function<void(Surface&, Scene&)> change;
        bool drawn;
    } cases[] = {
        {"nothing", [](Surface&, Scene&) {}, false},
        {"its key's bytes", [](Surface&, Scene& s) { s.heading = "select LEVEL"; }, true},
        {"its key's size", [](Surface&, Scene& s) { s.heading = "select level!"; }, true},
        {"the text colour it begins with", [](Surface&, Scene& s) { s.headingColour = 0x00FFFF; },
         true},
        {"the bitmap chosen again", [](Surface& s, Scene&) { selectBitmap(s.canvas, s.bitmap); },
         true},
        {"invalidateCanvas", [](Surface& s, Scene&) { invalidateCanvas(s.canvas); }, true},
        {"drawing outside a frame",
         [](Surface& s, Scene&) { rectangle(s.canvas, 0xFF0000, 0xFF0000, 5, 5, 6, 6); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s;
        Scene scene;
        beginFrame(s.canvas);
        drawScene(s.canvas, scene);
        endFrame(s.canvas);
        c.change(s, scene);
        beginFrame(s.canvas);
        EXPECT_EQ(drawScene(s.canvas, scene)[0], c.drawn);
        endFrame(s.canvas);
        Surface whole;
        drawScene(whole.canvas, scene);
        EXPECT_EQ(s.pixels(), whole.pixels());
    }
}

// A part's name, and the pen, brush and position it begins with, count as its key does.
TEST(FrameParts, ThePartsNameAndDrawingStateCountAsItsKey) {
    const struct {
        const char* name;
        std::uint32_t part;
        std::uint32_t pen;
        std::uint32_t brush;
        int x;
        bool drawn;
    } cases[] = {
        {"the same", 7, 0x111111, 0x222222, 3, false},
        {"another name", 8, 0x111111, 0x222222, 3, true},
        {"another pen", 7, 0x111112, 0x222222, 3, true},
        {"another brush", 7, 0x111111, NullPaint, 3, true},
        {"another position", 7, 0x111111, 0x222222, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s;
        const int key = 42;
        auto draw = [&](std::uint32_t part, std::uint32_t pen, std::uint32_t brush, int x) {
            beginFrame(s.canvas);
            setPen(s.canvas, pen);
            setBrush(s.canvas, brush);
            moveTo(s.canvas, x, 0);
            bool drawn = beginPart(s.canvas, part, &key, sizeof key);
            endFrame(s.canvas);
            return drawn;
        };
        ASSERT_TRUE(draw(7, 0x111111, 0x222222, 3));
        EXPECT_EQ(draw(c.part, c.pen, c.brush, c.x), c.drawn);
    }
}

// What a kept part leaves (its pen, brush, text colour and position) is what the steps after it
// draw with.
TEST(FrameParts, AKeptPartLeavesTheCanvasAsDrawingItDid) {
    auto draw = [](Canvas* canvas, std::uint32_t lineColour) {
        rectangle(canvas, 0, 0, 0, 0, FrameWidth, FrameHeight);
        const int key = 1;
        if (beginPart(canvas, 1, &key, sizeof key)) {
            setTextColour(canvas, 0x00FFFF);
            rectangle(canvas, 0xFF00FF, 0x444444, 10, 10, 40, 40);
            moveTo(canvas, 60, 70);
        }
        beginPart(canvas, 2, &lineColour, sizeof lineColour);
        // Drawn whatever beginPart said, so that it shows what the part left.
        text(canvas, 200, 200, "HARD");
        drawRectangle(canvas, 300, 300, 320, 320);
        setPen(canvas, lineColour);
        lineTo(canvas, 160, 170);
    };
    Surface incremental;
    beginFrame(incremental.canvas);
    draw(incremental.canvas, 0xFFFFFF);
    endFrame(incremental.canvas);
    beginFrame(incremental.canvas);
    draw(incremental.canvas, 0xFFFF00);
    EXPECT_EQ(textColour(incremental.canvas), 0x00FFFFu);
    endFrame(incremental.canvas);
    Surface whole;
    draw(whole.canvas, 0xFFFF00);
    EXPECT_EQ(incremental.pixels(), whole.pixels());
}

// A part the frame before had and this one has not: its tiles are painted from what is left.
TEST(FrameParts, APartNoLongerDrawnHasItsTilesPaintedAnew) {
    auto draw = [](Canvas* canvas, bool withBox) {
        rectangle(canvas, 0, 0, 0, 0, FrameWidth, FrameHeight);
        const int key = 5;
        if (withBox && beginPart(canvas, 3, &key, sizeof key)) {
            rectangle(canvas, 0xFF0000, 0xFF0000, 500, 300, 510, 310);
        }
    };
    Surface s;
    beginFrame(s.canvas);
    draw(s.canvas, true);
    endFrame(s.canvas);
    beginFrame(s.canvas);
    draw(s.canvas, false);
    endFrame(s.canvas);
    EXPECT_EQ(damageOf(s), (Spans{{480, 296, 512, 312}}));
    EXPECT_EQ(s.pixels(), std::vector<std::uint32_t>(FrameWidth * FrameHeight, 0));
}

// Random frames of random parts, each drawn from its key (its steps made by a generator seeded
// with it, some in the colours the part before left), most parts as they were and a few changed,
// added or dropped: after every frame the canvas holds what drawing every step at once gives, the
// parts not drawn were those begun as before, and every pixel that changed lies in the damage.
TEST(FrameParts, LeaveThePixelsOfDrawingEverythingAtOnce) {
    std::mt19937 random(20261221);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::uint32_t colours[] = {0x000000, 0xFFFFFF, 0x00FFFF, 0x444444, NullPaint};
    const std::string texts[] = {"VORLIX K/8", "F1:single start", "接続中...", "\x82", "99999"};
    // The steps of a part drawn from key: some leave the pen, brush or text colour for the next.
    auto drawPart = [&](Canvas* canvas, std::uint32_t key) {
        std::mt19937 steps(key);
        auto at = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(steps);
        };
        for (int step = at(0, 4); step > 0; --step) {
            int x = at(-40, FrameWidth + 10);
            int y = at(-40, FrameHeight + 10);
            switch (at(0, 4)) {
            case 0:
                rectangle(canvas, colours[at(0, 4)], colours[at(0, 4)], x, y, x + at(-60, 60),
                          y + at(-60, 60));
                break;
            case 1:
                drawRectangle(canvas, x, y, x + at(-60, 60), y + at(-60, 60)); // as left before
                break;
            case 2:
                setPen(canvas, colours[at(0, 4)]);
                lineTo(canvas, x, y);
                break;
            case 3:
                setTextColour(canvas, colours[at(0, 3)]);
                text(canvas, x, y, texts[at(0, 4)]);
                break;
            default:
                text(canvas, x, y, texts[at(0, 4)]); // in the colour left before
            }
        }
    };
    std::vector<std::uint32_t> keys;
    for (int i = 0; i < 12; ++i) {
        keys.push_back(static_cast<std::uint32_t>(pick(0, 1 << 20)));
    }
    auto drawFrame = [&](Canvas* canvas, std::vector<bool>* drawn) {
        rectangle(canvas, 0, 0, 0, 0, FrameWidth, FrameHeight);
        setTextColour(canvas, 0xFFFFFF);
        moveTo(canvas, 0, 0);
        for (std::uint32_t key : keys) {
            bool now = beginPart(canvas, key % 3, &key, sizeof key);
            if (drawn != nullptr) {
                drawn->push_back(now);
            }
            if (now) {
                drawPart(canvas, key);
            }
        }
    };
    Surface incremental;
    Surface atOnce;
    std::vector<std::uint32_t> before = incremental.pixels();
    std::vector<std::uint32_t> keysBefore;
    for (int frameNumber = 0; frameNumber < 300; ++frameNumber) {
        SCOPED_TRACE("frame " + std::to_string(frameNumber));
        for (int change = pick(0, 2); change > 0; --change) {
            std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(keys.size()) - 1));
            switch (pick(0, 2)) {
            case 0:
                keys[at] = static_cast<std::uint32_t>(pick(0, 1 << 20));
                break;
            case 1:
                keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at),
                            static_cast<std::uint32_t>(pick(0, 1 << 20)));
                break;
            default:
                if (keys.size() > 1) {
                    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
        }
        std::vector<bool> drawn;
        beginFrame(incremental.canvas);
        drawFrame(incremental.canvas, &drawn);
        endFrame(incremental.canvas);
        drawFrame(atOnce.canvas, nullptr);
        std::vector<std::uint32_t> after = incremental.pixels();
        ASSERT_EQ(after, atOnce.pixels());
        // A part is kept only where the frame before had the same part from the same key, and
        // every part of the same keys as before, from the first on, is kept.
        bool samePrefix = frameNumber > 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            samePrefix = samePrefix && i < keysBefore.size() && keysBefore[i] == keys[i];
            if (!drawn[i]) {
                ASSERT_TRUE(i < keysBefore.size() && keysBefore[i] == keys[i]) << "part " << i;
            } else {
                ASSERT_FALSE(samePrefix) << "part " << i << " drawn again";
            }
        }
        FrameSpan spans[MaxFrameSpans];
        int count = frameDamage(incremental.canvas, spans);
        for (int y = 0; y < FrameHeight; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * FrameWidth;
            if (std::equal(after.begin() + row, after.begin() + row + FrameWidth,
                           before.begin() + row)) {
                continue;
            }
            for (int x = 0; x < FrameWidth; ++x) {
                std::size_t i = static_cast<std::size_t>(y) * FrameWidth + x;
                if (after[i] == before[i]) {
                    continue;
                }
                bool inside = false;
                for (int s = 0; s < count && !inside; ++s) {
                    inside = x >= spans[s].left && x < spans[s].right && y >= spans[s].top &&
                             y < spans[s].bottom;
                }
                ASSERT_TRUE(inside) << x << ", " << y << " changed outside the damage";
            }
        }
        before = after;
        keysBefore = keys;
    }
}

TEST(FrameParts, OutsideAFrameEveryPartIsDrawn) {
    Surface s;
    const int key = 1;
    EXPECT_TRUE(beginPart(s.canvas, 1, &key, sizeof key));
    EXPECT_TRUE(beginPart(s.canvas, 1, &key, sizeof key));
    EXPECT_TRUE(beginPart(nullptr, 1, &key, sizeof key));
}

} // namespace
