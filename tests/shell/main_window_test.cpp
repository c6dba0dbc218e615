// The window's handlers: start-up and shut-down, the routing of messages and menu commands, the
// timer's tick-then-frame order and the repaints that show a key's effect at once.
#include "shell_fixture.h"

#include "platform/main_window.h"
#include "rules/match.h"
#include "shell/flow.h"
#include "view/canvas.h"
#include "view/view.h"

// Drives the program through its headless entry points, or calls a handler directly, then reads
// the outcome from the one shared session, the headless counters and the drawn pixels. Each test
// begins on the title screen, because the fixture has already started the program; calling
// headlessStart again restarts it. Where a step must change nothing, a snapshot taken before it is
// compared with one taken after.
TEST_F(ShellTest, StartUpMakesTheBackBufferAndTheTimerAndSeedsTheColours) {
    headlessStart(4321);
    EXPECT_EQ(session().screen, Screen::Title);
    EXPECT_EQ(session().mode, PlayMode::None);
    EXPECT_EQ(session().mainWindow, headlessWindow());
    // Stops the test on null, because the canvas checks below read through this handle.
    ASSERT_NE(session().backBufferDC, nullptr);
    EXPECT_NE(session().textFont, nullptr);
    EXPECT_NE(session().backBufferBitmap, nullptr);
    EXPECT_NE(canvasPixels(session().backBufferDC), nullptr);
    EXPECT_EQ(canvasWidth(session().backBufferDC), FrameWidth);
    EXPECT_EQ(canvasHeight(session().backBufferDC), FrameHeight);
    EXPECT_EQ(session().timerId, 1u);
    EXPECT_EQ(headlessRunningTimer(), 1u);

    // Kept before the reseed overwrites it: start-up and seedRandom with the same 4321 must reach
    // the same state, and a start at 4322 a different one.
    std::uint32_t seeded = session().match.randomState;
    seedRandom(session().match, 4321);
    EXPECT_EQ(session().match.randomState, seeded) << "the tick count at start seeds the colours";
    headlessStart(4322);
    EXPECT_NE(session().match.randomState, seeded);
}

TEST_F(ShellTest, ShutDownReleasesTheResourcesStopsTheTimerAndQuitsWithZero) {
    headlessClose();
    EXPECT_FALSE(headlessWindowOpen());
    EXPECT_TRUE(headlessQuit());
    EXPECT_EQ(headlessQuitCode(), 0);
    // The session's record and the front end's running timer are checked apart, so clearing the id
    // without stopping the timer would show.
    EXPECT_EQ(session().timerId, 0u);
    EXPECT_EQ(headlessRunningTimer(), 0u);
    EXPECT_EQ(session().textFont, nullptr);
    EXPECT_EQ(session().backBufferDC, nullptr);
}

TEST_F(ShellTest, TheWindowsOwnCommandsAndOneOfTheFlow) {
    struct Case {
        const char* name;
        Command command;
        int aboutBoxes;
        bool quits;
        Screen screenAfter;
    };
    const Case cases[] = {
        {"single play", Command::Single, 0, false, Screen::LevelSelect},
        {"about", Command::About, 1, false, Screen::Title},
        {"exit", Command::Exit, 0, true, Screen::Title},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh start: the first leaves the title, and the second leaves one
        // about box counted where the third expects 0.
        headlessStart();
        auto before = snapshot();
        headlessCommand(c.command);
        EXPECT_EQ(headlessAboutBoxesShown(), c.aboutBoxes);
        EXPECT_EQ(headlessQuit(), c.quits);
        if (c.quits) {
            EXPECT_EQ(headlessQuitCode(), 0);
            EXPECT_FALSE(headlessWindowOpen());
        } else {
            EXPECT_EQ(session().screen, c.screenAfter);
        }
        if (c.aboutBoxes > 0) {
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(headlessAboutBoxOwner(), session().mainWindow);
        }
    }
}

TEST_F(ShellTest, APaintAPressAndAnIgnoredReleaseLeaveTheTitleAlone) {
    auto before = snapshot();
    onPaint(session(), nullptr);
    headlessKeyDown(Key::F1);
    headlessKeyUp(Key::Space);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(headlessWindowOpen());
}

TEST_F(ShellTest, EveryTimerNotificationIsOneTick) {
    playSingleGame();
    // Three ticks take 5 to 2, so the countdown never reaches zero within the loop.
    session().match.riseCountdown = 5;
    for (int i = 0; i < 3; ++i) {
        onTimer(session(), nullptr);
    }
    EXPECT_EQ(session().match.riseCountdown, 2);
}

// A block falls one row in the tick; the frame of that tick shows it on the lower row.
TEST_F(ShellTest, ATimerFrameShowsTheStateAfterItsTick) {
    playSingleGame();
    session().match.cells[0][5] = 1;
    session().match.falling = 1;
    // x 60 is ten pixels into column 0, which begins at 50. Rows count upwards, so row 5 is read
    // at y 180 and row 4 at y 200.
    auto pixelOfRow = [](int row) { return headlessPixel(60, 280 - 20 * row); };

    headlessKeyUp(Key::Up); // moves the cursor only; its repaint shows the block still on row 5
    // Without this, the last check could pass on a frame that never showed the block on row 5.
    ASSERT_EQ(pixelOfRow(5), colourOf(1));
    headlessTick();
    EXPECT_EQ(session().match.cells[0][4], 1);
    EXPECT_EQ(pixelOfRow(4), colourOf(1));
    EXPECT_NE(pixelOfRow(5), colourOf(1));
}

TEST_F(ShellTest, KeyReleasesAndSocketNotificationsAskForARepaint) {
    // Taking the count also clears it, so this drops any requests left from start-up and each
    // later count covers only the steps since the one before.
    headlessTakeRepaintRequests();
    headlessKeyDown(Key::F1);
    EXPECT_EQ(headlessTakeRepaintRequests(), 0) << "a press changes nothing";
    headlessTick();
    EXPECT_EQ(headlessTakeRepaintRequests(), 0) << "a tick draws its own frame";
    headlessKeyUp(Key::F1);
    EXPECT_EQ(session().screen, Screen::LevelSelect);
    EXPECT_EQ(headlessTakeRepaintRequests(), 1);
    headlessKeyUp(Key::Left); // which the level menu does not use
    EXPECT_EQ(headlessTakeRepaintRequests(), 1) << "every release, acting or not";

    // A notification with no event in it changes nothing in the game but is still handled.
    for (SocketSide side : {SocketSide::Server, SocketSide::Client}) {
        auto before = snapshot();
        onSocketEvent(session(), headlessWindow(),
                      SocketEvent{side, 12345, SocketEventKind::Other, 0});
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(headlessTakeRepaintRequests(), 1);
    }
}

TEST_F(ShellTest, APaintDrawsTheFrameAndChangesNothing) {
    playSingleGame();
    session().match.cells[2][0] = 3;
    session().match.falling = 1;
    auto before = snapshot();
    onPaint(session(), nullptr);
    EXPECT_EQ(snapshot(), before);
    // Ten pixels into column 2: 50 + 48 + 10 gives x 108, and y 280 lies in row 0.
    EXPECT_EQ(headlessPixel(50 + 24 * 2 + 10, 280), colourOf(3));
}
