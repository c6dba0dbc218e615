// Test helpers for drawing: a 550 x 380 canvas with its bitmap and font, and pixel reads.
#pragma once

#include "seam/types.h"
#include "view/canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A canvas with a 550 x 380 bitmap of its own and the game's font, released with it.
struct Surface {
    Surface() {
        selectBitmap(canvas, bitmap);
        selectFont(canvas, font);
    }
    ~Surface() {
        selectFont(canvas, nullptr);
        selectBitmap(canvas, nullptr);
        deleteFont(font);
        deleteBitmap(bitmap);
        deleteCanvas(canvas);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    std::vector<std::uint32_t> pixels() const {
        const std::uint32_t* p = canvasPixels(canvas);
        return std::vector<std::uint32_t>(p, p + FrameWidth * FrameHeight);
    }
    Canvas* canvas = createMemoryCanvas();
    Bitmap* bitmap = createBitmap(FrameWidth, FrameHeight);
    const Font* font = createTextFont();
};

// A memory canvas with a 550 x 380 bitmap and the text font selected, painted in a known colour.
class SurfaceTest : public ::testing::Test {
  protected:
    static constexpr std::uint32_t Paper = 0x123456;

    void SetUp() override {
        surface = createMemoryCanvas();
        bitmap = createBitmap(FrameWidth, FrameHeight);
        font = createTextFont();
        ASSERT_NE(surface, nullptr);
        ASSERT_NE(bitmap, nullptr);
        selectBitmap(surface, bitmap);
        selectFont(surface, font);
        paint(Paper);
    }

    void TearDown() override {
        selectFont(surface, nullptr);
        selectBitmap(surface, nullptr);
        deleteFont(font);
        deleteBitmap(bitmap);
        deleteCanvas(surface);
    }

    // Paints the whole surface; the pen and brush are then that colour.
    void paint(std::uint32_t colour) {
        setPen(surface, colour);
        setBrush(surface, colour);
        drawRectangle(surface, 0, 0, FrameWidth, FrameHeight);
    }

    std::uint32_t pixel(int x, int y) const { return canvasPixels(surface)[y * FrameWidth + x]; }

    // How many pixels of the area x left..right-1, y top..bottom-1 have the colour.
    int count(int left, int top, int right, int bottom, std::uint32_t colour) const {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                n += pixel(x, y) == colour;
            }
        }
        return n;
    }

    // The area as rows of '#' (the colour) and '.' (anything else), to compare two drawings.
    std::string picture(int left, int top, int right, int bottom, std::uint32_t colour) const {
        std::string rows;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                rows += pixel(x, y) == colour ? '#' : '.';
            }
            rows += '\n';
        }
        return rows;
    }

    void text(int x, int y, const std::string& bytes) {
        drawText(surface, x, y, bytes.data(), static_cast<int>(bytes.size()));
    }

    Canvas* surface = nullptr;
    Bitmap* bitmap = nullptr;
    const Font* font = nullptr;
};
