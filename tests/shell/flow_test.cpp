// The flow of screens and modes: the transition table, the key rules and the menu guards, played
// through the window's handlers under the headless front end.
#include "shell_fixture.h"

#include "rules/match.h"
#include "shell/event_log.h"
#include "shell/flow.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Plays keys, menu commands and ticks through the headless window and checks the shared game state
// that results. The table test sets a screen and mode for each row, lets the row prepare more
// state, fires one trigger (KeyRelease through headlessKeyUp, MenuCommand through headlessCommand)
// and compares what follows. Tests for input that must be ignored fill the well with busyState and
// compare snapshots from before and after. The rest follow cursors, rotations, menu guards and the
// way out of a game. Since the tests work on one game object, each case sets the fields it depends
// on.
enum Trigger { KeyRelease, MenuCommand };

// The meaning of code depends on trigger: a virtual key for KeyRelease, a command id for
// MenuCommand. prepare runs once screen and mode are set and before the trigger; check runs after
// both have been compared. Either may be null, and a null check means that only screen and mode
// are tested.
struct TransitionRow {
    const char* name;
    Trigger trigger;
    unsigned code;
    int screen;
    int mode;
    int screenAfter;
    int modeAfter;
    void (*prepare)();
    void (*check)();
};

// The counts add up over calls, so one check after a loop covers every pass through it.
void expectNoDialog() {
    EXPECT_EQ(headlessServerDialogsShown(), 0);
    EXPECT_EQ(headlessClientDialogsShown(), 0);
}

// 3 differs from the -1 that opening a connection dialog leaves, so the checks can tell a level
// that was reset from one that was left alone.
void keepOpponentLevel() {
    game.opponentLevel = 3;
}

// F1 must leave the log and the opponent's level as they were; the 3 comes from keepOpponentLevel,
// so a row using this check needs that prepare step.
void expectNormalSelectedSilently() {
    EXPECT_EQ(game.match.cursor, 2);
    EXPECT_STREQ(game.logText, "");
    EXPECT_EQ(game.opponentLevel, 3);
    expectNoDialog();
}

// The menu command reaches the same screen and cursor as F1 but also logs a line, which ends in a
// newline.
void expectNormalSelectedAfterLog() {
    EXPECT_EQ(game.match.cursor, 2);
    EXPECT_STREQ(game.logText, "single play\n");
}

// The -1 must have replaced the 3 set by keepOpponentLevel, which shows that the level was reset
// along with the dialog being shown.
void expectServerDialog() {
    EXPECT_EQ(game.opponentLevel, -1);
    EXPECT_EQ(headlessServerDialogsShown(), 1);
    EXPECT_EQ(headlessClientDialogsShown(), 0);
}

void expectClientDialog() {
    EXPECT_EQ(game.opponentLevel, -1);
    EXPECT_EQ(headlessServerDialogsShown(), 0);
    EXPECT_EQ(headlessClientDialogsShown(), 1);
}

// For menu commands that a chosen mode blocks: the prepared 3 survives and no dialog opens.
void expectUntouchedOpponentLevel() {
    EXPECT_EQ(game.opponentLevel, 3);
    expectNoDialog();
}

// On level select the cursor is the index of a level, so Space from here must start level 3.
void cursorOnHard() {
    game.match.cursor = 3;
}

// The cursor changes its meaning here: its 3 has moved into level, and it restarts at 0 as a row
// of the well. The expected colours and countdown are read from LevelTable, so retuning a level
// does not break this check.
void expectHardStarted() {
    EXPECT_EQ(game.match.level, 3);
    EXPECT_EQ(game.match.cursor, 0);
    EXPECT_EQ(game.match.colourCount, LevelTable[3].colourCount);
    EXPECT_EQ(game.match.riseCountdown, LevelTable[3].riseInterval);
}

