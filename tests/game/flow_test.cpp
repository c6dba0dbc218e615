// The flow of screens and modes: the transition table, the key rules and the menu guards, played
// through the window's handlers under the headless front end.
#include "game_fixture.h"

#include "net/loopback_peer.h"
#include "rules/match.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Tells TransitionTableRows which half of a row's Input to use: KeyRelease sends the key through
// headlessKeyUp, MenuCommand sends the command through headlessCommand.
enum Trigger { KeyRelease, MenuCommand };

// A key for a KeyRelease row, a command for a MenuCommand row.
struct Input {
    // Both constructors convert implicitly, so a table row can name a Key or a Command directly.
    // The half not given keeps its default below, so a row whose trigger does not match its code
    // still compiles, but sends Enter or Single instead of what it names.
    Input(Key key) : key(key) {}
    Input(Command command) : command(command) {}
    Key key = Key::Enter;
    Command command = Command::Single;
};

// Rows are filled by position, so the order of the fields matters. The first screen and mode are
// set before the event, the second pair is expected after it. prepare runs once screen and mode
// are set, check runs after the common expectations, and either may be null.
struct TransitionRow {
    const char* name;
    Trigger trigger;
    Input code;
    Screen screen;
    PlayMode mode;
    Screen screenAfter;
    PlayMode modeAfter;
    void (*prepare)();
    void (*check)();
};

// Several rows in a row expect exactly one dialog, so in the table these counts hold for one row
// only, starting again with its headlessStart().
void expectNoDialog() {
    EXPECT_EQ(headlessServerDialogsShown(), 0);
    EXPECT_EQ(headlessClientDialogsShown(), 0);
}

// 3 serves as a marker: the server and client dialog paths put -1 here, so a check can tell a
// level that was reset from one left alone.
void keepOpponentLevel() {
    state().opponentLevel = 3;
}

// F1 and the Single command both preselect level 2, but only the command writes a log line. The
// empty log here and the "single play" line in expectNormalSelectedAfterLog keep the two paths
// apart.
void expectNormalSelectedSilently() {
    EXPECT_EQ(state().match.cursor, 2);
    EXPECT_STREQ(state().logText, "");
    EXPECT_EQ(state().opponentLevel, 3);
    expectNoDialog();
}

void expectNormalSelectedAfterLog() {
    EXPECT_EQ(state().match.cursor, 2);
    EXPECT_STREQ(state().logText, "single play\n");
}

// The level goes from the marker 3 to -1, and exactly one dialog opens, of the server kind.
// expectClientDialog is the mirror image for F3 and Connect.
void expectServerDialog() {
    EXPECT_EQ(state().opponentLevel, -1);
    EXPECT_EQ(headlessServerDialogsShown(), 1);
    EXPECT_EQ(headlessClientDialogsShown(), 0);
}

void expectClientDialog() {
    EXPECT_EQ(state().opponentLevel, -1);
    EXPECT_EQ(headlessServerDialogsShown(), 0);
    EXPECT_EQ(headlessClientDialogsShown(), 1);
}

// For menu commands that must be ignored because a mode is already chosen: the marker 3 survives
// and no dialog opens.
void expectUntouchedOpponentLevel() {
    EXPECT_EQ(state().opponentLevel, 3);
    expectNoDialog();
}

void cursorOnHard() {
    state().match.cursor = 3;
}

// One field serves two purposes: on level select the cursor is a level number, in a game it is a
// row. Starting therefore copies 3 into level and puts the cursor back to row 0.
void expectHardStarted() {
    EXPECT_EQ(state().match.level, 3);
    EXPECT_EQ(state().match.cursor, 0);
    EXPECT_EQ(state().match.colourCount, LevelTable[3].colourCount);
    EXPECT_EQ(state().match.riseCountdown, LevelTable[3].riseInterval);
}

// Each value differs from what expectNormalPreselected wants, so nothing passes by luck. The
// cursor holds row 7, as after a game, and must come back as 2, the level just played; the
// opponent level and the log must be wiped.
void finishedAfterNormal() {
    state().match.level = 2;
    state().match.cursor = 7;
    state().opponentLevel = 4;
    state().match.result = MatchResult::GameOver;
    SessionProbe::logEvent(session(), "single play");
}

void expectNormalPreselected() {
    EXPECT_EQ(state().match.cursor, 2);
    EXPECT_EQ(state().opponentLevel, -1);
    EXPECT_STREQ(state().logText, "");
}

