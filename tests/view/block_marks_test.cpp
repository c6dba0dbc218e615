// The block marks: each colour's shape in the ink that stands out from its block, through the clear
// animation, under the popups; the frame without them as it always was, and a change of the
// switch drawn by a painter that repaints only what changed.
#include "view_fixture.h"

#include "block_mark_pictures.h"
#include "view/frame_painter.h"

#include <vector>

namespace {

class BlockMarksTest : public ViewTest {
  protected:
    std::function<std::uint32_t(int, int)> reader() {
        return [this](int x, int y) { return pixel(x, y); };
    }
    MarkPicture markOf(int column, int row, std::uint32_t ink, std::uint32_t ground) {
        return markIn(reader(), cellLeft(column), cellTop(row), ink, ground);
    }
};

TEST_F(BlockMarksTest, EachColourShowsItsShapeInTheInkThatStandsOutFromIt) {
    inputs.blockMarks = true;
    inputs.mode = PlayMode::Single;
    inputs.cursor = 6;
    // Every colour on the floor, and in the overflow row above it.
    for (int colour = 1; colour <= 6; ++colour) {
        block(colour - 1, 0, colour);
        block(colour + 1, OverflowRow, colour);
    }
    block(7, 0, 7); // a value with no colour of its own
    drawPlayingScreen();
    for (int colour = 1; colour <= 6; ++colour) {
        const BlockMark& mark = blockMarks()[colour - 1];
        SCOPED_TRACE(colour);
        EXPECT_EQ(shown(markOf(colour - 1, 0, mark.ink, mark.colour)), shown(mark.picture));
        EXPECT_EQ(shown(markOf(colour + 1, OverflowRow, mark.ink, mark.colour)),
                  shown(mark.picture));
        // The block's fill around the mark is whole: its corners and edges.
        EXPECT_EQ(pixel(cellLeft(colour - 1), cellTop(0)), mark.colour);
        EXPECT_EQ(pixel(cellLeft(colour - 1) + 22, cellTop(0) + 18), mark.colour);
        EXPECT_EQ(pixel(cellLeft(colour - 1) + 5, cellTop(0) + 9), mark.colour);
    }
    MarkPicture blank;
    blank.fill("...........");
    EXPECT_EQ(shown(markOf(7, 0, Black, White)), shown(blank)) << "white has no mark";
    // Every two shapes differ in more than a few pixels.
    for (int a = 0; a < 6; ++a) {
        for (int b = a + 1; b < 6; ++b) {
            int differing = 0;
            for (int y = 0; y < 11; ++y) {
                for (int x = 0; x < 11; ++x) {
                    differing += blockMarks()[a].picture[y][x] != blockMarks()[b].picture[y][x];
                }
            }
            EXPECT_GE(differing, 12) << a + 1 << " and " << b + 1;
        }
    }
}

TEST_F(BlockMarksTest, AClearedBlockKeepsItsMarkWhileItShows) {
    inputs.blockMarks = true;
    inputs.mode = PlayMode::Single;
    inputs.chain = 2;
    const BlockMark& cyan = blockMarks()[4];
    const struct {
        std::int32_t clearTimer;
        std::uint32_t ink;
        std::uint32_t ground;
        bool shows;
    } phases[] = {
        {1, cyan.ink, cyan.colour, true}, // solid as ever
        {2, Black, White, true},          // white, a black mark on it
        {4, cyan.colour, DarkGrey, true}, // an outline, the mark in its colour on the floor
        {6, cyan.colour, DarkGrey, false} // gone, with its mark
    };
    for (const auto& phase : phases) {
        SCOPED_TRACE(phase.clearTimer);
        // A marked group of three whose anchor is at the right, away from the block looked at.
        block(2, 1, 5, 1);
        block(3, 1, 5, 1);
        block(4, 1, 5, 30);
        inputs.clearTimer = phase.clearTimer;
        drawPlayingScreen();
        MarkPicture blank;
        blank.fill("...........");
        EXPECT_EQ(shown(markOf(2, 1, phase.ink, phase.ground)),
                  shown(phase.shows ? cyan.picture : blank));
    }
}

TEST_F(BlockMarksTest, APopupCoversTheMarkOfItsAnchor) {
    inputs.blockMarks = true;
    inputs.mode = PlayMode::Single;
    inputs.chain = 2;
    block(0, 1, 2, 1);
    block(1, 1, 2, 1);
    block(2, 1, 2, 30);
    inputs.clearTimer = 2;
    drawPlayingScreen();
    for (int y = cellTop(1) + 4; y < cellTop(1) + 15; ++y) {
        for (int x = cellLeft(2) + 6; x < cellLeft(2) + 17; ++x) {
            ASSERT_NE(pixel(x, y), Black) << x << ", " << y;
        }
    }
    EXPECT_EQ(pixel(cellLeft(2) + 5, cellTop(1) + 14), DarkBlue);
}

// A well of every colour in a clear with popups, as the busiest frames show it.
FrameInputs busyWell(bool marks) {
    FrameInputs inputs;
    inputs.screen = Screen::Playing;
    inputs.mode = PlayMode::Server;
    inputs.chain = 8;
    inputs.clearTimer = 4;
    for (int column = 0; column < WellColumns; ++column) {
        for (int row = 0; row < 9; ++row) {
            inputs.cells[column][row] = 1 + (column + 2 * row) % 6;
        }
        inputs.opponentHeights[column] = column % 5;
    }
    for (int column = 2; column < 6; ++column) {
        inputs.marks[column][3] = column == 5 ? 40 : 1;
    }
    inputs.blockMarks = marks;
    return inputs;
}

TEST(BlockMarksFrames, WithoutMarksTheFrameIsTheSameAndASwitchRepaintsWhatItChanges) {
    FrameInputs withMarks = busyWell(true);
    FrameInputs without = busyWell(false);
    Surface plain;
    Surface marked;
    renderFrame(without, plain.canvas);
    renderFrame(withMarks, marked.canvas);
    std::vector<std::uint32_t> framePlain = plain.pixels();
    std::vector<std::uint32_t> frameMarked = marked.pixels();
    ASSERT_NE(framePlain, frameMarked);
    // The marks change only the insides of the left well's blocks.
    for (int y = 0; y < FrameHeight; ++y) {
        for (int x = 0; x < FrameWidth; ++x) {
            if (framePlain[y * FrameWidth + x] != frameMarked[y * FrameWidth + x]) {
                ASSERT_TRUE(x >= 50 && x < 242 && y >= 50 && y < 290) << x << ", " << y;
            }
        }
    }

    // Switched on and off, and a block changed meanwhile: each frame is the one drawn whole.
    FrameInputs changed = withMarks;
    changed.cells[0][0] = 3;
    FramePainter painter;
    for (const FrameInputs* inputs : {&without, &withMarks, &changed, &without, &withMarks}) {
        painter.draw(*inputs);
        Surface whole;
        renderFrame(*inputs, whole.canvas);
        ASSERT_EQ(std::vector<std::uint32_t>(painter.pixels(),
                                             painter.pixels() + FrameWidth * FrameHeight),
                  whole.pixels());
    }
}

} // namespace
