// The text screens, the right-aligned numbers, the mode label and the composed frame.
#include "view_fixture.h"

#include "platform/headless/headless.h"
#include "shell/event_log.h"

#include <climits>

namespace {

using NumberTest = ViewTest;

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
    EXPECT_EQ(drawNumberRightAligned(surface, INT_MIN, 10, INT32_MIN), 11);
    EXPECT_EQ(drawNumberRightAligned(surface, INT_MAX, INT_MAX, 7), 1);
    EXPECT_EQ(count(0, 0, FrameWidth, FrameHeight, White), 0);
}

using ScreenTest = ViewTest;

TEST_F(ScreenTest, TheLevelMenuShowsTheCursorsNameInCyanOverBlue) {
    for (std::int32_t cursor : {0, 4, 5, -1}) {
        game.cursor = cursor;
        paint(Black);
        drawLevelMenu(surface);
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

TEST_F(ScreenTest, TheModeLabelIsGreyAndTheColourTurnsGreyForEveryMode) {
    const struct {
        std::int32_t mode;
        const char* label;
    } cases[] = {{None, nullptr},
                 {Single, "single mode"},
                 {Server, "server mode"},
                 {Client, "client mode"},
                 {9, nullptr}};
    for (auto c : cases) {
        game.mode = c.mode;
        paint(Black);
        setTextColour(surface, White);
        drawModeLabel(surface);
        EXPECT_EQ(textColour(surface), static_cast<std::uint32_t>(Grey)) << c.mode;
        std::string label = picture(40, 10, 150, 28, Grey);
        paint(Black);
        if (c.label != nullptr) {
            text(50, 10, c.label);
        }
        EXPECT_EQ(label, picture(40, 10, 150, 28, Grey)) << c.mode;
    }
}

TEST_F(ScreenTest, WaitingOffersEscOnlyOnceTheConnectionHasGone) {
    for (std::int32_t mode : {Server, Client, Single}) {
        game.mode = mode;
        paint(Black);
        drawWaitText(surface);
        EXPECT_GT(count(50, 145, 162, 163, White), 0);
        EXPECT_EQ(count(50, 175, 162, 193, White) > 0, mode == Single) << mode;
    }
}

// Whole frames go through renderFrame and the headless front end's copy of them.
using FrameTest = ViewTest;

int frameCount(int left, int top, int right, int bottom, std::uint32_t colour) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            n += headlessPixel(x, y) == colour;
        }
    }
    return n;
}

TEST_F(FrameTest, EachScreenIsDrawnOnBlackAndTheFontIsPutBack) {
    const struct {
        std::int32_t screen;
        int x, y; // where the screen's own first text lies
    } cases[] = {{Title, 100, 100}, {LevelSelect, 100, 50}, {WaitingForOpponent, 50, 145},
                 {Playing, 40, 40}, {Finished, 40, 40},     {3, -1, -1}};
    for (auto c : cases) {
        game = GameState{};
        game.backBufferDC = surface;
        game.textFont = font;
        game.screen = c.screen;
        game.mode = Server;
        paint(Red);
        selectFont(surface, nullptr);
        renderFrame(nullptr);
        EXPECT_EQ(selectFont(surface, nullptr), nullptr) << "the earlier font is selected again";
        EXPECT_EQ(frameCount(0, 0, FrameWidth, FrameHeight, Red), 0) << c.screen;
        EXPECT_EQ(headlessPixel(0, 0), Black);
        EXPECT_EQ(headlessPixel(549, 379), Black);
        if (c.x >= 0) {
            EXPECT_GT(frameCount(c.x, c.y, c.x + 80, c.y + 18, White) +
                          frameCount(c.x, c.y, c.x + 80, c.y + 18, FrameGrey),
                      0)
                << c.screen;
        } else {
            EXPECT_EQ(frameCount(0, 0, FrameWidth, FrameHeight, Black), FrameWidth * FrameHeight);
        }
        // Only the level menu and the wells carry the mode label.
        bool label = c.screen == LevelSelect || c.screen == Playing || c.screen == Finished;
        EXPECT_EQ(frameCount(50, 10, 140, 28, Grey) > 0, label) << c.screen;
    }
}

TEST_F(FrameTest, AFrameWithoutABackBufferIsLeftOut) {
    game.backBufferDC = nullptr;
    game.screen = Playing;
    renderFrame(nullptr);
    EXPECT_EQ(count(0, 0, FrameWidth, FrameHeight, Paper), FrameWidth * FrameHeight);
}

TEST_F(FrameTest, TheLogIsDrawnLastOverTheRightWellInGrey) {
    game.screen = Playing;
    for (int i = 0; i < 14; ++i) {
        logEvent("message : client closed");
    }
    logEvent("接続中...");
    for (std::int32_t& height : game.opponentHeights) {
        height = 13; // keeps the outline away from the log's lines
    }
    renderFrame(nullptr);
    for (int line = 0; line < 14; ++line) {
        int y = 50 + 20 * line;
        EXPECT_GT(frameCount(290, y, 490, y + 18, Grey), 0) << line;
        EXPECT_EQ(frameCount(290, y + 17, 490, y + 20, Grey), 0) << line;
    }
    // The newest line is the Shift-JIS one, 3 full-width and 3 half-width characters wide.
    EXPECT_GT(frameCount(290, 310, 362, 328, Grey), 0);
    EXPECT_EQ(frameCount(362, 310, 494, 328, Grey), 0);
}

// Each input of the frame, changed alone, makes a frame due; what the frame never shows does not.
TEST_F(FrameTest, AFrameIsDueExactlyWhenSomethingItIsDrawnFromChanged) {
    const struct {
        const char* name;
        void (*change)();
        bool due;
    } cases[] = {
        {"the screen", [] { game.screen = Finished; }, true},
        {"the mode", [] { game.mode = Client; }, true},
        {"the cursor", [] { game.cursor += 1; }, true},
        {"the level", [] { game.level = 4; }, true},
        {"the opponent's level", [] { game.opponentLevel = 1; }, true},
        {"the chain", [] { game.chain = 4; }, true},
        {"the score", [] { game.score += 10; }, true},
        {"the opponent's score", [] { game.opponentScore = -3; }, true},
        {"the clear timer", [] { game.clearTimer = 5; }, true},
        {"the result", [] { game.result = YouWin; }, true},
        {"the overflow row's last cell", [] { game.cells[7][OverflowRow] = 3; }, true},
        {"a mark", [] { game.marks[0][0] = 1; }, true},
        {"the opponent's last height", [] { game.opponentHeights[7] = 5; }, true},
        {"the log", [] { logEvent("accept!"); }, true},
        {"the font", [] { game.textFont = nullptr; }, true},
        {"the rise countdown", [] { game.riseCountdown += 1; }, false},
        {"the visited marks", [] { game.visited[3][3] = 1; }, false},
        {"the colour generator", [] { randomState += 1; }, false},
    };
    for (auto c : cases) {
        game = GameState{};
        game.backBufferDC = surface;
        game.backBufferBitmap = bitmap;
        game.textFont = font;
        game.screen = Playing;
        game.mode = Server;
        game.chain = 1;
        renderFrame(nullptr);
        EXPECT_FALSE(frameInputsChanged()) << c.name;
        c.change();
        EXPECT_EQ(frameInputsChanged(), c.due) << c.name;
        renderFrame(nullptr);
        EXPECT_FALSE(frameInputsChanged()) << c.name;
    }
}

} // namespace