// Column 0 full to the top row in two alternating colours: the next rise tops out.
void wellFullInColumnZero() {
    state().match.colourCount = 4;
    state().match.riseInterval = 30;
    state().match.cursor = 0;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            state().match.cells[c][r] = -1;
        }
    }
    // The loop includes TopWellRow, so one rise pushes the top block into the overflow row.
    // Colours 1 and 2 alternate upwards, so the column holds no two equal neighbours. The cursor
    // on row 0 makes Down raise the well instead of moving.
    for (int r = 0; r <= TopWellRow; ++r) {
        state().match.cells[0][r] = 1 + r % 2;
    }
}

// The game must end at once, with no clear animation left running, because a clearTimer above 0
// drops key releases and Enter could then not leave the finished screen.
void expectToppedOut() {
    EXPECT_EQ(state().match.result, MatchResult::GameOver);
    EXPECT_EQ(state().match.clearTimer, 0);
    EXPECT_GT(state().match.cells[0][OverflowRow], 0);
}

// Every row begins with its own headlessStart(), so rows can be added or moved freely. On the
// title F1 to F3 act whatever the mode, while the Single, Wait and Connect commands act only from
// PlayMode::None. EndWait works only for a server and Disconnect only for a client, and both leave
// the mode at Single without changing the screen.
const TransitionRow transitionRows[] = {
    {"F1 on the title", KeyRelease, Key::F1, Screen::Title, PlayMode::None, Screen::LevelSelect,
     PlayMode::Single, keepOpponentLevel, expectNormalSelectedSilently},
    {"F1 acts in any mode", KeyRelease, Key::F1, Screen::Title, PlayMode::Server,
     Screen::LevelSelect, PlayMode::Single, keepOpponentLevel, expectNormalSelectedSilently},
    {"Single command before a mode is chosen", MenuCommand, Command::Single, Screen::Title,
     PlayMode::None, Screen::LevelSelect, PlayMode::Single, nullptr, expectNormalSelectedAfterLog},
    {"Single command once a mode is chosen", MenuCommand, Command::Single, Screen::Title,
     PlayMode::Single, Screen::Title, PlayMode::Single, nullptr, expectNoDialog},
    {"F2 on the title", KeyRelease, Key::F2, Screen::Title, PlayMode::None, Screen::Title,
     PlayMode::Server, keepOpponentLevel, expectServerDialog},
    {"F2 acts in any mode", KeyRelease, Key::F2, Screen::Title, PlayMode::Client, Screen::Title,
     PlayMode::Server, keepOpponentLevel, expectServerDialog},
    {"Wait command before a mode is chosen", MenuCommand, Command::Wait, Screen::Title,
     PlayMode::None, Screen::Title, PlayMode::Server, keepOpponentLevel, expectServerDialog},
    {"Wait command once a mode is chosen", MenuCommand, Command::Wait, Screen::Title,
     PlayMode::Single, Screen::Title, PlayMode::Single, keepOpponentLevel,
     expectUntouchedOpponentLevel},
    {"F3 on the title", KeyRelease, Key::F3, Screen::Title, PlayMode::None, Screen::Title,
     PlayMode::Client, keepOpponentLevel, expectClientDialog},
    {"Connect command before a mode is chosen", MenuCommand, Command::Connect, Screen::Title,
     PlayMode::None, Screen::Title, PlayMode::Client, keepOpponentLevel, expectClientDialog},
    {"Connect command once a mode is chosen", MenuCommand, Command::Connect, Screen::Title,
     PlayMode::Server, Screen::Title, PlayMode::Server, keepOpponentLevel,
     expectUntouchedOpponentLevel},
    {"EndWait command as server keeps the screen", MenuCommand, Command::EndWait, Screen::Playing,
     PlayMode::Server, Screen::Playing, PlayMode::Single, nullptr, expectNoDialog},
    {"EndWait command as client", MenuCommand, Command::EndWait, Screen::LevelSelect,
     PlayMode::Client, Screen::LevelSelect, PlayMode::Client, nullptr, nullptr},
    {"Disconnect command as client keeps the screen", MenuCommand, Command::Disconnect,
     Screen::LevelSelect, PlayMode::Client, Screen::LevelSelect, PlayMode::Single, nullptr,
     expectNoDialog},
    {"Disconnect command as server", MenuCommand, Command::Disconnect, Screen::LevelSelect,
     PlayMode::Server, Screen::LevelSelect, PlayMode::Server, nullptr, nullptr},
    {"Esc on level select, single", KeyRelease, Key::Escape, Screen::LevelSelect, PlayMode::Single,
     Screen::Title, PlayMode::Single, nullptr, nullptr},
    {"Esc on level select, server", KeyRelease, Key::Escape, Screen::LevelSelect, PlayMode::Server,
     Screen::Title, PlayMode::Server, nullptr, nullptr},
    {"Esc on level select, client", KeyRelease, Key::Escape, Screen::LevelSelect, PlayMode::Client,
     Screen::Title, PlayMode::Client, nullptr, nullptr},
    {"Space on level select, single", KeyRelease, Key::Space, Screen::LevelSelect, PlayMode::Single,
     Screen::Playing, PlayMode::Single, cursorOnHard, expectHardStarted},
    {"Enter on finished, single", KeyRelease, Key::Enter, Screen::Finished, PlayMode::Single,
     Screen::LevelSelect, PlayMode::Single, finishedAfterNormal, expectNormalPreselected},
    {"Down on row 0 tops out", KeyRelease, Key::Down, Screen::Playing, PlayMode::Single,
     Screen::Finished, PlayMode::Single, wellFullInColumnZero, expectToppedOut},
    // Mended: with the connection gone this screen had no way out at all.
    {"Esc while waiting after the connection has gone", KeyRelease, Key::Escape,
     Screen::WaitingForOpponent, PlayMode::Single, Screen::Title, PlayMode::Single, nullptr,
     nullptr},
    {"Esc while waiting as server", KeyRelease, Key::Escape, Screen::WaitingForOpponent,
     PlayMode::Server, Screen::WaitingForOpponent, PlayMode::Server, nullptr, nullptr},
    {"Esc while waiting as client", KeyRelease, Key::Escape, Screen::WaitingForOpponent,
     PlayMode::Client, Screen::WaitingForOpponent, PlayMode::Client, nullptr, nullptr},
};

} // namespace