// Each field holds something the return to level select must replace: 7 is a row number and no
// level, 4 is an old opponent level, and the log has a line in it.
void finishedAfterNormal() {
    game.match.level = 2;
    game.match.cursor = 7;
    game.opponentLevel = 4;
    game.match.result = MatchResult::GameOver;
    logEvent("single play");
}

// The cursor must come from the level just played, 2, and not from the row 7 it was left on.
void expectNormalPreselected() {
    EXPECT_EQ(game.match.cursor, 2);
    EXPECT_EQ(game.opponentLevel, -1);
    EXPECT_STREQ(game.logText, "");
}

// Column 0 full to the top row in two alternating colours: the next rise tops out.
void wellFullInColumnZero() {
    game.match.colourCount = 4;
    game.match.riseInterval = 30;
    // Down raises the well only from row 0; on a higher row it would just move the cursor.
    game.match.cursor = 0;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            game.match.cells[c][r] = -1;
        }
    }
    // Colours run 1, 2, 1, 2 upwards from row 0, so no two neighbours in the column match.
    // TopWellRow is included, which leaves no room for one more row.
    for (int r = 0; r <= TopWellRow; ++r) {
        game.match.cells[0][r] = 1 + r % 2;
    }
}

// The top block was pushed into OverflowRow and stays there. A clearTimer of 0 matters because
// keys are dropped while it is above 0.
void expectToppedOut() {
    EXPECT_EQ(game.match.result, MatchResult::GameOver);
    EXPECT_EQ(game.match.clearTimer, 0);
    EXPECT_GT(game.match.cells[0][OverflowRow], 0);
}

// The rows come in pairs that show the guards. F1 and F2 act whatever the mode, while their menu
// commands act only in mode None. IDM_END_WAIT needs Server and IDM_DISCONNECT needs Client; both
// then switch to Single without changing the screen.
const TransitionRow transitionRows[] = {
    {"F1 on the title", KeyRelease, VK_F1, Title, None, LevelSelect, Single, keepOpponentLevel,
     expectNormalSelectedSilently},
    {"F1 acts in any mode", KeyRelease, VK_F1, Title, Server, LevelSelect, Single,
     keepOpponentLevel, expectNormalSelectedSilently},
    {"IDM_SINGLE before a mode is chosen", MenuCommand, IDM_SINGLE, Title, None, LevelSelect,
     Single, nullptr, expectNormalSelectedAfterLog},
    {"IDM_SINGLE once a mode is chosen", MenuCommand, IDM_SINGLE, Title, Single, Title, Single,
     nullptr, expectNoDialog},
    {"F2 on the title", KeyRelease, VK_F2, Title, None, Title, Server, keepOpponentLevel,
     expectServerDialog},
    {"F2 acts in any mode", KeyRelease, VK_F2, Title, Client, Title, Server, keepOpponentLevel,
     expectServerDialog},
    {"IDM_WAIT before a mode is chosen", MenuCommand, IDM_WAIT, Title, None, Title, Server,
     keepOpponentLevel, expectServerDialog},
    {"IDM_WAIT once a mode is chosen", MenuCommand, IDM_WAIT, Title, Single, Title, Single,
     keepOpponentLevel, expectUntouchedOpponentLevel},
    {"F3 on the title", KeyRelease, VK_F3, Title, None, Title, Client, keepOpponentLevel,
     expectClientDialog},
    {"IDM_CONNECT before a mode is chosen", MenuCommand, IDM_CONNECT, Title, None, Title, Client,
     keepOpponentLevel, expectClientDialog},
    {"IDM_CONNECT once a mode is chosen", MenuCommand, IDM_CONNECT, Title, Server, Title, Server,
     keepOpponentLevel, expectUntouchedOpponentLevel},
    {"IDM_END_WAIT as server keeps the screen", MenuCommand, IDM_END_WAIT, Playing, Server, Playing,
     Single, nullptr, expectNoDialog},
    {"IDM_END_WAIT as client", MenuCommand, IDM_END_WAIT, LevelSelect, Client, LevelSelect, Client,
     nullptr, nullptr},
    {"IDM_DISCONNECT as client keeps the screen", MenuCommand, IDM_DISCONNECT, LevelSelect, Client,
     LevelSelect, Single, nullptr, expectNoDialog},
    {"IDM_DISCONNECT as server", MenuCommand, IDM_DISCONNECT, LevelSelect, Server, LevelSelect,
     Server, nullptr, nullptr},
    {"Esc on level select, single", KeyRelease, VK_ESCAPE, LevelSelect, Single, Title, Single,
     nullptr, nullptr},
    {"Esc on level select, server", KeyRelease, VK_ESCAPE, LevelSelect, Server, Title, Server,
     nullptr, nullptr},
    {"Esc on level select, client", KeyRelease, VK_ESCAPE, LevelSelect, Client, Title, Client,
     nullptr, nullptr},
    {"Space on level select, single", KeyRelease, VK_SPACE, LevelSelect, Single, Playing, Single,
     cursorOnHard, expectHardStarted},
    {"Enter on finished, single", KeyRelease, VK_RETURN, Finished, Single, LevelSelect, Single,
     finishedAfterNormal, expectNormalPreselected},
    {"Down on row 0 tops out", KeyRelease, VK_DOWN, Playing, Single, Finished, Single,
     wellFullInColumnZero, expectToppedOut},
    // Mended: with the connection gone this screen had no way out at all.
    {"Esc while waiting after the connection has gone", KeyRelease, VK_ESCAPE, WaitingForOpponent,
     Single, Title, Single, nullptr, nullptr},
    {"Esc while waiting as server", KeyRelease, VK_ESCAPE, WaitingForOpponent, Server,
     WaitingForOpponent, Server, nullptr, nullptr},
    {"Esc while waiting as client", KeyRelease, VK_ESCAPE, WaitingForOpponent, Client,
     WaitingForOpponent, Client, nullptr, nullptr},
};

} // namespace

