// The wire messages against a fake peer on a loopback socket: the bytes of every message sent,
// the effect of every message received, and a stream cut anywhere giving the same effects.
#include "loopback_peer.h"

#include "../support.h"

#include "frontends/headless/headless.h"
#include "rules/match.h"
#include "game/session.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <ostream>

namespace {

// What received messages may change, compared as a whole so that a handler touching more than
// its own fields is caught.
struct Effects {
    Screen screen;
    MatchResult result;
    int cursor;
    int opponentLevel;
    int opponentScore;
    int pendingRises;
    int clearTimer;
    std::array<int, WellColumns> heights;
    std::string log;
    // The defaulted comparison takes in every field, so a new field is compared at once, but
    // currentEffects and PrintTo must be extended by hand.
    bool operator==(const Effects&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of Effects.
void PrintTo(const Effects& e, std::ostream* out) {
    *out << "screen " << e.screen << " result " << static_cast<int>(e.result) << " cursor "
         << e.cursor << " opponentLevel " << e.opponentLevel << " opponentScore " << e.opponentScore
         << " pendingRises " << e.pendingRises << " clearTimer " << e.clearTimer << " heights";
    for (int h : e.heights) {
        *out << ' ' << h;
    }
    *out << " log \"" << e.log << '"';
}

Effects currentEffects() {
    // The initializers follow the order in which the fields are declared. Heights starts empty and
    // is filled in the loop below.
    Effects e{state().screen,           state().match.result,
              state().match.cursor,     state().opponentLevel,
              state().opponentScore,    state().match.pendingRises,
              state().match.clearTimer, {},
              state().logText};
    for (int c = 0; c < WellColumns; ++c) {
        e.heights[c] = state().opponentHeights[c];
    }
    return e;
}

// A client copy connected to the fake peer.
class WireTest : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessStart();
        std::uint16_t port = 0;
        // The listener comes first because its port goes into the dialog's answer, and the answer
        // is queued before F3 opens the dialog.
        listener = rawListen(&port);
        ASSERT_GE(listener.fd, 0);
        headlessAnswerDialog({DialogOk, "127.0.0.1", std::to_string(port)});
        headlessKey(Key::F3);
        peer = rawAccept(listener, 2000);
        ASSERT_GE(peer.fd, 0);
        // Accepting on the peer's side does not show that the copy has noticed its connection, so
        // the copy is pumped until it logs it.
        ASSERT_TRUE(pumpUntil([] { return logHas("message: socket connected"); }, 2000));
        copy = link().peerSocket();
    }

    void TearDown() override {
        SessionProbe::closeClient(session());
        headlessReset();
    }

    // A known state to receive into: mid-game, with a clear running and a peer level known.
    void setBaseline(Screen screen) {
        // The values are chosen so that a change shows: the cursor, the peer's score and the
        // heights start away from 0. Score 77 and chain 4 come back in the replies the tests
        // expect. The play mode is left as it is.
        state().screen = screen;
        state().match.result = MatchResult::None;
        state().match.level = 1;
        state().match.cursor = 6;
        state().opponentLevel = 2;
        state().opponentScore = 5;
        state().match.pendingRises = 0;
        state().match.clearTimer = 3;
        state().match.score = 77;
        state().match.chain = 4;
        for (int c = 0; c < WellColumns; ++c) {
            state().opponentHeights[c] = 2;
        }
        SessionProbe::clearLog(session());
        // One known line in the log tells an appended line, which follows it, from a cleared log,
        // which loses it.
        SessionProbe::logEvent(session(), "before");
    }

    // Connects the copy again from the title screen, to a listener of the test's.
    void connectAgain(const RawSocket& server, std::uint16_t port) {
        // Nothing is asserted here and the copy is not pumped: a failed accept leaves a negative
        // descriptor in the peer, which the callers check.
        state().mode = PlayMode::Client;
        state().screen = Screen::Title;
        state().match.clearTimer = 0;
        headlessAnswerDialog({DialogOk, "127.0.0.1", std::to_string(port)});
        headlessKey(Key::F3);
        peer = rawAccept(server, 2000);
        copy = link().peerSocket();
    }

