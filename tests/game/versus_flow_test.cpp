// The rows of the transition table that the versus link carries out, played against a fake peer
// on a loopback connection: connecting, choosing levels, the messages that move the screen, and
// the close that turns the game into single play.
#include "game_fixture.h"

#include "net/loopback_peer.h"
#include "rules/match.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace {

// Plays the other side of a versus game by hand over a real loopback socket and checks what the
// game does with its screen, mode, timer and messages. Each test brings up a connection, as client
// or server, and keeps the far end's descriptor in peer. For the client side, runSteps walks a
// table of steps: act, pump until the step is done, compare the state, then read what the peer
// received. The steps build on each other, so their order matters. The server tests drive the same
// state directly, without a table.
enum : int { WaitMs = 2000 };
// A field expected to be INT32_MIN itself can therefore not be checked; its four bytes must still
// arrive.
const std::int32_t Any = INT32_MIN; // a field whose value the step does not care about

// The port in the address stays 0, so the system picks a free one and getsockname reads it back
// for the caller, who closes the returned descriptor.
int listenOnLoopback(std::uint16_t* port) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

// A port nobody listens on right now, for the game's own server to take.
bool readableWithin(int descriptor, int ms) {
    pollfd entry{descriptor, POLLIN, 0};
    // poll gives 0 on timeout and -1 on error, both taken as not readable. A connection closed by
    // the other end counts as readable, since a read would return at once.
    return poll(&entry, 1, ms) == 1;
}

// Each field goes out as four bytes, lowest first, whatever the machine's own order: 70 becomes 46
// 00 00 00 in hex.
void sendFields(int descriptor, std::initializer_list<std::int32_t> fields) {
    std::string bytes;
    for (std::int32_t field : fields) {
        auto bits = static_cast<std::uint32_t>(field);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
        }
    }
    // MSG_NOSIGNAL makes a send on a closed connection fail here instead of ending the test
    // program with SIGPIPE.
    ASSERT_EQ(send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

// Reads exactly the expected number of little-endian fields and compares them.
void expectFields(int descriptor, const std::vector<std::int32_t>& expected) {
    std::vector<unsigned char> bytes(expected.size() * 4);
    std::size_t got = 0;
    // TCP may deliver one message in pieces, so reading goes on until all bytes are in; each piece
    // gets its own WaitMs.
    while (got < bytes.size() && readableWithin(descriptor, WaitMs)) {
        ssize_t n = recv(descriptor, bytes.data() + got, bytes.size() - got, 0);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    // Stopping here keeps missing bytes, still zero, from being compared as if they had been
    // received.
    ASSERT_EQ(got, bytes.size()) << "the peer did not get the whole message";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The top byte is made unsigned before its shift, as a value of 128 or more shifted by 24
        // does not fit a signed int.
        std::uint32_t bits = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                             static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
        if (expected[i] != Any) {
            EXPECT_EQ(static_cast<std::int32_t>(bits), expected[i]) << "field " << i;
        }
    }
}

// Absence can only be shown by waiting, so each call that passes takes the full 50 ms. A
// connection the game has closed fails here too, as it reads as readable.
void expectNothingMore(int descriptor) {
    EXPECT_FALSE(readableWithin(descriptor, 50)) << "the peer got more than expected";
}

// The steps are lambdas without captures, stored as plain function pointers, so they can reach the
// descriptor only through a global. It is -1 while no peer is connected.
int peer = -1;

void peerSends(std::initializer_list<std::int32_t> fields) {
    sendFields(peer, fields);
}

// One row of the table. An empty peerGets means that the peer must receive nothing, and a null
// check means that the common comparisons are enough.
struct Step {
    const char* name;
    void (*act)();
    bool (*done)(); // what to pump socket notifications for; null when the step acts at once
    Screen screenAfter;
    PlayMode modeAfter;
    std::vector<std::int32_t> peerGets;
    void (*check)();
};

void runSteps(const Step* steps, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.name);
        step.act();
        if (step.done) {
            EXPECT_TRUE(headlessPumpUntil(step.done, WaitMs));
        }
        EXPECT_EQ(state().screen, step.screenAfter);
        EXPECT_EQ(state().mode, step.modeAfter);
        // A timer left running after a game, or not started with one, shows up at the very step
        // that caused it.
        EXPECT_EQ(headlessTimerPeriod(), step.screenAfter == Screen::Playing ? 50u : 0u)
            << "the timer runs while a game is played, and only then";
        if (!step.peerGets.empty()) {
            expectFields(peer, step.peerGets);
        }
        // Run after the expected fields are read, this makes the match exact; a stray message
        // would otherwise be taken for the start of the next step's.
        expectNothingMore(peer);
        if (step.check) {
            step.check();
        }
    }
}

