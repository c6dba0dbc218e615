// The text screens, the right-aligned numbers, the mode label and the composed frame.
#include "view_fixture.h"

#include "view/frame_painter.h"

#include <climits>
#include <vector>

namespace {

using NumberTest = ViewTest;

// The reference is the plain text drawn on the same surface after a repaint, placed to end at x
// 500: "-5" starts at 484, and the 11 characters of the smallest int at 412. That value is a case
// of its own because its magnitude does not fit in an int, so it cannot simply be negated before
// its digits are taken.
TEST_F(NumberTest, DigitsEndAtXAndTheCountIncludesTheSign) {
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {{0, "0"},
                 {10, "10"},
                 {2147483647, "2147483647"},
                 {-5, "-5"},
                 {-2147483647, "-2147483647"},
                 {INT32_MIN, "-2147483648"}};
    setTextColour(surface, White);
    for (auto c : cases) {
        paint(Black);
        int drawn = drawNumberRightAligned(surface, 500, 100, c.value);
        std::string number = picture(400, 100, 550, 118, White);
        int length = static_cast<int>(std::string(c.text).size());
        EXPECT_EQ(drawn, length) << c.text;

        paint(Black);
        text(500 - 8 * length, 100, c.text);
        EXPECT_EQ(number, picture(400, 100, 550, 118, White)) << c.text;
    }
}

TEST_F(NumberTest, ANumberAtTheEndsOfIntStaysOnTheSurfaceOrOff) {
    setTextColour(surface, White);
    // Stepping 8 pixels left for each digit from here, or adding a glyph's size to x or y in the
    // next call, would leave the range of int. The returned count still covers every character,
    // though none is visible.
    EXPECT_EQ(drawNumberRightAligned(surface, INT_MIN, 10, INT32_MIN), 11);
    EXPECT_EQ(drawNumberRightAligned(surface, INT_MAX, INT_MAX, 7), 1);
    EXPECT_EQ(count(0, 0, FrameWidth, FrameHeight, White), 0);
}

using ScreenTest = ViewTest;

TEST_F(ScreenTest, TheLevelMenuShowsTheCursorsNameInCyanOverBlue) {
    // 0 and 4 are the first and last of the five names. 5 and -1 lie just past either end, where
    // no row equals the cursor and all five names must stay blue.
    for (std::int32_t cursor : {0, 4, 5, -1}) {
        inputs.cursor = cursor;
        paint(Black);
        drawLevelMenu(inputs, surface);
        for (int i = 0; i < 5; ++i) {
            int y = 100 + 20 * i;
            bool highlighted = i == cursor;
            EXPECT_EQ(count(100, y, 200, y + 18, Cyan) > 0, highlighted) << cursor << " " << i;
            EXPECT_EQ(count(100, y, 200, y + 18, Blue) > 0, !highlighted) << cursor << " " << i;
        }
        EXPECT_GT(count(100, 50, 200, 68, White), 0);
        EXPECT_GT(count(100, 240, 370, 258, White), 0);
        EXPECT_EQ(count(0, 0, FrameWidth, 40, Grey), 0) << "no label without a mode";
    }
}

// A mode without a label, None or a value outside the enumeration such as 9, still leaves the text
// colour grey, so whatever is drawn next must set its own colour.
TEST_F(ScreenTest, TheModeLabelIsGreyAndTheColourTurnsGreyForEveryMode) {
    const struct {
        PlayMode mode;
        const char* label;
    } cases[] = {{PlayMode::None, nullptr},
                 {PlayMode::Single, "single mode"},
                 {PlayMode::Server, "server mode"},
                 {PlayMode::Client, "client mode"},
                 {static_cast<PlayMode>(9), nullptr}};
    for (auto c : cases) {
        inputs.mode = c.mode;
        paint(Black);
        setTextColour(surface, White);
        drawModeLabel(inputs, surface);
        EXPECT_EQ(textColour(surface), static_cast<std::uint32_t>(Grey))
            << static_cast<int>(c.mode);
        // A label is 11 characters, 88 pixels from x 50 to 138. The region leaves a margin on each
        // side, so a shifted or longer label makes the pictures differ.
        std::string label = picture(40, 10, 150, 28, Grey);
        paint(Black);
        if (c.label != nullptr) {
            text(50, 10, c.label);
        }
        EXPECT_EQ(label, picture(40, 10, 150, 28, Grey)) << static_cast<int>(c.mode);
    }
}

TEST_F(ScreenTest, WaitingOffersEscOnlyOnceTheConnectionHasGone) {
    // Single stands here for a connection that has ended: of these three modes it alone brings the
    // second line at y 175, while the first at y 145 is there for all of them.
    for (PlayMode mode : {PlayMode::Server, PlayMode::Client, PlayMode::Single}) {
        inputs.mode = mode;
        paint(Black);
        drawWaitText(inputs, surface);
        EXPECT_GT(count(50, 145, 162, 163, White), 0);
        EXPECT_EQ(count(50, 175, 162, 193, White) > 0, mode == PlayMode::Single)
            << static_cast<int>(mode);
    }
}

// Whole frames go through renderFrame, and through a FramePainter into the image a window shows.
class FrameTest : public ViewTest {
  protected:
    // Rows lie FrameWidth words apart without padding. The coordinates are not checked, so they
    // must lie inside the frame.
    std::uint32_t shownPixel(int x, int y) const { return shown[y * FrameWidth + x]; }