    // Sends the bytes and has the copy make exactly one read of them.
    void deliverAsOneRead(const Bytes& bytes) {
        rawSend(peer, bytes);
        // The read is made directly and not through the pump, so it happens once. Waiting first
        // matters because sent bytes need a moment to arrive, and a read made too early would find
        // nothing. The cast keeps the low 32 bits of the handle, which are the descriptor.
        ASSERT_TRUE(waitReadable(static_cast<int>(copy), 1000));
        SessionProbe::receiveMessage(session());
    }

    RawSocket listener;
    RawSocket peer;
    SocketHandle copy = 0;
};

// One sender under test: send runs on a freshly prepared state, expected is the exact stream the
// peer must read, and check looks at the copy's state afterwards.
struct SenderCase {
    const char* name;
    std::function<void()> send;
    Bytes expected;
    std::function<void()> check;
};

TEST_F(WireTest, EachSenderWritesItsMessagesFieldByFieldInOrder) {
    const std::int32_t score = 0x01020304; // shows the byte order of every score field
    // Runs before every case, because senders change the state: the loss sets the result, and a
    // level choice can start a game.
    auto prepare = [&] {
        setBaseline(Screen::Playing);
        state().match.score = score;
        state().match.level = 3;
        // No level from the peer yet. The case in which the copy waits after choosing depends on
        // this.
        state().opponentLevel = -1;
        // Heights 0, 13, 2 and 0 (row 0 empty under a block), the rest 1.
        for (int c = 0; c < WellColumns; ++c) {
            for (int r = 0; r < WellRows; ++r) {
                state().match.cells[c][r] = r == 0 ? 1 : -1;
            }
        }
        // A height counts the blocks from row 0 up to the first empty cell, and both 0 and -1 are
        // empty. Column 0 therefore gives 0, the full column 1 gives 13, column 2 gives 2, and
        // column 3 gives 0 despite its block in row 1.
        state().match.cells[0][0] = 0;
        for (int r = 0; r < WellRows; ++r) {
            state().match.cells[1][r] = 2;
        }
        state().match.cells[2][1] = 3;
        state().match.cells[3][0] = -1;
        state().match.cells[3][1] = 4;
    };
    const SenderCase cases[] = {
        {"heights then score report", [] { SessionProbe::reportHeights(session()); },
         joined({wireMessage({Heights, 0, 13, 2, 0, 1, 1, 1, 1}),
                 wireMessage({ScoreReport, score, 4})}),
         [] {
             // The baseline's 2 must survive; the copy's own column 1 would have put 13 here.
             EXPECT_EQ(state().opponentHeights[1], 2) << "versus play keeps the peer's heights";
         }},
        {"score report", [] { SessionProbe::sendScoreReport(session()); },
         wireMessage({ScoreReport, score, 4}), [] {}},
        {"lost twice", [] { SessionProbe::sendLost(session()); },
         joined({wireMessage({Lost, score}), wireMessage({Lost, score})}),
         [] { EXPECT_EQ(state().match.result, MatchResult::YouLose); }},
        {"back to select twice", [] { SessionProbe::sendBackToSelect(session()); },
         joined({wireMessage({BackToSelect, score}), wireMessage({BackToSelect, score})}),
         [] { EXPECT_EQ(state().screen, Screen::Playing); }},
        {"level chosen first waits", [] { SessionProbe::sendLevelChosen(session()); },
         wireMessage({LevelChosen, 3}),
         [] { EXPECT_EQ(state().screen, Screen::WaitingForOpponent); }},
        {"level chosen second plays",
         [] {
             // Level 0 counts as a choice already made by the peer, unlike -1, so sending the own
             // level now starts the game.
             state().opponentLevel = 0;
             SessionProbe::sendLevelChosen(session());
         },
         wireMessage({LevelChosen, 3}),
         [] {
             EXPECT_EQ(state().screen, Screen::Playing);
             EXPECT_EQ(state().match.score, 0) << "the game was started";
             EXPECT_EQ(state().match.riseInterval, 30);
         }},
    };
    for (const SenderCase& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        c.send();
        EXPECT_EQ(rawReceive(peer, c.expected.size(), 1000), c.expected);
        // A short silence after the expected bytes catches a sender that writes too much, which
        // reading an exact count would not show.
        EXPECT_TRUE(rawReceiveAll(peer, 20).empty()) << "nothing more is sent";
        c.check();
    }
}

TEST_F(WireTest, SinglePlaySendsNothingAndKeepsItsOwnHeights) {
    setBaseline(Screen::Playing);
    // The socket stays connected, so the silence checked below comes from the play mode and not
    // from a missing peer.
    state().mode = PlayMode::Single;
    for (int c = 0; c < WellColumns; ++c) {
        for (int r = 0; r < WellRows; ++r) {
            // Column c gets c blocks, so the heights climb from 0 to 7 before the last column is
            // given its gap.
            state().match.cells[c][r] = r < c ? 1 : 0;
        }
    }
    state().match.cells[7][0] = 0; // a gap at the bottom hides the blocks above it
    SessionProbe::reportHeights(session());
    SessionProbe::sendScoreReport(session());
    SessionProbe::sendLost(session());
    SessionProbe::sendBackToSelect(session());
    EXPECT_TRUE(rawReceiveAll(peer, 50).empty());
    // Without a peer the copy's own heights land in the field that holds the peer's in versus
    // play, replacing the baseline's 2.
    EXPECT_EQ(currentEffects().heights, (std::array<int, WellColumns>{0, 1, 2, 3, 4, 5, 6, 0}));
    EXPECT_EQ(state().match.result, MatchResult::None)
        << "a loss in single play keeps the caller's result";
}

// One received message: change turns a snapshot of the baseline into the state expected
// afterwards, and an empty reply means that the copy must stay silent.
struct HandlerCase {
    const char* name;
    Screen screen;
    Bytes message;
    std::function<void(Effects&)> change;
    Bytes reply;
};

TEST_F(WireTest, EveryReceivedKindHasExactlyItsEffects) {
    const HandlerCase cases[] = {
        {"level chosen while choosing is only kept",
         Screen::LevelSelect,
         wireMessage({LevelChosen, 3}),
         [](Effects& e) {
             e.opponentLevel = 3;
             e.log = "before\nlevel receive\n";
         },
         {}},
        {"level chosen while waiting starts the game",
         Screen::WaitingForOpponent,
         wireMessage({LevelChosen, 0}),
         [](Effects& e) {
             // Fields not listed must keep their baseline values, so starting a game this way
             // leaves the clear timer at 3.
             e.screen = Screen::Playing;
             e.opponentLevel = 0;
             e.cursor = 0;
             e.opponentScore = 0;
             e.heights = {};
             e.log = ""; // the new game clears the line just logged
         },
         {}},
        {"attack is one forced rise",
         Screen::Playing,
         wireMessage({Attack}),
         [](Effects& e) { e.pendingRises = 1; },
         {}},
        {"score of a first clear costs nothing",
         Screen::Playing,
         wireMessage({ScoreReport, 900, 2}),
         [](Effects& e) { e.opponentScore = 900; },
         {}},
        {"score with chain above 2 costs a rise",
         Screen::Playing,
         wireMessage({ScoreReport, 900, 3}),
         [](Effects& e) {
             e.opponentScore = 900;
             e.pendingRises = 1;
         },
         {}},
        {"lost makes this side the winner, which answers with its score", Screen::Playing,
         wireMessage({Lost, 4321}),
         [](Effects& e) {
             // The reply carries this side's own baseline score and chain, 77 and 4, not the score
             // received.
             e.clearTimer = 0;
             e.opponentScore = 4321;
             e.screen = Screen::Finished;
             e.result = MatchResult::YouWin;
         },
         wireMessage({ScoreReport, 77, 4})},
        {"back to select leaves a running game",
         Screen::Playing,
         wireMessage({BackToSelect, 1}),
         [](Effects& e) {
             // The peer's score is not listed, so it must stay at 5: the number in this message is
             // not taken as a score.
             e.screen = Screen::LevelSelect;
             e.cursor = 1;
             e.opponentLevel = -1;
             e.clearTimer = 0;
             e.log = "";
         },
         {}},
        {"heights are kept for the outline",
         Screen::Playing,
         wireMessage({Heights, 0, 1, 2, 3, 13, 12, 5, 6}),
         [](Effects& e) { e.heights = {0, 1, 2, 3, 13, 12, 5, 6}; },
         {}},
        {"heights on the finished screen bring the loss twice", Screen::Finished,
         wireMessage({Heights, 1, 1, 1, 1, 1, 1, 1, 1}),
         [](Effects& e) {
             // The screen was finished already and stays so; only the heights and the result
             // change, and the loss sent back carries the baseline score of 77.
             e.heights = {1, 1, 1, 1, 1, 1, 1, 1};
             e.result = MatchResult::YouLose;
         },
         joined({wireMessage({Lost, 77}), wireMessage({Lost, 77})})},
        {"heights beyond a well are kept to it",
         Screen::Playing,
         wireMessage({Heights, -1, 14, INT_MIN, INT_MAX, 0, 13, 7, 99}),
         [](Effects& e) { e.heights = {0, 13, 0, 13, 0, 13, 7, 13}; },
         {}},
        {"an unknown kind changes nothing",
         Screen::Playing,
         wireMessage({16, 1, 2}),
         [](Effects&) {},
         {}},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.name);
        setBaseline(c.screen);
        // The snapshot is taken before delivery and edited by the case, so a side effect the case
        // does not name fails the comparison.
        Effects expected = currentEffects();
        c.change(expected);
        deliverAsOneRead(c.message);
        EXPECT_EQ(currentEffects(), expected);
        if (!c.reply.empty()) {
            EXPECT_EQ(rawReceive(peer, c.reply.size(), 1000), c.reply);
        }
        EXPECT_TRUE(rawReceiveAll(peer, 20).empty()) << "nothing more is sent";
    }
}