// The rows form one session: level 3 is chosen in the first and the cursor stays there, so later
// presses of Space send 3 again. The opponent's level goes from 1 to -1, then to 4, and is
// forgotten again after Enter, which is why the last Space has to wait.
const Step clientSteps[] = {
    {"Space before the peer has chosen",
     [] {
         state().match.cursor = 3;
         headlessKeyUp(Key::Space);
     },
     nullptr,
     Screen::WaitingForOpponent,
     PlayMode::Client,
     {LevelChosen, 3},
     [] { EXPECT_EQ(state().match.level, 3); }},
    {"LevelChosen received while waiting",
     [] {
         peerSends({LevelChosen, 1});
     },
     [] { return state().screen == Screen::Playing; },
     Screen::Playing,
     PlayMode::Client,
     {},
     [] {
         // The peer's level is only recorded; the colours must come from row 3 of LevelTable, not
         // row 1.
         EXPECT_EQ(state().opponentLevel, 1);
         EXPECT_EQ(state().match.colourCount, LevelTable[3].colourCount)
             << "each side plays its own level";
     }},
    // Mended: a BackToSelect during a clear animation left every key dropped for good.
    {"BackToSelect received during a clear animation",
     [] {
         // Set by hand, so that the message arrives in mid-animation without a row having to be
         // cleared first.
         state().match.clearTimer = 3;
         peerSends({BackToSelect, 0, BackToSelect, 0});
     },
     [] { return state().screen == Screen::LevelSelect; },
     Screen::LevelSelect,
     PlayMode::Client,
     {},
     [] {
         EXPECT_EQ(state().match.clearTimer, 0);
         EXPECT_EQ(state().match.cursor, 3);
         EXPECT_EQ(state().opponentLevel, -1);
     }},
    {"LevelChosen received on level select",
     [] {
         // Arriving before the player has chosen, the level must not move the screen; it lets the
         // next Space start play at once.
         peerSends({LevelChosen, 4});
     },
     [] { return state().opponentLevel == 4; },
     Screen::LevelSelect,
     PlayMode::Client,
     {},
     nullptr},
    {"Space after the peer has chosen",
     [] { headlessKeyUp(Key::Space); },
     nullptr,
     Screen::Playing,
     PlayMode::Client,
     {LevelChosen, 3},
     nullptr},
    {"Lost received",
     [] {
         // 70 is the loser's score, which the game must keep as the opponent's.
         peerSends({Lost, 70});
     },
     [] { return state().screen == Screen::Finished; },
     Screen::Finished,
     PlayMode::Client,
     {ScoreReport, 0, Any},
     [] {
         EXPECT_EQ(state().match.result, MatchResult::YouWin);
         EXPECT_EQ(state().opponentScore, 70);
     }},
    {"Enter on finished",
     [] { headlessKeyUp(Key::Enter); },
     nullptr,
     Screen::LevelSelect,
     PlayMode::Client,
     {BackToSelect, Any, BackToSelect, Any},
     nullptr},
    {"Space with no level received",
     [] { headlessKeyUp(Key::Space); },
     nullptr,
     Screen::WaitingForOpponent,
     PlayMode::Client,
     {LevelChosen, 3},
     nullptr},
    {"the connection closes while waiting",
     [] {
         close(peer);
         peer = -1;
     },
     [] { return state().mode == PlayMode::Single; },
     Screen::WaitingForOpponent,
     PlayMode::Single,
     {},
     nullptr},
};

} // namespace

