// The Session as its front end drives it: start-up and shut-down, the routing of menu commands
// and socket events, the timer's tick-then-frame order and the repaints that show a key's effect
// at once.
#include "game_fixture.h"

#include "rules/match.h"

namespace {

// The colours of the frame's blocks, as the view draws them.
std::uint32_t colourOf(int colour) {
    const std::uint32_t colours[] = {0xFFFFFF, 0x0000FF, 0xFF0000, 0x00FF00,
                                     0xFF00FF, 0x00FFFF, 0xFFFF00};
    return colours[colour];
}

} // namespace

TEST_F(SessionTest, StartUpSeedsTheColoursAndLeavesTheTitleWithoutATimer) {
    headlessStart(4321);
    EXPECT_EQ(state().screen, Screen::Title);
    EXPECT_EQ(state().mode, PlayMode::None);
    EXPECT_EQ(headlessTimerPeriod(), 0u) << "nothing on the title changes with time";

    std::uint32_t seeded = state().match.randomState;
    seedRandom(state().match, 4321);
    EXPECT_EQ(state().match.randomState, seeded) << "the tick count at start seeds the colours";
    headlessStart(4322);
    EXPECT_NE(state().match.randomState, seeded);
}

TEST_F(SessionTest, ShutDownStopsTheTimerAndQuitsWithZero) {
    headlessClose();
    EXPECT_FALSE(headlessWindowOpen());
    EXPECT_TRUE(headlessQuit());
    EXPECT_EQ(headlessQuitCode(), 0);
    EXPECT_EQ(headlessTimerPeriod(), 0u);
}

TEST_F(SessionTest, TheWindowsOwnCommandsAndOneOfTheFlow) {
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
        headlessStart();
        auto before = snapshot();
        headlessCommand(c.command);
        EXPECT_EQ(headlessAboutBoxesShown(), c.aboutBoxes);
        EXPECT_EQ(headlessQuit(), c.quits);
        if (c.quits) {
            EXPECT_EQ(headlessQuitCode(), 0);
            EXPECT_FALSE(headlessWindowOpen());
        } else {
            EXPECT_EQ(state().screen, c.screenAfter);
        }
        if (c.aboutBoxes > 0) {
            EXPECT_EQ(snapshot(), before);
        }
    }
}

TEST_F(SessionTest, APaintAPressAndAnIgnoredReleaseLeaveTheTitleAlone) {
    auto before = snapshot();
    headlessPaint();
    headlessKeyDown(Key::F1);
    headlessKeyUp(Key::Space);
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(headlessWindowOpen());
}

// The timer starts with the game and stops with the tick that tops the well out; a tick that
// comes after it stopped (one the system had queued already) changes nothing.
TEST_F(SessionTest, TheTimerRunsFromTheGamesStartToTheTickThatEndsIt) {
    headlessKeyUp(Key::F1);
    EXPECT_EQ(headlessTimerPeriod(), 0u);
    headlessKeyUp(Key::Space);
    ASSERT_EQ(state().screen, Screen::Playing);
    EXPECT_EQ(headlessTimerPeriod(), 50u);
    for (int r = 0; r <= TopWellRow; ++r) {
        state().match.cells[0][r] = 1 + r % 2;
    }
    state().match.riseCountdown = 3;
    headlessTick(2);
    EXPECT_EQ(state().screen, Screen::Playing);
    EXPECT_EQ(headlessTimerPeriod(), 50u);
    headlessTick();
    ASSERT_EQ(state().screen, Screen::Finished);
    EXPECT_EQ(headlessTimerPeriod(), 0u);
    const int frames = headlessFramesPresented();
    auto before = snapshot();
    headlessTick();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(headlessFramesPresented(), frames);
    EXPECT_EQ(headlessTimerPeriod(), 0u);
}

TEST_F(SessionTest, EveryTimerNotificationIsOneTick) {
    playSingleGame();
    state().match.riseCountdown = 5;
    for (int i = 0; i < 3; ++i) {
        session().onTick();
    }
    EXPECT_EQ(state().match.riseCountdown, 2);
}

// A block falls one row in the tick; the frame of that tick shows it on the lower row.
TEST_F(SessionTest, ATimerFrameShowsTheStateAfterItsTick) {
    playSingleGame();
    state().match.cells[0][5] = 1;
    state().match.falling = 1;
    auto pixelOfRow = [](int row) { return headlessPixel(60, 280 - 20 * row); };

    headlessKeyUp(Key::Up); // moves the cursor only; its repaint shows the block still on row 5
    ASSERT_EQ(pixelOfRow(5), colourOf(1));
    headlessTick();
    EXPECT_EQ(state().match.cells[0][4], 1);
    EXPECT_EQ(pixelOfRow(4), colourOf(1));
    EXPECT_NE(pixelOfRow(5), colourOf(1));
}

TEST_F(SessionTest, KeyReleasesAndSocketNotificationsAskForARepaint) {
    headlessTakeRepaintRequests();
    headlessKeyDown(Key::F1);
    EXPECT_EQ(headlessTakeRepaintRequests(), 0) << "a press changes nothing";
    headlessTick();
    EXPECT_EQ(headlessTakeRepaintRequests(), 0) << "a tick draws its own frame";
    headlessKeyUp(Key::F1);
    EXPECT_EQ(state().screen, Screen::LevelSelect);
    EXPECT_EQ(headlessTakeRepaintRequests(), 1);
    headlessKeyUp(Key::Left); // which the level menu does not use
    EXPECT_EQ(headlessTakeRepaintRequests(), 1) << "every release, acting or not";

    // A notification with no event in it changes nothing in the game but is still handled.
    for (SocketSide side : {SocketSide::Server, SocketSide::Client}) {
        auto before = snapshot();
        session().onSocketEvent(SocketEvent{side, 12345, SocketEventKind::Other, 0});
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(headlessTakeRepaintRequests(), 1);
    }
}

TEST_F(SessionTest, APaintDrawsTheFrameAndChangesNothing) {
    playSingleGame();
    state().match.cells[2][0] = 3;
    state().match.falling = 1;
    auto before = snapshot();
    headlessPaint();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(headlessPixel(50 + 24 * 2 + 10, 280), colourOf(3));
}

// A frame is drawn from what the player sees: the pace's countdown, the flood fill's scratch grid
// and the colour generator change no frame input, so a tick that changes only them shows nothing.
TEST_F(SessionTest, WhatNoFrameShowsIsNoFrameInput) {
    playSingleGame();
    const FrameInputs before = session().frameInputs();
    const struct {
        const char* name;
        void (*change)(Match&);
    } cases[] = {
        {"rise countdown", [](Match& m) { m.riseCountdown += 7; }},
        {"flood fill's grid", [](Match& m) { m.visited[3][4] = 1; }},
        {"colour generator", [](Match& m) { m.randomState ^= 0x5A5A; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(state().match);
        EXPECT_TRUE(session().frameInputs() == before);
    }
    state().match.score += 1;
    EXPECT_FALSE(session().frameInputs() == before) << "the score is shown";
}