    int shownCount(int left, int top, int right, int bottom, std::uint32_t colour) const {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                n += shownPixel(x, y) == colour;
            }
        }
        return n;
    }

    // Gives the surface the layout of shown, so that the two compare with ==. This relies on the
    // surface's rows following each other without gaps.
    std::vector<std::uint32_t> surfacePixels() const {
        return std::vector<std::uint32_t>(canvasPixels(surface),
                                          canvasPixels(surface) + FrameWidth * FrameHeight);
    }

    // The window's image, red where nothing has been drawn.
    std::vector<std::uint32_t> shown = std::vector<std::uint32_t>(FrameWidth * FrameHeight, Red);
};

// Each screen is drawn by renderFrame on the fixture's surface and by a painter into the red
// image. Screen value 3 must come out plain black; its x of -1 selects that check.
TEST_F(FrameTest, EachScreenIsDrawnOnBlackAndTheFontIsPutBack) {
    const struct {
        Screen screen;
        int x, y; // where the screen's own first text lies
    } cases[] = {{Screen::Title, 100, 100},
                 {Screen::LevelSelect, 100, 50},
                 {Screen::WaitingForOpponent, 50, 145},
                 {Screen::Playing, 40, 40},
                 {Screen::Finished, 40, 40},
                 {static_cast<Screen>(3), -1, -1}};
    for (auto c : cases) {
        SCOPED_TRACE(static_cast<int>(c.screen));
        inputs = FrameInputs{};
        inputs.screen = c.screen;
        inputs.mode = PlayMode::Server;
        paint(Red);
        renderFrame(inputs, surface);
        // selectFont returns the font it replaces, so selecting the fixture's font again reveals
        // which one renderFrame left selected.
        EXPECT_EQ(selectFont(surface, font), font) << "the font selected before is kept";

        std::fill(shown.begin(), shown.end(), Red);
        {
            // A new painter for each case has no earlier frame to compare with, so it paints the
            // whole image. One kept across the cases would paint just the differences and leave
            // red elsewhere.
            FramePainter painter(shown.data());
            painter.draw(inputs);
        }
        EXPECT_EQ(shown, surfacePixels()) << "the painter draws the frame renderFrame draws";
        EXPECT_EQ(shownCount(0, 0, FrameWidth, FrameHeight, Red), 0);
        EXPECT_EQ(shownPixel(0, 0), Black);
        EXPECT_EQ(shownPixel(549, 379), Black);
        if (c.x >= 0) {
            // The menus have white text at this place and the wells the grey corner of their
            // frame, so either colour counts.
            EXPECT_GT(shownCount(c.x, c.y, c.x + 80, c.y + 18, White) +
                          shownCount(c.x, c.y, c.x + 80, c.y + 18, FrameGrey),
                      0);
        } else {
            EXPECT_EQ(shownCount(0, 0, FrameWidth, FrameHeight, Black), FrameWidth * FrameHeight);
        }
        // Only the level menu and the wells carry the mode label.
        bool label = c.screen == Screen::LevelSelect || c.screen == Screen::Playing ||
                     c.screen == Screen::Finished;
        EXPECT_EQ(shownCount(50, 10, 140, 28, Grey) > 0, label);
    }
}

