// Test helpers for the view: a fresh game state drawing into a canvas of the test's own.
#pragma once

#include "../support.h"

#include "../canvas/surface_fixture.h"

#include "shell/session.h"
#include "view/view.h"

// Colours the frames are read for.
enum : std::uint32_t {
    Black = 0x000000,
    White = 0xFFFFFF,
    Grey = 0x808080,
    FrameGrey = 0x888888,
    DarkGrey = 0x444444,
    DarkBlue = 0x000044,
    Blue = 0x0000FF,
    Red = 0xFF0000,
    Green = 0x00FF00,
    Cyan = 0x00FFFF,
};

class ViewTest : public SurfaceTest {
  protected:
    void SetUp() override {
        SurfaceTest::SetUp();
        session() = Session{};
        session().backBufferDC = surface;
        session().backBufferBitmap = bitmap;
        session().textFont = font;
        session().match.chain = 1;
    }

    void TearDown() override {
        session() = Session{};
        SurfaceTest::TearDown();
    }

    // The Screen::Playing screen as the frame starts it: black, white text, then the wells.
    void drawPlayingScreen() {
        session().screen = Screen::Playing;
        paint(Black);
        setTextColour(surface, White);
        drawWell(session(), surface);
    }

    // A block of the colour at (column, row), with its clear mark.
    void block(int column, int row, int colour, int mark = 0) {
        session().match.cells[column][row] = colour;
        session().match.marks[column][row] = mark;
    }
};

// The top-left corner of a cell's rectangle.
inline int cellLeft(int column) {
    return 50 + 24 * column;
}
inline int cellTop(int row) {
    return 270 - 20 * row;
}