TEST_F(SessionTest, TransitionTableRows) {
    for (const TransitionRow& row : transitionRows) {
        SCOPED_TRACE(row.name);
        headlessStart();
        // Screen and mode are written straight into the state instead of being reached by play, so
        // each row tests a single event. prepare comes after them and before the event.
        state().screen = row.screen;
        state().mode = row.mode;
        if (row.prepare) {
            row.prepare();
        }
        if (row.trigger == KeyRelease) {
            headlessKeyUp(row.code.key);
        } else {
            headlessCommand(row.code.command);
        }
        EXPECT_EQ(state().screen, row.screenAfter);
        EXPECT_EQ(state().mode, row.modeAfter);
        // The EndWait row reaches Screen::Playing by assignment alone and still expects 50, so the
        // period must follow the screen itself and not just the start of a game.
        EXPECT_EQ(headlessTimerPeriod(), row.screenAfter == Screen::Playing ? 50u : 0u)
            << "the timer runs while a game is played, and only then";
        if (row.check) {
            row.check();
        }
    }
}

// A new game wipes what the last one left of the opponent and of the log; the match starts anew.
TEST_F(SessionTest, StartingAGameClearsTheOpponentsSideAndTheLog) {
    // Everything the test expects to be wiped is first given a value other than zero; otherwise a
    // startGame that cleared nothing could pass.
    state().opponentScore = 120;
    state().opponentHeights[3] = 5;
    state().match.level = 3;
    SessionProbe::logEvent(session(), "single play");
    SessionProbe::startGame(session());
    EXPECT_EQ(state().opponentScore, 0);
    for (int c = 0; c < WellColumns; ++c) {
        EXPECT_EQ(state().opponentHeights[c], 0) << "column " << c;
    }
    EXPECT_EQ(state().logText[0], '\0');
    // Written as plain numbers for level 3, while expectHardStarted reads LevelTable[3]. A change
    // to that table entry passes there but fails here.
    EXPECT_EQ(state().match.colourCount, 6);
    EXPECT_EQ(state().match.riseCountdown, 30);
}

// The Single, Wait and Connect commands depend on this start: they do nothing once a mode is set,
// so any other initial mode would leave them dead.
TEST_F(SessionTest, ProgramStartsOnTheTitleWithNoMode) {
    EXPECT_EQ(state().screen, Screen::Title);
    EXPECT_EQ(state().mode, PlayMode::None);
}

