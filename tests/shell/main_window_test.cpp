// The window's handlers: start-up and shut-down, the routing of messages and menu commands, the
// timer's tick-then-frame order and the repaints that show a key's effect at once.
#include "shell_fixture.h"

#include "platform/canvas.h"
#include "rules/match.h"
#include "shell/flow.h"
#include "shell/main_window.h"
#include "view/view.h"

namespace {

int send(unsigned message, std::uintptr_t wParam) {
    return dispatchWindowMessage(headlessWindow(), message, wParam, 0, nullptr);
}

} // namespace

TEST_F(ShellTest, StartUpMakesTheBackBufferAndTheTimerAndSeedsTheColours) {
    headlessStart(4321);
    EXPECT_EQ(game.screen, Title);
    EXPECT_EQ(game.mode, None);
    EXPECT_EQ(game.mainWindow, headlessWindow());
    ASSERT_NE(game.backBufferDC, nullptr);
    EXPECT_NE(game.textFont, nullptr);
    EXPECT_NE(game.backBufferBitmap, nullptr);
    EXPECT_NE(canvasPixels(game.backBufferDC), nullptr);
    EXPECT_EQ(canvasWidth(game.backBufferDC), FrameWidth);
    EXPECT_EQ(canvasHeight(game.backBufferDC), FrameHeight);
    EXPECT_EQ(game.timerId, 1u);
    EXPECT_EQ(headlessRunningTimer(), 1u);

    std::uint32_t seeded = game.match.randomState;
    seedRandom(game.match, 4321);
    EXPECT_EQ(game.match.randomState, seeded) << "the tick count at start seeds the colours";
    headlessStart(4322);
    EXPECT_NE(game.match.randomState, seeded);
}

TEST_F(ShellTest, ShutDownReleasesTheResourcesStopsTheTimerAndQuitsWithZero) {
    headlessClose();
    EXPECT_FALSE(headlessWindowOpen());
    EXPECT_TRUE(headlessQuit());
    EXPECT_EQ(headlessQuitCode(), 0);
    EXPECT_EQ(game.timerId, 0u);
    EXPECT_EQ(headlessRunningTimer(), 0u);
    EXPECT_EQ(game.textFont, nullptr);
    EXPECT_EQ(game.backBufferDC, nullptr);
}

TEST_F(ShellTest, MenuCommandsAreRoutedByTheirWholeId) {
    struct Case {
        const char* name;
        std::uintptr_t id;
        int answer;
        int aboutBoxes;
        bool quits;
        int screenAfter;
    };
    std::vector<Case> cases = {
        {"below the menu's ids", 40000, 0, 0, false, Title},
        {"above the menu's ids", 40008, 0, 0, false, Title},
        {"id 0", 0, 0, 0, false, Title},
        {"IDM_SINGLE", IDM_SINGLE, 1, 0, false, LevelSelect},
        {"IDM_ABOUT", IDM_ABOUT, 1, 1, false, Title},
        {"IDM_EXIT", IDM_EXIT, 1, 0, true, Title},
    };
    if (sizeof(std::uintptr_t) > 4) {
        // A command id is the whole parameter: IDM_EXIT with bits set above 32 is no command.
        cases.push_back(
            {"IDM_EXIT with high bits", (std::uintptr_t{1} << 40) | IDM_EXIT, 0, 0, false, Title});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headlessStart();
        auto before = snapshot();
        EXPECT_EQ(send(WM_COMMAND, c.id), c.answer);
        EXPECT_EQ(headlessAboutBoxesShown(), c.aboutBoxes);
        EXPECT_EQ(headlessQuit(), c.quits);
        if (c.quits) {
            EXPECT_EQ(headlessQuitCode(), 0);
            EXPECT_FALSE(headlessWindowOpen());
        } else {
            EXPECT_EQ(game.screen, c.screenAfter);
        }
        if (c.answer == 0 || c.aboutBoxes > 0) {
            EXPECT_EQ(snapshot(), before);
        }
        if (c.aboutBoxes > 0) {
            EXPECT_EQ(headlessAboutBoxOwner(), game.mainWindow);
        }
    }
}

TEST_F(ShellTest, WindowMessagesAnswerAsTheWindowProcedureDoes) {
    struct Case {
        const char* name;
        unsigned message;
        std::uintptr_t wParam;
        int answer;
    };
    const Case cases[] = {
        {"paint", WM_PAINT, 0, 1},
        {"key down", WM_KEYDOWN, VK_F1, 1},
        {"key up of a key the title ignores", WM_KEYUP, VK_SPACE, 1},
        {"timer, then default handling", WM_TIMER, 1, 0},
        {"system key release", 0x0105, VK_F1, 0},
        {"close, left to default handling", 0x0010, 0, 0},
        {"a message of no one", WM_USER + 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headlessStart();
        auto before = snapshot();
        EXPECT_EQ(send(c.message, c.wParam), c.answer);
        EXPECT_EQ(snapshot(), before) << "nothing of these acts on the title screen";
        EXPECT_TRUE(headlessWindowOpen());
    }
}

TEST_F(ShellTest, EveryTimerMessageIsOneTickWhateverItsId) {
    playSingleGame();
    game.match.riseCountdown = 5;
    for (std::uintptr_t id : {1u, 7u, 0u}) {
        send(WM_TIMER, id);
    }
    EXPECT_EQ(game.match.riseCountdown, 2);
}

// A block falls one row in the tick; the frame of that tick shows it on the lower row.
TEST_F(ShellTest, ATimerFrameShowsTheStateAfterItsTick) {
    playSingleGame();
    game.match.cells[0][5] = 1;
    game.match.falling = 1;
    auto pixelOfRow = [](int row) { return headlessPixel(60, 280 - 20 * row); };

    headlessKeyUp(VK_UP); // moves the cursor only; its repaint shows the block still on row 5
    ASSERT_EQ(pixelOfRow(5), colourOf(1));
    headlessTick();
    EXPECT_EQ(game.match.cells[0][4], 1);
    EXPECT_EQ(pixelOfRow(4), colourOf(1));
    EXPECT_NE(pixelOfRow(5), colourOf(1));
}

TEST_F(ShellTest, KeyReleasesAndSocketNotificationsAskForARepaint) {
    headlessTakeRepaintRequests();
    headlessKeyDown(VK_F1);
    EXPECT_EQ(headlessTakeRepaintRequests(), 0) << "a press changes nothing";
    headlessTick();
    EXPECT_EQ(headlessTakeRepaintRequests(), 0) << "a tick draws its own frame";
    headlessKeyUp(VK_F1);
    EXPECT_EQ(game.screen, LevelSelect);
    EXPECT_EQ(headlessTakeRepaintRequests(), 1);
    headlessKeyUp(0x79); // F10, which the game does not use
    EXPECT_EQ(headlessTakeRepaintRequests(), 1) << "every release, acting or not";

    // A notification with no event in it changes nothing in the game but is still handled.
    for (unsigned message : {ServerSocketEvent, ClientSocketEvent}) {
        auto before = snapshot();
        send(message, 12345);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(headlessTakeRepaintRequests(), 1);
    }
}

TEST_F(ShellTest, APaintDrawsTheFrameAndChangesNothing) {
    playSingleGame();
    game.match.cells[2][0] = 3;
    game.match.falling = 1;
    auto before = snapshot();
    send(WM_PAINT, 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(headlessPixel(50 + 24 * 2 + 10, 280), colourOf(3));
}
