// Test helpers for the view: frame inputs of the test's own, drawn into a canvas of its own.
#pragma once

#include "../canvas/surface_fixture.h"

#include "rules/match.h"
#include "view/frame_inputs.h"
#include "view/view.h"

#include <cstring>
#include <initializer_list>
#include <string>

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
        inputs.chain = 1;
    }

    // The Screen::Playing screen as the frame starts it: black, white text, then the wells.
    void drawPlayingScreen() {
        inputs.screen = Screen::Playing;
        paint(Black);
        setTextColour(surface, White);
        drawWell(inputs, surface);
    }

    // A block of the colour at (column, row), with its clear mark.
    void block(int column, int row, int colour, int mark = 0) {
        inputs.cells[column][row] = colour;
        inputs.marks[column][row] = mark;
    }

    FrameInputs inputs;
};

// The event log holding these lines, oldest first.
inline void setLog(FrameInputs& inputs, std::initializer_list<std::string> lines) {
    std::string log;
    for (const std::string& line : lines) {
        log += line + "\n";
    }
    ASSERT_LT(log.size(), sizeof inputs.logText);
    std::memset(inputs.logText, 0, sizeof inputs.logText);
    std::memcpy(inputs.logText, log.data(), log.size());
}

// The top-left corner of a cell's rectangle.
inline int cellLeft(int column) {
    return 50 + 24 * column;
}
inline int cellTop(int row) {
    return 270 - 20 * row;
}