TEST_F(FrameTest, AFrameWithoutABackBufferIsLeftOut) {
    inputs.screen = Screen::Playing;
    // Neither a null canvas nor one without a bitmap has pixels to draw on: renderFrame returns
    // without drawing, and the second canvas reports no spans.
    renderFrame(inputs, nullptr);
    Canvas* noBitmap = createMemoryCanvas();
    renderFrame(inputs, noBitmap);
    FrameSpan spans[MaxFrameSpans];
    EXPECT_EQ(frameDamage(noBitmap, spans), 0);
    EXPECT_EQ(canvasPixels(noBitmap), nullptr);
    deleteCanvas(noBitmap);
    EXPECT_EQ(count(0, 0, FrameWidth, FrameHeight, Paper), FrameWidth * FrameHeight);
}

TEST_F(FrameTest, TheLogIsDrawnLastOverTheRightWellInGrey) {
    inputs.screen = Screen::Playing;
    setLog(inputs, {"message : client closed", "message : client closed", "message : client closed",
                    "message : client closed", "message : client closed", "message : client closed",
                    "message : client closed", "message : client closed", "message : client closed",
                    "message : client closed", "message : client closed", "message : client closed",
                    "message : client closed", "接続中..."});
    // The outline is drawn in the same grey as the log and would be counted with it. Height 13
    // puts it at y 290 - 20 * 13 = 30, above the first log line at y 50.
    for (std::int32_t& height : inputs.opponentHeights) {
        height = 13; // keeps the outline away from the log's lines
    }
    FramePainter painter(shown.data());
    painter.draw(inputs);
    for (int line = 0; line < 14; ++line) {
        int y = 50 + 20 * line;
        // A full line is 23 characters, 184 pixels, and ends at x 474. The second check reads the
        // text's bottom row and the two rows of space below it, which must stay free of grey.
        EXPECT_GT(shownCount(290, y, 490, y + 18, Grey), 0) << line;
        EXPECT_EQ(shownCount(290, y + 17, 490, y + 20, Grey), 0) << line;
    }
    // The newest line is the Shift-JIS one, 3 full-width and 3 half-width characters wide.
    EXPECT_GT(shownCount(290, 310, 362, 328, Grey), 0);
    EXPECT_EQ(shownCount(362, 310, 494, 328, Grey), 0);

    // Each line reads as its text drawn alone at its place, over the frame without the log.
    FrameInputs noLog = inputs;
    setLog(noLog, {});
    Surface expected;
    // Writing the log by hand onto the finished frame makes the last comparison a check of order
    // too: anything the painter drew over the log would differ.
    renderFrame(noLog, expected.canvas);
    setTextColour(expected.canvas, Grey);
    auto line = [&](int y, const std::string& text) {
        drawText(expected.canvas, 290, y, text.data(), static_cast<int>(text.size()));
    };
    for (int i = 0; i < 13; ++i) {
        line(50 + 20 * i, "message : client closed");
    }
    line(310, "接続中...");
    EXPECT_EQ(shown, expected.pixels());
}