TEST_F(ShellTest, TransitionTableRows) {
    for (const TransitionRow& row : transitionRows) {
        SCOPED_TRACE(row.name);
        // Starting again for each row keeps one row's effects from the next; the dialog checks
        // expect a count of exactly 1 in several rows, which a running total would break.
        headlessStart();
        game.screen = row.screen;
        game.mode = row.mode;
        if (row.prepare) {
            row.prepare();
        }
        if (row.trigger == KeyRelease) {
            headlessKeyUp(row.code);
        } else {
            // The result is 1 even in rows where the guard blocks the command, such as IDM_WAIT in
            // mode Single: it says the command was handled, not that anything changed.
            EXPECT_EQ(headlessCommand(row.code), 1);
        }
        EXPECT_EQ(game.screen, row.screenAfter);
        EXPECT_EQ(game.mode, row.modeAfter);
        if (row.check) {
            row.check();
        }
    }
}

// A new game wipes what the last one left of the opponent and of the log; the match starts anew.
TEST_F(ShellTest, StartingAGameClearsTheOpponentsSideAndTheLog) {
    // These leftovers give startGame something to wipe; on a fresh state the checks for zero would
    // prove nothing.
    game.opponentScore = 120;
    game.opponentHeights[3] = 5;
    game.match.level = 3;
    logEvent("single play");
    startGame();
    EXPECT_EQ(game.opponentScore, 0);
    for (int c = 0; c < WellColumns; ++c) {
        EXPECT_EQ(game.opponentHeights[c], 0) << "column " << c;
    }
    EXPECT_EQ(game.logText[0], '\0');
    EXPECT_EQ(game.match.colourCount, 6);
    EXPECT_EQ(game.match.riseCountdown, 30);
}

TEST_F(ShellTest, ProgramStartsOnTheTitleWithNoMode) {
    EXPECT_EQ(game.screen, Title);
    EXPECT_EQ(game.mode, None);
}