TEST_F(WireTest, AStreamCutAnywhereHasTheEffectsOfOneMessagePerRead) {
    // The messages take 8, 12, 36, 12 and 8 bytes, 76 in all, so the cuts below run from 1 to 75
    // and fall inside fields, between fields and between messages.
    const Bytes messages[] = {
        wireMessage({LevelChosen, 4}),
        wireMessage({ScoreReport, 300, 8}),
        wireMessage({Heights, 1, 2, 3, 4, 5, 6, 7, 8}),
        wireMessage({ScoreReport, 310, 4}),
        wireMessage({LevelChosen, 1}),
    };
    Bytes stream;
    for (const Bytes& m : messages) {
        stream.insert(stream.end(), m.begin(), m.end());
    }

    // On level selection a received level is only stored. On the waiting screen it would start a
    // game and wipe the effects being compared.
    setBaseline(Screen::LevelSelect);
    for (const Bytes& m : messages) {
        deliverAsOneRead(m);
    }
    const Effects oneByOne = currentEffects();
    // The reference run must have had effects, or the comparisons would hold between untouched
    // states. Chains 8 and 4 cost one rise each, and the later level, 1, replaces 4.
    ASSERT_EQ(oneByOne.pendingRises, 2);
    ASSERT_EQ(oneByOne.opponentLevel, 1);

    setBaseline(Screen::LevelSelect);
    deliverAsOneRead(stream);
    EXPECT_EQ(currentEffects(), oneByOne) << "all messages in one read";

    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE("cut after byte " + std::to_string(cut));
        // The baseline resets the game but not the bytes buffered by the reader; each round
        // delivers the full stream, so none should be left over for the next.
        setBaseline(Screen::LevelSelect);
        deliverAsOneRead(Bytes(stream.begin(), stream.begin() + cut));
        deliverAsOneRead(Bytes(stream.begin() + cut, stream.end()));
        EXPECT_EQ(currentEffects(), oneByOne);
    }

    setBaseline(Screen::LevelSelect);
    for (std::uint8_t byte : stream) {
        deliverAsOneRead(Bytes{byte});
    }
    EXPECT_EQ(currentEffects(), oneByOne) << "one byte per read";
}