namespace {

// The tests for ignored keys loop over this list and the one of screens below. A new key or screen
// has to be added here, or those tests pass without trying it.
const Key everyKey[] = {Key::Enter, Key::Escape, Key::Space, Key::Left, Key::Up,
                        Key::Right, Key::Down,   Key::F1,    Key::F2,   Key::F3};
const Screen everyScreen[] = {Screen::Title, Screen::LevelSelect, Screen::Playing,
                              Screen::WaitingForOpponent, Screen::Finished};

// A playing well with blocks in it and a clear under way, so that any key that acted would
// leave a trace in the state.
void busyState(Screen screen, PlayMode mode) {
    // clearTimer is not touched here. A test that needs a running clear sets it after this call.
    state().screen = screen;
    state().mode = mode;
    state().match.level = 1;
    state().match.cursor = 3;
    state().match.colourCount = 4;
    state().match.riseInterval = 30;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            // Rows 0 to 5 are filled, the rest is empty. Neighbours in a row or column differ:
            // cells[2][3] is 1 + 5 % 4 = 2 and cells[3][3] is 1 + 6 % 4 = 3. The pattern thus
            // offers no row or column match that could start a clear by itself.
            state().match.cells[c][r] = r < 6 ? 1 + (c + r) % 4 : -1;
        }
    }
}

} // namespace

// Keys act on release only. Three presses without a release stand for auto-repeat, and the state
// is compared after every key, so a failure names the screen and key that caused it.
TEST_F(SessionTest, PressesAndAutoRepeatDoNothingOnAnyScreen) {
    for (Screen screen : everyScreen) {
        for (PlayMode mode : {PlayMode::Single, PlayMode::Server}) {
            busyState(screen, mode);
            auto before = snapshot();
            for (Key key : everyKey) {
                SCOPED_TRACE(testing::Message() << "screen " << screen << " key " << key);
                for (int repeat = 0; repeat < 3; ++repeat) {
                    headlessKeyDown(key);
                }
                EXPECT_EQ(snapshot(), before);
            }
        }
    }
    expectNoDialog();
}

TEST_F(SessionTest, EveryReleaseDuringAClearAnimationIsDropped) {
    for (Screen screen : everyScreen) {
        for (PlayMode mode : {PlayMode::Single, PlayMode::Server, PlayMode::Client}) {
            busyState(screen, mode);
            // Set after busyState, which leaves the timer alone. The rule holds on every screen,
            // not just in a game: even F2 on the title must neither change the mode nor open a
            // dialog.
            state().match.clearTimer = 3;
            auto before = snapshot();
            for (Key key : everyKey) {
                SCOPED_TRACE(testing::Message()
                             << "screen " << screen << " mode " << mode << " key " << key);
                headlessKeyUp(key);
                EXPECT_EQ(snapshot(), before);
            }
        }
    }
    expectNoDialog();
}

// The reverse of the transition table: for each screen the keys that may act are listed and all
// others must leave the snapshot equal. The mode is Server, which is why WaitingForOpponent lists
// nothing; in single play Esc leaves that screen.
TEST_F(SessionTest, KeysTheScreenDoesNotListDoNothing) {
    struct Case {
        Screen screen;
        std::vector<Key> listed;
    };
    const Case cases[] = {
        {Screen::Title, {Key::F1, Key::F2, Key::F3}},
        {Screen::LevelSelect, {Key::Escape, Key::Space, Key::Up, Key::Down}},
        {Screen::Playing, {Key::Left, Key::Right, Key::Up, Key::Down}},
        {Screen::WaitingForOpponent, {}},
        {Screen::Finished, {Key::Enter}},
        {static_cast<Screen>(3), {}}, // values that name no screen
        {static_cast<Screen>(4), {}},
        {static_cast<Screen>(7), {}},
    };
    for (const Case& c : cases) {
        for (Key key : everyKey) {
            // Listed keys are skipped, not tested; what they do is checked by the other tests
            // here.
            if (std::find(c.listed.begin(), c.listed.end(), key) != c.listed.end()) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "screen " << c.screen << " key " << key);
            // The state is built afresh for each key, so a key that wrongly acts spoils only its
            // own comparison.
            busyState(c.screen, PlayMode::Server);
            auto before = snapshot();
            headlessKeyUp(key);
            EXPECT_EQ(snapshot(), before);
        }
    }
    expectNoDialog();
}