namespace {

const unsigned everyKey[] = {VK_RETURN, VK_ESCAPE, VK_SPACE, VK_LEFT, VK_UP,
                             VK_RIGHT,  VK_DOWN,   VK_F1,    VK_F2,   VK_F3};
// The game's keys and two it never uses ('A', F10).
const unsigned keysAndOthers[] = {VK_RETURN, VK_ESCAPE, VK_SPACE, VK_LEFT, VK_UP, VK_RIGHT,
                                  VK_DOWN,   VK_F1,     VK_F2,    VK_F3,   0x41,  0x79};
// The screens that have names; numbers that name no screen are tried in
// KeysTheScreenDoesNotListDoNothing.
const int everyScreen[] = {Title, LevelSelect, Playing, WaitingForOpponent, Finished};

// A playing well with blocks in it and a clear under way, so that any key that acted would
// leave a trace in the state.
void busyState(int screen, int mode) {
    // clearTimer is not set here, so a test that needs a running clear sets it after this call.
    game.screen = screen;
    game.mode = mode;
    game.match.level = 1;
    game.match.cursor = 3;
    game.match.colourCount = 4;
    game.match.riseInterval = 30;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            // Six rows of blocks in which neighbours up and across always differ: column 0 starts
            // 1, 2, 3, 4 and column 1 starts 2, 3, 4, 1. Equal colours meet only diagonally.
            game.match.cells[c][r] = r < 6 ? 1 + (c + r) % 4 : -1;
        }
    }
}

} // namespace

TEST_F(ShellTest, PressesAndAutoRepeatDoNothingOnAnyScreen) {
    for (int screen : everyScreen) {
        for (int mode : {Single, Server}) {
            busyState(screen, mode);
            // One snapshot serves all the keys, since none of them may change anything.
            auto before = snapshot();
            for (unsigned key : everyKey) {
                SCOPED_TRACE(testing::Message() << "screen " << screen << " key " << key);
                // Three presses with no release between them stand for a key held down.
                for (int repeat = 0; repeat < 3; ++repeat) {
                    headlessKeyDown(key);
                }
                EXPECT_EQ(snapshot(), before);
            }
        }
    }
    expectNoDialog();
}

TEST_F(ShellTest, EveryReleaseDuringAClearAnimationIsDropped) {
    for (int screen : everyScreen) {
        for (int mode : {Single, Server, Client}) {
            busyState(screen, mode);
            // The timer alone must block the keys, on every screen and not just Playing. No tick
            // runs in the loop to count it down.
            game.match.clearTimer = 3;
            auto before = snapshot();
            for (unsigned key : everyKey) {
                SCOPED_TRACE(testing::Message()
                             << "screen " << screen << " mode " << mode << " key " << key);
                headlessKeyUp(key);
                EXPECT_EQ(snapshot(), before);
            }
        }
    }
    expectNoDialog();
}

TEST_F(ShellTest, KeysTheScreenDoesNotListDoNothing) {
    struct Case {
        int screen;
        // Keys the screen does act on; they are skipped here. Title lists three of the twelve
        // keys, so nine are tried on it.
        std::vector<unsigned> listed;
    };
    const Case cases[] = {
        {Title, {VK_F1, VK_F2, VK_F3}},
        {LevelSelect, {VK_ESCAPE, VK_SPACE, VK_UP, VK_DOWN}},
        {Playing, {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}},
        {WaitingForOpponent, {}},
        {Finished, {VK_RETURN}},
        {3, {}}, // values that name no screen
        {4, {}},
        {7, {}},
    };
    for (const Case& c : cases) {
        for (unsigned key : keysAndOthers) {
            if (std::find(c.listed.begin(), c.listed.end(), key) != c.listed.end()) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "screen " << c.screen << " key " << key);
            // The state is rebuilt for each key, so a key that wrongly acts fails under its own
            // trace and does not disturb the next one.
            busyState(c.screen, Server);
            auto before = snapshot();
            headlessKeyUp(key);
            EXPECT_EQ(snapshot(), before);
        }
    }
    expectNoDialog();
}