TEST_F(WireTest, AKindWithoutKnownSizeEndsWhatIsBuffered) {
    struct Case {
        const char* name;
        std::int32_t kind;
        int rises;
    };
    const Case cases[] = {{"attack", Attack, 1}, {"unknown kind", 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBaseline(Screen::Playing);
        // The first report counts, then the kind in the middle is handled and the rest of the read
        // is dropped. Had the last report been read, the score would be 20 and its chain of 8
        // would have added a rise.
        deliverAsOneRead(joined({wireMessage({ScoreReport, 10, 2}), wireMessage({c.kind}),
                                 wireMessage({ScoreReport, 20, 8})}));
        EXPECT_EQ(state().opponentScore, 10);
        EXPECT_EQ(state().match.pendingRises, c.rises);
        // The dropped rest leaves no tail behind: the next read starts a message.
        deliverAsOneRead(wireMessage({ScoreReport, 30, 2}));
        EXPECT_EQ(state().opponentScore, 30);
    }
}

TEST_F(WireTest, ReadsThatCarryNoWholeMessageChangeNothing) {
    setBaseline(Screen::Playing);
    const Effects before = currentEffects();
    const Bytes report = wireMessage({ScoreReport, 900, 8});
    // Seven of the twelve bytes end inside the score field, so the kind is known but the message
    // cannot be handled yet.
    deliverAsOneRead(Bytes(report.begin(), report.begin() + 7));
    EXPECT_EQ(currentEffects(), before) << "a short message";

    // The peer's close reads as 0 bytes; the half message before it stays unhandled.
    shutdown(peer.fd, SHUT_WR);
    ASSERT_TRUE(waitReadable(static_cast<int>(copy), 1000));
    SessionProbe::receiveMessage(session());
    EXPECT_EQ(currentEffects(), before);
    // An orderly close is no error for the player, unlike the reset tested next.
    EXPECT_TRUE(headlessMessageBoxes().empty());
}

// A read notification with nothing behind it (Winsock allows one) waits for the next; a read that
// fails shows its code. Neither changes the game.
TEST_F(WireTest, AReadThatWouldBlockWaitsAndAFailedReadShowsItsCode) {
    setBaseline(Screen::Playing);
    const Effects before = currentEffects();
    SessionProbe::receiveMessage(session()); // nothing waiting on a non-blocking socket
    EXPECT_TRUE(headlessMessageBoxes().empty());
    EXPECT_EQ(currentEffects(), before);

    // The peer resets the connection: the next read fails.
    const linger abort{1, 0};
    // Lingering switched on with a time of zero makes close send a reset instead of an orderly
    // end, so it has to be set before the close.
    ASSERT_EQ(setsockopt(peer.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
    peer.close();
    ASSERT_TRUE(waitReadable(static_cast<int>(copy), 1000));
    SessionProbe::receiveMessage(session());
    ASSERT_EQ(headlessMessageBoxes().size(), 1u);
    EXPECT_EQ(headlessMessageBoxes()[0].caption, "ERROR");
    // 10054 is Winsock's number for a connection reset, which the copy shows on this platform too.
    EXPECT_EQ(headlessMessageBoxes()[0].text, "socket recv ERROR 10054");
    EXPECT_EQ(currentEffects(), before);
}

TEST_F(WireTest, AClosedConnectionsHalfMessageIsNotGluedToTheNext) {
    setBaseline(Screen::Playing);
    std::uint16_t port = 0;
    // The second listener is opened while the first connection still holds its descriptors. Opened
    // later, it would take the lowest freed number, which the copy's new socket is meant to get.
    RawSocket second = rawListen(&port);
    deliverAsOneRead(Bytes{0x00, 0x01}); // half a kind
    const SocketHandle first = copy;
    SessionProbe::closeClient(session());
    peer.close();

    // A new connection, on the descriptor number the closed one freed, under a handle of its own.
    connectAgain(second, port);
    ASSERT_GE(peer.fd, 0);
    // This proves the setup: the descriptor number is reused while the whole handle differs, so
    // leftovers kept by descriptor alone would be found again.
    ASSERT_EQ(copy & 0xFFFFFFFFu, first & 0xFFFFFFFFu);
    ASSERT_NE(copy, first);
    setBaseline(Screen::Playing);
    // If the two old bytes were still buffered, they would form a kind together with the first two
    // of this message, and the score would not arrive.
    deliverAsOneRead(wireMessage({ScoreReport, 555, 2}));
    EXPECT_EQ(state().opponentScore, 555);
}

// The scores of every ScoreReport and Lost in a stream the copy sent, in order.
std::vector<std::int32_t> scoresSent(const Bytes& stream) {
    std::vector<std::int32_t> scores;
    // Each byte is widened to unsigned before the shift, so a high top byte does not shift into a
    // sign bit. The bytes 04 03 02 01 give 0x01020304.
    auto field = [&](std::size_t at) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(stream[at]) |
                                         (static_cast<std::uint32_t>(stream[at + 1]) << 8) |
                                         (static_cast<std::uint32_t>(stream[at + 2]) << 16) |
                                         (static_cast<std::uint32_t>(stream[at + 3]) << 24));
    };
    std::size_t at = 0;
    // Eight bytes hold a kind and its first value, so both reads below stay inside the stream. An
    // incomplete message at the end is left out.
    while (at + 8 <= stream.size()) {
        std::int32_t kind = field(at);
        std::size_t size = kind == Heights ? 36 : kind == ScoreReport ? 12 : 8;
        if (at + size > stream.size()) {
            break;
        }
        if (kind == ScoreReport || kind == Lost) {
            scores.push_back(field(at + 4));
        }
        at += size;
    }
    return scores;
}

// A peer that reads steadily behind small socket buffers while the game keeps more waiting for it
// than they hold, so that its queue never empties: half a megabyte passes through the queue, which
// keeps only what it has not sent.
TEST_F(WireTest, ASteadySlowReaderKeepsTheQueueToWhatIsUnsent) {
    setBaseline(Screen::Playing);
    const int small = 8 * 1024;
    ASSERT_EQ(setsockopt(static_cast<int>(copy & 0xFFFFFFFFu), SOL_SOCKET, SO_SNDBUF, &small,
                         sizeof small),
              0);
    ASSERT_EQ(setsockopt(peer.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    std::size_t passed = 0;
    std::size_t mostKept = 0;
    // Starts at the bound so that the first measurement replaces it if it is lower.
    std::size_t leastHeld = OutgoingBound;
    std::vector<std::uint8_t> chunk(4096);
    const long long deadline = monotonicMs() + 30000;
    while (passed < 512 * 1024 && monotonicMs() < deadline) {
        // Refills the queue before each pump, so the reader never catches up. Each call adds 48
        // bytes, so at most 1024 calls are needed once the socket takes no more.
        while (link().outgoingBytesHeld() < 48 * 1024) {
            SessionProbe::reportHeights(session()); // Heights and a ScoreReport, 48 bytes
        }
        headlessPump(1);
        ssize_t got = 0;
        // Reads without blocking until nothing is there, which makes room for the copy's next
        // sends.
        while ((got = recv(peer.fd, chunk.data(), chunk.size(), MSG_DONTWAIT)) > 0) {
            passed += static_cast<std::size_t>(got);
        }
        mostKept = std::max(mostKept, link().outgoingBytesKept());
        // Measured after the pump and before the next refill, when the queue is at its lowest.
        leastHeld = std::min(leastHeld, link().outgoingBytesHeld());
        ASSERT_EQ(state().mode, PlayMode::Client) << "the connection stays open";
    }
    EXPECT_GE(passed, 512u * 1024) << "half a megabyte within 30 s";
    EXPECT_GT(leastHeld, 0u) << "the queue never emptied";
    EXPECT_LE(mostKept, 2 * OutgoingBound) << "what was sent is not kept";
}

TEST_F(WireTest, APeersChainFloodNeverMakesTheScoresSentNegativeOrFall) {
    struct Case {
        std::uint32_t seed;
        std::int32_t scoreAtStart;
    };
    // The last case starts 500 below the largest 32-bit score, where an addition that wrapped
    // would turn the score negative.
    const Case cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, INT32_MAX - 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        seedRandom(state().match, c.seed);
        state().match.level = 0;
        state().screen = Screen::Playing;
        SessionProbe::startGame(session());
        // Set after the start of the game, which puts the score to 0.
        state().match.score = c.scoreAtStart;
        state().match.clearTimer = 0;
        state().match.falling = 0;
        state().match.chain = 1;
        Bytes stream;
        int reports = 0;
        std::int32_t largestChain = 0;
        for (int tick = 0; tick < 6000 && state().screen == Screen::Playing; ++tick) {
            // Two reports with chain 4 every fifth tick cost the copy two rises. The 400 reports
            // are used up after 200 rounds, within the first 1000 ticks.
            if (reports < 400 && tick % 5 == 0) {
                rawSend(peer, joined({wireMessage({ScoreReport, 0, 4}),
                                      wireMessage({ScoreReport, 0, 4})}));
                reports += 2;
            }
            // Pumping before the tick lets the reports that have arrived add their rises before
            // the game moves on.
            headlessPump(0);
            headlessTick();
            largestChain = std::max(largestChain, state().match.chain);
            unsigned char chunk[4096];
            ssize_t n = 0;
            while ((n = recv(peer.fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) {
                stream.insert(stream.end(), chunk, chunk + n);
            }
        }
        // The loop also stops after 6000 ticks; this makes sure that it was the end of the game
        // that stopped it.
        EXPECT_NE(state().screen, Screen::Playing) << "the flood topped the copy's well out";
        std::vector<std::int32_t> scores = scoresSent(stream);
        ASSERT_FALSE(scores.empty());
        EXPECT_GE(scores.front(), 0);
        // Together with the first score being at least 0, the rising order means that no score
        // sent was negative.
        EXPECT_TRUE(std::is_sorted(scores.begin(), scores.end()))
            << "a score sent fell within the game";
        EXPECT_GE(state().match.score, c.scoreAtStart);
        EXPECT_LE(largestChain, 1 << 30);
    }
}

// A peer that reads slowly: the copy is connected again to a peer whose receive buffer, and the
// copy's own send buffer, hold only a few kilobytes, so that replies pile up in the copy.
class SlowPeerTest : public WireTest {
  protected:
    void SetUp() override {
        WireTest::SetUp();
        SessionProbe::closeClient(session());
        peer.close();
        std::uint16_t port = 0;
        listener = rawListen(&port);
        int small = 4096;
        // Set on the listener because accepted sockets inherit it, so the small buffer already
        // holds when the connection is made.
        setsockopt(listener.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        connectAgain(listener, port);
        ASSERT_GE(peer.fd, 0);
        ASSERT_TRUE(pumpUntil([] { return logHas("message: socket connected"); }, 2000));
        setsockopt(static_cast<int>(copy), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    }

    // Heights messages, each due a pair of Lost replies on the finished screen; the last one's
    // heights (other than the baseline's 2) tell when the copy has read them all.
    void sendHeightsAndWait(int count, std::int32_t mark) {
        // The mark must differ from 0, which the other messages carry, and from the baseline's 2,
        // or the wait would end early. It must also lie within a well's 13 rows, or it would be
        // clamped and never seen.
        Bytes bytes;
        for (int i = 0; i < count; ++i) {
            std::int32_t h = i == count - 1 ? mark : 0;
            Bytes one = wireMessage({Heights, h, h, h, h, h, h, h, h});
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        rawSend(peer, bytes);
        ASSERT_TRUE(pumpUntil(
            [&] {
                // A copy that has dropped the peer will not read the mark any more, so the change
                // of mode ends the wait as well.
                return state().opponentHeights[0] == mark || state().mode != PlayMode::Client;
            },
            5000));
    }

    // Reads what the copy sends while pumping its sockets, until count bytes or the time is up.
    Bytes readWhilePumping(std::size_t count, int timeoutMs) {
        // The copy's queue drains only while its sockets are pumped, so reading and pumping
        // alternate. The peer's close ends the loop early, and the last chunk may take the result
        // beyond count.
        Bytes got;
        const long long deadline = monotonicMs() + timeoutMs;
        while (got.size() < count && monotonicMs() < deadline) {
            unsigned char chunk[4096];
            ssize_t n = recv(peer.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                got.insert(got.end(), chunk, chunk + n);
            } else if (n == 0) {
                break;
            }
            headlessPump(5);
        }
        return got;
    }
};

TEST_F(SlowPeerTest, EveryReplyDueWhileThePeerDidNotReadArrivesWholeAndInOrder) {
    Bytes expected;
    bool queued = false;
    // Twenty rounds of 300 replies of 8 bytes make 48000 bytes, below the 64 KiB to which the
    // queue is held, so the connection must survive although the peer reads nothing until the end.
    for (std::int32_t round = 1; round <= 20; ++round) {
        setBaseline(Screen::Finished);
        // A score of its own for each round makes a lost or swapped reply visible in the bytes.
        state().match.score = round;
        sendHeightsAndWait(150, round % 10 + 3);
        queued = queued || link().outgoingBytesHeld() > 0;
        Bytes lost = wireMessage({Lost, round});
        for (int i = 0; i < 2 * 150; ++i) {
            expected.insert(expected.end(), lost.begin(), lost.end());
        }
    }
    EXPECT_TRUE(queued) << "the peer's buffers filled and replies waited in the copy";
    EXPECT_TRUE(headlessMessageBoxes().empty());
    Bytes got = readWhilePumping(expected.size(), 10000);
    ASSERT_EQ(got.size(), expected.size());
    // Comparing from both beginnings needs equal lengths, which the assertion above ensures.
    auto differs = std::mismatch(got.begin(), got.end(), expected.begin());
    EXPECT_TRUE(got == expected) << "a reply cut, lost or out of order at byte "
                                 << (differs.first - got.begin());
    EXPECT_EQ(link().outgoingBytesHeld(), 0u);
    EXPECT_EQ(state().mode, PlayMode::Client);
}

TEST_F(SlowPeerTest, APeerThatNeverReadsIsClosedOnceTheQueuePassesItsBoundAndPlayGoesOn) {
    setBaseline(Screen::Finished);
    // Each round makes 2400 bytes of replies, so 200 rounds offer 480000, far more than the small
    // buffers and the queue can take. The change of mode ends the loop.
    for (std::int32_t round = 1; round <= 200 && state().mode == PlayMode::Client; ++round) {
        sendHeightsAndWait(150, round % 10 + 3);
        ASSERT_LE(link().outgoingBytesHeld(), 64u * 1024u);
    }
    ASSERT_EQ(state().mode, PlayMode::Single);
    // The baseline was set only once, before the rounds, so the log shows all that was written
    // since: the full queue first, then the close.
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"before", "send queue full: peer lost", "socket closed."}));
    EXPECT_FALSE(link().clientSocket() != 0 && link().clientSocket() != INVALID_SOCKET);
    EXPECT_EQ(link().outgoingBytesHeld(), 0u);
    EXPECT_TRUE(headlessMessageBoxes().empty());
    EXPECT_TRUE(rawSeesClose(peer, 5000));
    state().match.clearTimer = 0;
    headlessKey(Key::Enter);
    EXPECT_EQ(state().screen, Screen::LevelSelect) << "the game goes on alone";
}

} // namespace
