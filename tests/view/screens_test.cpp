// The text screens, the right-aligned numbers, the mode label and the composed frame.
#include "view_fixture.h"

#include "platform/main_window.h"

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
        session().match.cursor = cursor;
        paint(Black);
        drawLevelMenu(session(), surface);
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
        PlayMode mode;
        const char* label;
    } cases[] = {{PlayMode::None, nullptr},
                 {PlayMode::Single, "single mode"},
                 {PlayMode::Server, "server mode"},
                 {PlayMode::Client, "client mode"},
                 {static_cast<PlayMode>(9), nullptr}};
    for (auto c : cases) {
        session().mode = c.mode;
        paint(Black);
        setTextColour(surface, White);
        drawModeLabel(session(), surface);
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
    for (PlayMode mode : {PlayMode::Server, PlayMode::Client, PlayMode::Single}) {
        session().mode = mode;
        paint(Black);
        drawWaitText(session(), surface);
        EXPECT_GT(count(50, 145, 162, 163, White), 0);
        EXPECT_EQ(count(50, 175, 162, 193, White) > 0, mode == PlayMode::Single) << mode;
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
        Screen screen;
        int x, y; // where the screen's own first text lies
    } cases[] = {{Screen::Title, 100, 100},
                 {Screen::LevelSelect, 100, 50},
                 {Screen::WaitingForOpponent, 50, 145},
                 {Screen::Playing, 40, 40},
                 {Screen::Finished, 40, 40},
                 {static_cast<Screen>(3), -1, -1}};
    for (auto c : cases) {
        session() = Session{};
        session().backBufferDC = surface;
        session().textFont = font;
        session().screen = c.screen;
        session().mode = PlayMode::Server;
        paint(Red);
        selectFont(surface, nullptr);
        onPaint(session(), nullptr);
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
        bool label = c.screen == Screen::LevelSelect || c.screen == Screen::Playing ||
                     c.screen == Screen::Finished;
        EXPECT_EQ(frameCount(50, 10, 140, 28, Grey) > 0, label) << c.screen;
    }
}

TEST_F(FrameTest, AFrameWithoutABackBufferIsLeftOut) {
    session().backBufferDC = nullptr;
    session().screen = Screen::Playing;
    onPaint(session(), nullptr);
    EXPECT_EQ(count(0, 0, FrameWidth, FrameHeight, Paper), FrameWidth * FrameHeight);
}

TEST_F(FrameTest, TheLogIsDrawnLastOverTheRightWellInGrey) {
    session().screen = Screen::Playing;
    for (int i = 0; i < 14; ++i) {
        logEvent(session(), "message : client closed");
    }
    logEvent(session(), "接続中...");
    for (std::int32_t& height : session().opponentHeights) {
        height = 13; // keeps the outline away from the log's lines
    }
    onPaint(session(), nullptr);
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
        {"the screen", [] { session().screen = Screen::Finished; }, true},
        {"the mode", [] { session().mode = PlayMode::Client; }, true},
        {"the cursor", [] { session().match.cursor += 1; }, true},
        {"the level", [] { session().match.level = 4; }, true},
        {"the opponent's level", [] { session().opponentLevel = 1; }, true},
        {"the chain", [] { session().match.chain = 4; }, true},
        {"the score", [] { session().match.score += 10; }, true},
        {"the opponent's score", [] { session().opponentScore = -3; }, true},
        {"the clear timer", [] { session().match.clearTimer = 5; }, true},
        {"the result", [] { session().match.result = MatchResult::YouWin; }, true},
        {"the overflow row's last cell", [] { session().match.cells[7][OverflowRow] = 3; }, true},
        {"a mark", [] { session().match.marks[0][0] = 1; }, true},
        {"the opponent's last height", [] { session().opponentHeights[7] = 5; }, true},
        {"the log", [] { logEvent(session(), "accept!"); }, true},
        {"the font", [] { session().textFont = nullptr; }, true},
        {"the rise countdown", [] { session().match.riseCountdown += 1; }, false},
        {"the visited marks", [] { session().match.visited[3][3] = 1; }, false},
        {"the colour generator", [] { session().match.randomState += 1; }, false},
    };
    for (auto c : cases) {
        session() = Session{};
        session().backBufferDC = surface;
        session().backBufferBitmap = bitmap;
        session().textFont = font;
        session().screen = Screen::Playing;
        session().mode = PlayMode::Server;
        session().match.chain = 1;
        onPaint(session(), nullptr);
        EXPECT_FALSE(frameInputsChanged(session())) << c.name;
        c.change();
        EXPECT_EQ(frameInputsChanged(session()), c.due) << c.name;
        onPaint(session(), nullptr);
        EXPECT_FALSE(frameInputsChanged(session())) << c.name;
    }
}

} // namespace