TEST_F(ShellTest, LevelCursorWrapsAround) {
    struct Case {
        int cursor;
        unsigned key;
        int after;
    };
    // Up wraps only from 0, so 9 becomes 8, which is still no level. Down goes to 0 from the last
    // level, 4, and from anything beyond it, so 9 becomes 0.
    const Case cases[] = {
        {0, VK_UP, 4},
        {4, VK_DOWN, 0},
        {2, VK_UP, 1},
        {2, VK_DOWN, 3},
        // A row number left in the cursor by a connection during a game.
        {9, VK_UP, 8},
        {9, VK_DOWN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << " key " << c.key);
        game.screen = LevelSelect;
        game.mode = Single;
        game.match.cursor = c.cursor;
        headlessKeyUp(c.key);
        EXPECT_EQ(game.match.cursor, c.after);
        EXPECT_EQ(game.screen, LevelSelect);
    }
}

TEST_F(ShellTest, RowCursorStopsAtTheTopAndRaisesTheWellAtTheBottom) {
    struct Case {
        int cursor;
        unsigned key;
        int after;
    };
    // Row 11 is the highest the cursor may reach. Down from row 0 is left out because it changes
    // the cells, which these cases require to stay the same.
    const Case cases[] = {{11, VK_UP, 11}, {5, VK_UP, 6}, {5, VK_DOWN, 4}, {1, VK_DOWN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.cursor << " key " << c.key);
        busyState(Playing, Single);
        game.match.cursor = c.cursor;
        // 104 is eight columns of thirteen rows, read as one run from the first cell; it must
        // change if the size of the well does.
        auto cellsBefore =
            std::vector<std::int32_t>(&game.match.cells[0][0], &game.match.cells[0][0] + 104);
        headlessKeyUp(c.key);
        EXPECT_EQ(game.match.cursor, c.after);
        EXPECT_EQ(std::vector<std::int32_t>(&game.match.cells[0][0], &game.match.cells[0][0] + 104),
                  cellsBefore);
    }

    // Down on row 0: the well rises one row and the cursor stays on the blocks it was on.
    busyState(Playing, Single);
    game.match.cursor = 0;
    std::int32_t bottomRow[WellColumns];
    for (int c = 0; c < WellColumns; ++c) {
        // Saved before the key, because the rise moves these blocks to row 1 and puts new ones in
        // row 0. The new colours are not predicted, only that each cell is filled.
        bottomRow[c] = game.match.cells[c][0];
    }
    headlessKeyUp(VK_DOWN);
    EXPECT_EQ(game.match.cursor, 1);
    for (int c = 0; c < WellColumns; ++c) {
        EXPECT_EQ(game.match.cells[c][1], bottomRow[c]) << "column " << c;
        EXPECT_GT(game.match.cells[c][0], 0) << "column " << c;
    }
}

TEST_F(ShellTest, RotationsMoveTheCursorRowAndLetBlocksFall) {
    busyState(Playing, Single);
    // Clearing rows 5 and 6 leaves every column filled in rows 0 to 4.
    for (int c = 0; c < WellColumns; ++c) {
        game.match.cells[c][5] = -1;
        game.match.cells[c][6] = -1;
    }
    // Row 6 holds one block over a hole in row 5: the rotation carries it and gravity drops it.
    game.match.cells[7][6] = 3;
    game.match.cursor = 6;
    headlessKeyUp(VK_RIGHT);
    // Right wraps the block from column 7 to column 0 of row 6, and the gravity step run by the
    // same key drops it to row 5. An empty cell may hold 0 or -1, hence the test for not above 0.
    EXPECT_LE(game.match.cells[0][6], 0);
    EXPECT_EQ(game.match.cells[0][5], 3);
    EXPECT_EQ(game.match.falling, 1);

    // Row 5 now holds it in column 0: Left wraps it round to column 7, where it rests on row 4,
    // so the step finds nothing falling and reports the heights (single play keeps them).
    game.match.cursor = 5;
    headlessKeyUp(VK_LEFT);
    EXPECT_EQ(game.match.cells[7][5], 3);
    EXPECT_LE(game.match.cells[0][5], 0);
    EXPECT_EQ(game.match.falling, 0);
    // Column 7 is now filled in rows 0 to 5, so its height is 6; column 0 has rows 0 to 4 and
    // height 5.
    EXPECT_EQ(game.opponentHeights[7], 6);
    EXPECT_EQ(game.opponentHeights[0], 5);
}