// The address to give a friend: its lines at their exact places under the title, in white, and
// on no other screen.
TEST_F(FrameTest, TheAddressToGiveAFriendIsDrawnUnderTheTitleAlone) {
    const std::string first = "接続先 81.2.69.160:50000";
    const std::string second = "接続先 [2a02:1234:abcd:ef01:2345:6789:fedc:ba98]:50000";
    for (Screen screen : {Screen::Title, Screen::LevelSelect, Screen::WaitingForOpponent}) {
        SCOPED_TRACE(static_cast<int>(screen));
        inputs = FrameInputs{};
        inputs.screen = screen;
        inputs.mode = PlayMode::Server;
        setLog(inputs, {"server waiting...", "listen OK", "router UPnP OK"});
        const std::string lines = first + "\n" + second + "\n";
        std::memcpy(inputs.addressText, lines.data(), lines.size());
        std::fill(shown.begin(), shown.end(), Red);
        FramePainter painter(shown.data());
        painter.draw(inputs);

        // These inputs give the expected frame of the screens that ignore the address. For the
        // title, its two lines are then added by hand, 20 pixels apart.
        FrameInputs without = inputs;
        std::memset(without.addressText, 0, sizeof without.addressText);
        Surface expected;
        renderFrame(without, expected.canvas);
        if (screen == Screen::Title) {
            EXPECT_NE(shown, expected.pixels());
            setTextColour(expected.canvas, White);
            drawText(expected.canvas, 10, 334, first.data(), static_cast<int>(first.size()));
            // Three full-width characters take two columns each, so this line is 54 columns wide
            // and ends at x 10 + 8 * 54 = 442.
            drawText(expected.canvas, 10, 354, second.data(), static_cast<int>(second.size()));
            // The longest IPv6 line ends inside the frame.
            EXPECT_GT(shownCount(10 + 8 * 51, 354, 10 + 8 * 52, 372, White), 0);
        }
        EXPECT_EQ(shown, expected.pixels());
    }
}

// Each input of the frame, changed alone, makes a frame due, and drawing it gives the frame of
// the new inputs; the same inputs again do not.
TEST_F(FrameTest, AFrameIsDueExactlyWhenSomethingItIsDrawnFromChanged) {
    // Each change is applied alone to fresh inputs. For the arrays of cells and opponent heights
    // it touches the last column, 7, which a comparison that stops short would miss.
    const struct {
        const char* name;
        void (*change)(FrameInputs&);
        bool due;
    } cases[] = {
        {"the screen", [](FrameInputs& f) { f.screen = Screen::Finished; }, true},
        {"the mode", [](FrameInputs& f) { f.mode = PlayMode::Client; }, true},
        {"the cursor", [](FrameInputs& f) { f.cursor += 1; }, true},
        {"the level", [](FrameInputs& f) { f.level = 4; }, true},
        {"the opponent's level", [](FrameInputs& f) { f.opponentLevel = 1; }, true},
        {"the chain", [](FrameInputs& f) { f.chain = 4; }, true},
        {"the score", [](FrameInputs& f) { f.score += 10; }, true},
        {"the opponent's score", [](FrameInputs& f) { f.opponentScore = -3; }, true},
        {"the clear timer", [](FrameInputs& f) { f.clearTimer = 5; }, true},
        {"the result", [](FrameInputs& f) { f.result = MatchResult::YouWin; }, true},
        {"the overflow row's last cell", [](FrameInputs& f) { f.cells[7][OverflowRow] = 3; }, true},
        {"a mark", [](FrameInputs& f) { f.marks[0][0] = 1; }, true},
        {"the opponent's last height", [](FrameInputs& f) { f.opponentHeights[7] = 5; }, true},
        {"the log", [](FrameInputs& f) { setLog(f, {"accept!"}); }, true},
        {"nothing", [](FrameInputs&) {}, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        FrameInputs before;
        before.screen = Screen::Playing;
        before.mode = PlayMode::Server;
        before.chain = 1;
        FramePainter painter(shown.data());
        painter.draw(before);
        EXPECT_FALSE(painter.changed(before));
        FrameInputs after = before;
        c.change(after);
        // changed answers without storing the new inputs, so drawIfChanged must still find the
        // same difference. After that call the painter holds these inputs and no frame is due.
        EXPECT_EQ(painter.changed(after), c.due);
        EXPECT_EQ(painter.drawIfChanged(after), c.due);
        EXPECT_FALSE(painter.changed(after));
        Surface expected;
        renderFrame(after, expected.canvas);
        // The painter works on top of the frame drawn from before, so whatever vanishes with the
        // change has to be painted over for the image to match a frame drawn whole.
        EXPECT_EQ(shown, expected.pixels());
    }
}

} // namespace