// Levels run from 0 to 4. Up at 0 wraps to 4 and Down at 4 wraps to 0. Beyond that range Up still
// subtracts one, so 9 gives 8, while Down goes to 0 instead of 10. Either way the key is handled
// and the screen stays.
TEST_F(SessionTest, LevelCursorWrapsAround) {
    struct Case {
        int cursor;
        Key key;
        int after;
    };
    const Case cases[] = {
        {0, Key::Up, 4},
        {4, Key::Down, 0},
        {2, Key::Up, 1},
        {2, Key::Down, 3},
        // A row number left in the cursor by a connection during a game.
        {9, Key::Up, 8},
        {9, Key::Down, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << " key " << c.key);
        state().screen = Screen::LevelSelect;
        state().mode = PlayMode::Single;
        state().match.cursor = c.cursor;
        headlessKeyUp(c.key);
        EXPECT_EQ(state().match.cursor, c.after);
        EXPECT_EQ(state().screen, Screen::LevelSelect);
    }
}

// Row 0 is the bottom, so Up adds one here, the opposite of the level cursor. Up on row 11 stays
// there, without wrapping.
TEST_F(SessionTest, RowCursorStopsAtTheTopAndRaisesTheWellAtTheBottom) {
    struct Case {
        int cursor;
        Key key;
        int after;
    };
    const Case cases[] = {{11, Key::Up, 11}, {5, Key::Up, 6}, {5, Key::Down, 4}, {1, Key::Down, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.cursor << " key " << c.key);
        busyState(Screen::Playing, PlayMode::Single);
        state().match.cursor = c.cursor;
        // 104 is 8 columns of 13 cells, read as one flat run. Moving the cursor must not change
        // any of them. A new well size means changing this number here and in the comparison
        // below.
        auto cellsBefore = std::vector<std::int32_t>(&state().match.cells[0][0],
                                                     &state().match.cells[0][0] + 104);
        headlessKeyUp(c.key);
        EXPECT_EQ(state().match.cursor, c.after);
        EXPECT_EQ(std::vector<std::int32_t>(&state().match.cells[0][0],
                                            &state().match.cells[0][0] + 104),
                  cellsBefore);
    }

    // Down on row 0: the well rises one row and the cursor stays on the blocks it was on.
    busyState(Screen::Playing, PlayMode::Single);
    state().match.cursor = 0;
    // The old bottom row is kept because the rise overwrites row 0. Afterwards it must be found in
    // row 1, and the cursor at 1 still points at it. For the new row 0 the test asks only that
    // each cell holds a block, not which colour.
    std::int32_t bottomRow[WellColumns];
    for (int c = 0; c < WellColumns; ++c) {
        bottomRow[c] = state().match.cells[c][0];
    }
    headlessKeyUp(Key::Down);
    EXPECT_EQ(state().match.cursor, 1);
    for (int c = 0; c < WellColumns; ++c) {
        EXPECT_EQ(state().match.cells[c][1], bottomRow[c]) << "column " << c;
        EXPECT_GT(state().match.cells[c][0], 0) << "column " << c;
    }
}

TEST_F(SessionTest, RotationsMoveTheCursorRowAndLetBlocksFall) {
    busyState(Screen::Playing, PlayMode::Single);
    for (int c = 0; c < WellColumns; ++c) {
        // Rows 5 and 6 are emptied so that the well is level at row 4 and the single block placed
        // next is the only one that can move.
        state().match.cells[c][5] = -1;
        state().match.cells[c][6] = -1;
    }
    // Row 6 holds one block over a hole in row 5: the rotation carries it and gravity drops it.
    state().match.cells[7][6] = 3;
    state().match.cursor = 6;
    // Right moves column 7 round to column 0, and the same key release also runs one gravity step,
    // so the block ends in row 5 and not in row 6. falling is 1 because something moved. Emptied
    // cells are tested as 0 or less, not as exactly -1.
    headlessKeyUp(Key::Right);
    EXPECT_LE(state().match.cells[0][6], 0);
    EXPECT_EQ(state().match.cells[0][5], 3);
    EXPECT_EQ(state().match.falling, 1);

    // Row 5 now holds it in column 0: Left wraps it round to column 7, where it rests on row 4,
    // so the step finds nothing falling and reports the heights (single play keeps them).
    state().match.cursor = 5;
    headlessKeyUp(Key::Left);
    EXPECT_EQ(state().match.cells[7][5], 3);
    EXPECT_LE(state().match.cells[0][5], 0);
    EXPECT_EQ(state().match.falling, 0);
    // A height is the number of blocks in a column: rows 0 to 5 in column 7 make 6, rows 0 to 4 in
    // column 0 make 5.
    EXPECT_EQ(state().opponentHeights[7], 6);
    EXPECT_EQ(state().opponentHeights[0], 5);
}