TEST_F(ShellTest, MenuGuardsAfterLeavingLevelSelectAsServer) {
    game.screen = LevelSelect;
    game.mode = Server;
    // Esc changes the screen but keeps the mode, so the menu still sees a server on the title.
    headlessKeyUp(VK_ESCAPE);
    EXPECT_EQ(game.screen, Title);
    EXPECT_EQ(game.mode, Server);

    EXPECT_EQ(headlessCommand(IDM_WAIT), 1);
    EXPECT_EQ(game.mode, Server);
    EXPECT_EQ(headlessServerDialogsShown(), 0);

    // Ending the wait leaves Single and not None, so IDM_WAIT would stay blocked; F2 does not look
    // at the mode and can open the dialog again.
    EXPECT_EQ(headlessCommand(IDM_END_WAIT), 1);
    EXPECT_EQ(game.mode, Single);
    EXPECT_EQ(game.screen, Title);

    headlessKeyUp(VK_F2);
    EXPECT_EQ(game.mode, Server);
    EXPECT_EQ(headlessServerDialogsShown(), 1);
}

TEST_F(ShellTest, EnterOnFinishedInSinglePlaySendsNothing) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // A real connected socket, so that anything sent would arrive at pair[1]; without one, silence
    // would prove nothing.
    game.peerSocket = static_cast<SocketHandle>(pair[0]);
    game.screen = Finished;
    game.mode = Single;
    finishedAfterNormal();

    headlessKeyUp(VK_RETURN);
    EXPECT_EQ(game.screen, LevelSelect);
    expectNormalPreselected();
    char byte;
    // MSG_DONTWAIT makes recv return -1 at once when nothing has come. pair[0] must still be open
    // here, as a closed end would give 0.
    EXPECT_EQ(recv(pair[1], &byte, 1, MSG_DONTWAIT), -1) << "a byte reached the peer";
    close(pair[0]);
    close(pair[1]);
}

// Mended: leaving a game for level selection during a clear animation (a received BackToSelect)
// left clearTimer above 0 with no tick to end it, so every key was dropped from then on.
TEST_F(ShellTest, LeavingAGameDuringAClearAnimationKeepsTheKeysUsable) {
    busyState(Playing, Single);
    game.match.level = 1;
    game.match.clearTimer = 4;
    // One anchor and one member of a group, as a clear in progress leaves them.
    game.match.marks[0][0] = 40;
    game.match.marks[1][0] = 1;

    returnToLevelSelect();
    EXPECT_EQ(game.screen, LevelSelect);
    EXPECT_EQ(game.match.clearTimer, 0);
    headlessTick(10); // ticks off Playing change nothing, so the keys must work without them

    // The return put the cursor on the level played, 1, so Down gives 2 and Space starts level 2.
    // Up then moves from row 0 to row 1, which shows that keys work in the new game too.
    headlessKeyUp(VK_DOWN);
    EXPECT_EQ(game.match.cursor, 2);
    headlessKeyUp(VK_SPACE);
    EXPECT_EQ(game.screen, Playing);
    EXPECT_EQ(game.match.level, 2);
    headlessKeyUp(VK_UP);
    EXPECT_EQ(game.match.cursor, 1);
}