TEST_F(SessionTest, VersusRowsOnTheClientSide) {
    std::uint16_t port = 0;
    int listener = listenOnLoopback(&port);
    ASSERT_GE(listener, 0);
    // The answer has to be waiting before F3 is pressed, because the key opens the dialog that
    // takes it.
    headlessAnswerDialog({DialogOk, "127.0.0.1", std::to_string(port), 0, 0});
    headlessKeyUp(Key::F3);
    EXPECT_EQ(state().mode, PlayMode::Client);
    EXPECT_EQ(state().screen, Screen::LevelSelect) << "the client shows level selection at once";
    // A listening socket turns readable when a connection is pending, so the accept below cannot
    // hang if the game never connects.
    ASSERT_TRUE(readableWithin(listener, WaitMs));
    peer = accept(listener, nullptr, nullptr);
    close(listener);
    ASSERT_GE(peer, 0);
    headlessPump(100); // the connect completes

    // The last step closes the peer; expectNothingMore is skipped for it.
    runSteps(clientSteps, std::size(clientSteps) - 1);
    const Step& closing = clientSteps[std::size(clientSteps) - 1];
    closing.act();
    EXPECT_TRUE(headlessPumpUntil(closing.done, WaitMs));
    EXPECT_EQ(state().screen, Screen::WaitingForOpponent);
    EXPECT_EQ(state().mode, PlayMode::Single);

    // Mended: with the connection gone the waiting screen had no way out; Esc now leads home.
    headlessKeyUp(Key::Escape);
    EXPECT_EQ(state().screen, Screen::Title);
    EXPECT_EQ(state().mode, PlayMode::Single);
}

namespace {

// The system completes the connection from the listen queue before the game accepts it, so callers
// must still pump the game afterwards. Gives -1 on failure; otherwise the caller closes the
// descriptor.
int connectTo(std::uint16_t port) {
    int descriptor = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

TEST_F(SessionTest, VersusRowsOnTheServerSide) {
    std::uint16_t port = freePort();
    // In the server's dialog the port is the first text, where the client's has the host first and
    // the port second.
    headlessAnswerDialog({DialogOk, std::to_string(port), "", 0, 0});
    headlessKeyUp(Key::F2);
    EXPECT_EQ(state().screen, Screen::Title) << "the server waits on the title screen";
    EXPECT_EQ(state().mode, PlayMode::Server);

    // F1 while the server listens: single play, and the server keeps listening.
    headlessKeyUp(Key::F1);
    EXPECT_EQ(state().mode, PlayMode::Single);
    peer = connectTo(port);
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(headlessPumpUntil([] { return state().screen == Screen::LevelSelect; }, WaitMs));
    EXPECT_EQ(state().mode, PlayMode::Single) << "an accepted client leaves the mode as it is";

    close(peer);
    peer = -1;
    // The game learns of the close only through its socket notifications, so it has to be pumped
    // before the state is compared.
    EXPECT_TRUE(headlessPumpUntil([] { return link().peerAccepted() == 0; }, WaitMs));
    EXPECT_EQ(state().screen, Screen::LevelSelect)
        << "a closed connection never changes the screen";
    EXPECT_EQ(state().mode, PlayMode::Single);
}

TEST_F(SessionTest, AClientAcceptedDuringAGameLeavesItForLevelSelect) {
    std::uint16_t port = freePort();
    headlessAnswerDialog({DialogOk, std::to_string(port), "", 0, 0});
    headlessKeyUp(Key::F2);
    // The state is written directly to stand for a game in progress; cursor 7 is outside the
    // levels 0 to 4 on purpose, for the key press below.
    state().screen = Screen::Playing;
    state().match.cursor = 7;
    state().match.clearTimer = 5;
    peer = connectTo(port);
    ASSERT_GE(peer, 0);
    EXPECT_TRUE(headlessPumpUntil([] { return state().screen == Screen::LevelSelect; }, WaitMs));
    EXPECT_EQ(state().mode, PlayMode::Server);
    EXPECT_EQ(state().match.clearTimer, 0) << "the keys stay usable";
    // Doubles as proof that keys are taken again: a dropped press would leave the cursor at 7.
    headlessKeyUp(Key::Down);
    EXPECT_EQ(state().match.cursor, 0) << "a row number above 4 wraps to the first level";
    close(peer);
    peer = -1;
}