// Follows the mode through one sequence, where each step relies on the one before. Esc changes the
// screen but keeps Server, so Wait is refused. EndWait then gives Single, not None, so the Wait
// command would still be refused, but F2 ignores the mode and opens the only dialog of the test.
TEST_F(SessionTest, MenuGuardsAfterLeavingLevelSelectAsServer) {
    state().screen = Screen::LevelSelect;
    state().mode = PlayMode::Server;
    headlessKeyUp(Key::Escape);
    EXPECT_EQ(state().screen, Screen::Title);
    EXPECT_EQ(state().mode, PlayMode::Server);

    headlessCommand(Command::Wait);
    EXPECT_EQ(state().mode, PlayMode::Server);
    EXPECT_EQ(headlessServerDialogsShown(), 0);

    headlessCommand(Command::EndWait);
    EXPECT_EQ(state().mode, PlayMode::Single);
    EXPECT_EQ(state().screen, Screen::Title);

    headlessKeyUp(Key::F2);
    EXPECT_EQ(state().mode, PlayMode::Server);
    EXPECT_EQ(headlessServerDialogsShown(), 1);
}

TEST_F(SessionTest, EnterOnFinishedInSinglePlaySendsNothing) {
    // A connection is still open to a peer, though the mode says single play.
    std::uint16_t port = 0;
    RawSocket listener = rawListen(&port);
    // The system completes the connection in the listener's queue before anyone accepts it, so a
    // single thread can connect first and call rawAccept afterwards.
    ASSERT_TRUE(SessionProbe::connectToServer(session(), "127.0.0.1", std::to_string(port).c_str()));
    RawSocket peer = rawAccept(listener, 5000);
    ASSERT_GE(peer.fd, 0);
    // Set after connecting, so whatever the connection did to the screen and mode is overwritten
    // and only the open socket remains.
    state().screen = Screen::Finished;
    state().mode = PlayMode::Single;
    finishedAfterNormal();

    headlessKeyUp(Key::Enter);
    EXPECT_EQ(state().screen, Screen::LevelSelect);
    expectNormalPreselected();
    char byte;
    // MSG_DONTWAIT makes recv return at once: -1 when nothing has arrived, 1 for a byte. An
    // orderly close would give 0 and fail as well, so Enter must not close the connection either.
    EXPECT_EQ(recv(peer.fd, &byte, 1, MSG_DONTWAIT), -1) << "a byte reached the peer";
}

// Mended: leaving a game for level selection during a clear animation (a received BackToSelect)
// left clearTimer above 0 with no tick to end it, so every key was dropped from then on.
TEST_F(SessionTest, LeavingAGameDuringAClearAnimationKeepsTheKeysUsable) {
    busyState(Screen::Playing, PlayMode::Single);
    state().match.level = 1;
    state().match.clearTimer = 4;
    state().match.marks[0][0] = 40;
    state().match.marks[1][0] = 1;

    SessionProbe::returnToLevelSelect(session());
    EXPECT_EQ(state().screen, Screen::LevelSelect);
    EXPECT_EQ(state().match.clearTimer, 0);
    headlessTick(
        10); // ticks off Screen::Playing change nothing, so the keys must work without them

    // Level 1 became the cursor on return, so Down gives 2 and Space starts level 2. The new game
    // puts the cursor on row 0, and Up moving it to 1 shows that keys work in the game too, not
    // just on level select.
    headlessKeyUp(Key::Down);
    EXPECT_EQ(state().match.cursor, 2);
    headlessKeyUp(Key::Space);
    EXPECT_EQ(state().screen, Screen::Playing);
    EXPECT_EQ(state().match.level, 2);
    headlessKeyUp(Key::Up);
    EXPECT_EQ(state().match.cursor, 1);
}
