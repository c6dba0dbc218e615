// The server and client connections under the headless front end: the settings dialogs, every
// log line in order, the error boxes of each failure, and what each side does when the other
// arrives or leaves. Peers are raw loopback sockets.
#include "loopback_peer.h"

#include "../support.h"

#include "frontends/headless/headless.h"
#include "frontends/posix/posix_sockets.h"
#include "game/session.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Lines;

// Tells from the value alone, without asking the system. A link that has made no socket yet holds
// 0, so 0 counts as closed just as INVALID_SOCKET does.
bool isOpen(SocketHandle socket) {
    return socket != 0 && socket != INVALID_SOCKET;
}

// The descriptors this process holds open now.
int openDescriptors() {
    // The listing includes "." and ".." and the descriptor opened to read it, so the number is too
    // high by the same amount each time. Only the difference between two counts means anything.
    DIR* listing = opendir("/proc/self/fd");
    int count = 0;
    while (listing != nullptr && readdir(listing) != nullptr) {
        ++count;
    }
    if (listing != nullptr) {
        closedir(listing);
    }
    return count;
}

Lines lastLogLines(std::size_t count) {
    Lines lines = logLines();
    // With fewer lines than asked for, all of them are returned.
    return Lines(lines.end() - static_cast<long>(std::min(count, lines.size())), lines.end());
}

class ConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override { headlessStart(); }
    // This runs even when an ASSERT ends a test early, so no connection is carried into the next
    // test. Tests that have already closed both sides pass through here too, so both calls have to
    // work with nothing open.
    void TearDown() override {
        SessionProbe::closeClient(session());
        SessionProbe::stopServer(session());
        headlessReset();
    }

    // F2 on the title screen with OK on the port.
    void startServerOn(std::uint16_t port) {
        // The answer is set before the key because the dialog opens and is answered while the key
        // is being handled. When headlessKey returns, the server has been started or has failed.
        headlessAnswerDialog({DialogOk, std::to_string(port), ""});
        headlessKey(Key::F2);
    }
    // F3 on the title screen with OK on host and port.
    void connectTo(const std::string& host, std::uint16_t port) {
        headlessAnswerDialog({DialogOk, host, std::to_string(port)});
        headlessKey(Key::F3);
    }
    void expectOneBox(const std::string& text) {
        // A failed ASSERT leaves only this helper, not the test that called it, and the boxes then
        // stay uncleared.
        ASSERT_EQ(headlessMessageBoxes().size(), 1u);
        EXPECT_EQ(headlessMessageBoxes()[0].caption, "ERROR");
        EXPECT_EQ(headlessMessageBoxes()[0].text, text);
        // Cleared so that the next call in the same test counts from zero.
        headlessClearMessageBoxes();
    }
};

TEST(PortText, IsReadAsTheDialogsReadIt) {
    struct Case {
        const char* text;
        std::uint16_t port;
    };
    // Leading white space and one sign are taken, then digits up to the first other character, so
    // "0x50" is 0. Only the low 16 bits are kept: 70000 - 65536 = 4464, and -1 is 65535. The 26
    // nines are 10^26 - 1, and 10^26 is a multiple of 65536, which gives 65535 again.
    const Case cases[] = {
        {"50000", 50000},
        {"  123abc", 123},
        {"\t\n\v\f\r 7", 7},
        {"+80", 80},
        {"70000", 4464},
        {"-1", 65535},
        {"65536", 0},
        {"abc", 0},
        {"0x50", 0},
        {"", 0},
        {"- 5", 0},
        {"+-5", 0},
        // Wraps at 32 bits: 2^32 + 50000, and a run of digits far past any width.
        {"4295017296", 50000},
        {"99999999999999999999999999", 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parsePortText(c.text), c.port) << '"' << c.text << '"';
    }
}

TEST_F(ConnectionTest, ServerListensAcceptsAClientAndRefusesASecond) {
    const std::uint16_t port = freePort();
    startServerOn(port);
    EXPECT_EQ(logLines(), (Lines{"server waiting...", "start tcp server", "socket OK", "bind OK",
                                 "listen OK"}));
    EXPECT_EQ(state().screen, Screen::Title) << "the server waits on the title screen";
    EXPECT_EQ(link().serverPort(), port);

    // The client arrives during a clear of a single game played meanwhile.
    state().screen = Screen::Playing;
    state().match.clearTimer = 4;
    RawSocket client = rawConnect(port);
    ASSERT_GE(client.fd, 0);
    // The system completes the client's connect as soon as the port listens. The game learns of it
    // only when the pump delivers the notification, so nothing has changed before this wait.
    ASSERT_TRUE(pumpUntil([] { return state().screen == Screen::LevelSelect; }, 2000));
    EXPECT_EQ(logLines(),
              (Lines{"server waiting...", "start tcp server", "socket OK", "bind OK", "listen OK",
                     "message : accept", "server session start", "accept!"}));
    EXPECT_EQ(link().peerAccepted(), 1);
    // The peer is the accepted socket, not the listening one, which stays open and is how a second
    // client can still arrive.
    EXPECT_EQ(link().peerSocket(), link().acceptedSocket());
    EXPECT_EQ(state().match.clearTimer, 0) << "keys work again on level selection";
    EXPECT_TRUE(headlessMessageBoxes().empty());

    // While a client is accepted the server dialog is refused without a word.
    const int dialogs = headlessServerDialogsShown();
    // The refusal leaves no box and no log line, so the count of dialogs shown is what proves that
    // none opened.
    SessionProbe::openServerDialog(session());
    EXPECT_EQ(headlessServerDialogsShown(), dialogs);
    EXPECT_EQ(logLines().back(), "accept!");

    // A second client is closed at once; the first connection carries on.
    const SocketHandle first = link().peerSocket();
    // This connect succeeds, since the port still listens. The refusal reaches the second client
    // only as a close of a connection already made.
    RawSocket second = rawConnect(port);
    ASSERT_GE(second.fd, 0);
    ASSERT_TRUE(pumpUntil([] { return logLines().back() == "second client closed"; }, 2000));
    EXPECT_TRUE(rawSeesClose(second, 2000));
    EXPECT_EQ(link().peerSocket(), first);
    EXPECT_EQ(state().screen, Screen::LevelSelect);
    // A score that arrives shows that the first connection is still read, not merely still open.
    rawSend(client, wireMessage({ScoreReport, 640, 2}));
    EXPECT_TRUE(pumpUntil([] { return state().opponentScore == 640; }, 2000));

    // The client leaves: the server stops and plays on alone.
    state().screen = Screen::Playing;
    // Playing is set first so that the check below can tell that losing the client does not throw
    // the player out of a game.
    client.close();
    ASSERT_TRUE(pumpUntil([] { return state().mode == PlayMode::Single; }, 2000));
    EXPECT_EQ(lastLogLines(2), (Lines{"message : client closed", "server exit."}));
    EXPECT_EQ(state().screen, Screen::Playing);
    EXPECT_EQ(link().peerAccepted(), 0);
    EXPECT_FALSE(isOpen(link().listenSocket()));
    EXPECT_FALSE(isOpen(link().acceptedSocket()));
    EXPECT_LT(rawConnect(port).fd, 0) << "the server no longer listens";
}

TEST_F(ConnectionTest, AServerThatCannotStartSaysWhyAndCanStartAgain) {
    std::uint16_t taken = 0;
    // The port is taken only while this socket is open, so it has to last until the server has
    // tried to bind.
    RawSocket holder = rawListen(&taken);
    startServerOn(taken);
    expectOneBox("socket Bindエラー");
    // The failed bind adds no line of its own: the log ends at the last step that worked, and only
    // the box tells of the failure.
    EXPECT_EQ(logLines(), (Lines{"server waiting...", "start tcp server", "socket OK"}));
    EXPECT_EQ(state().mode, PlayMode::Server);
    EXPECT_EQ(state().screen, Screen::Title);
    EXPECT_FALSE(isOpen(link().listenSocket())) << "the failed start closed its socket";

    // F2 is pressed again with nothing reset in between, so the failed start must have left the
    // title screen and the link ready for another.
    startServerOn(freePort());
    EXPECT_TRUE(headlessMessageBoxes().empty());
    EXPECT_EQ(logLines().back(), "listen OK");
}

TEST_F(ConnectionTest, CancelledDialogsLeaveTheModeChosenAndNothingOpen) {
    struct Case {
        Key key;
        PlayMode mode;
        const char* firstLine;
    };
    const Case cases[] = {{Key::F2, PlayMode::Server, "server waiting..."},
                          {Key::F3, PlayMode::Client, "接続中..."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        // Each case starts afresh, so the log holds this case's one line and the sockets are back
        // at 0.
        headlessStart();
        // The texts are filled in although the dialog is cancelled, so a game that ignored the
        // cancel would go on to use them.
        headlessAnswerDialog({DialogCancel, "1", "2"});
        headlessKey(c.key);
        EXPECT_EQ(state().mode, c.mode);
        EXPECT_EQ(state().screen, Screen::Title);
        EXPECT_EQ(logLines(), (Lines{c.firstLine}));
        // 0 and not INVALID_SOCKET: no socket was even asked for.
        EXPECT_EQ(link().listenSocket(), 0u);
        EXPECT_EQ(link().clientSocket(), 0u);
        EXPECT_TRUE(headlessMessageBoxes().empty());
    }
}

TEST_F(ConnectionTest, StopsAndClosesNeverTouchASocketTheyNoLongerHold) {
    // A stopped server, then a client connection that may reuse its descriptor number.
    startServerOn(freePort());
    SessionProbe::stopServer(session());
    std::uint16_t port = 0;
    RawSocket listener = rawListen(&port);
    state().screen = Screen::Title;
    connectTo("127.0.0.1", port);
    // An address needs no lookup and is connected to within the key press, so the listener can
    // accept without any pumping.
    RawSocket server = rawAccept(listener, 2000);
    ASSERT_GE(server.fd, 0);

    // The server's socket is long closed, and its number may now be the client's. Each stop still
    // logs its line but must close nothing.
    SessionProbe::stopServer(session());
    SessionProbe::stopServer(session());
    EXPECT_EQ(lastLogLines(2), (Lines{"server exit.", "server exit."}));
    // No close may come, so this waits out the full 100 ms.
    EXPECT_FALSE(rawSeesClose(server, 100)) << "the client connection is still open";

    SessionProbe::closeClient(session());
    EXPECT_TRUE(rawSeesClose(server, 2000));
    // The second close finds nothing to close and must raise no error box.
    SessionProbe::closeClient(session());
    EXPECT_EQ(logLines().back(), "socket closed.");
    EXPECT_TRUE(headlessMessageBoxes().empty());
}

TEST_F(ConnectionTest, ClientConnectsWithItsLogLinesAndLeavesWhenTheServerDoes) {
    std::uint16_t port = 0;
    RawSocket listener = rawListen(&port);
    state().match.clearTimer = 0;
    connectTo("localhost", port);
    EXPECT_EQ(state().screen, Screen::LevelSelect)
        << "level selection shows before the connection is made";
    EXPECT_EQ(link().peerSocket(), link().clientSocket());
    // The server listens on 127.0.0.1 alone, as a program of IPv4 alone does: the connect to
    // ::1, the first address of "localhost", is refused and 127.0.0.1 is tried.
    ASSERT_TRUE(pumpUntil([&] { return waitReadable(listener.fd, 0); }, 2000));
    RawSocket server = rawAccept(listener, 2000);
    ASSERT_GE(server.fd, 0);
    ASSERT_TRUE(pumpUntil([] { return logHas("message: socket connected"); }, 2000));
    // The first four lines are written during the key press and the last two when the connection
    // is made. The last names the address that answered, not the "localhost" that was typed.
    EXPECT_EQ(logLines(), (Lines{"接続中...", "start session.", " socket4-1",
                                 "start session - exit", "message: socket connected",
                                 "connected to 127.0.0.1:" + std::to_string(port)}));
    EXPECT_EQ(link().peerSocket(), link().clientSocket());

    rawSend(server, wireMessage({LevelChosen, 2}));
    ASSERT_TRUE(pumpUntil([] { return state().opponentLevel == 2; }, 2000));

    state().screen = Screen::Playing;
    server.close();
    ASSERT_TRUE(pumpUntil([] { return state().mode == PlayMode::Single; }, 2000));
    EXPECT_EQ(lastLogLines(2), (Lines{"message : socket closed", "socket closed."}));
    EXPECT_EQ(state().screen, Screen::Playing);
    EXPECT_FALSE(isOpen(link().clientSocket()));
    EXPECT_TRUE(headlessMessageBoxes().empty());
}

TEST_F(ConnectionTest, AFailedConnectionReturnsToTheTitleAndCanBeTriedAgain) {
    // Kept for the whole test, because both cases and their retries run while this port must go on
    // refusing.
    std::uint16_t refusing = 0;
    RawSocket notListening = rawRefusingPort(&refusing);
    struct Case {
        const char* name;
        std::string host;
        std::uint16_t port;
        std::string box;
        std::string lastLine;
    };
    // The boxes show Winsock's numbers on this platform too: 10061 is connection refused and 11001
    // is host not found. Names under .invalid are reserved and never resolve.
    const Case cases[] = {
        {"refused", "127.0.0.1", refusing, "connect ERROR 10061", "error4"},
        {"unknown host", "nowhere.invalid", refusing, "host not found ERROR 11001",
         "host not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headlessStart();
        connectTo(c.host, c.port);
        // A refusal may be told by the connect call itself or by its completion.
        pumpUntil([] { return !headlessMessageBoxes().empty(); }, 2000);
        expectOneBox(c.box);
        EXPECT_EQ(logLines().back(), c.lastLine);
        EXPECT_FALSE(logHas("message: socket connected"));
        EXPECT_EQ(state().screen, Screen::Title);
        // The failure gives up the screen but not the mode, which stays Client until something
        // else is chosen.
        EXPECT_EQ(state().mode, PlayMode::Client);
        EXPECT_FALSE(isOpen(link().clientSocket()));

        // The retry follows straight on from the failure, without a restart, so anything the
        // failed attempt left behind would get in its way.
        std::uint16_t port = 0;
        RawSocket listener = rawListen(&port);
        connectTo("127.0.0.1", port);
        RawSocket server = rawAccept(listener, 2000);
        ASSERT_GE(server.fd, 0);
        EXPECT_TRUE(pumpUntil([] { return logHas("message: socket connected"); }, 2000));
        EXPECT_EQ(state().screen, Screen::LevelSelect);
        SessionProbe::closeClient(session());
    }
}

TEST_F(ConnectionTest, AFailureBoxClosesTheSocketItFailedOnNotOneMadeWhileItWasOpen) {
    std::uint16_t taken = 0;
    RawSocket holder = rawListen(&taken);
    std::uint16_t refusing = 0;
    RawSocket notListening = rawRefusingPort(&refusing);
    std::uint16_t serverPort = 0;
    RawSocket server = rawListen(&serverPort);
    // The failure's own log line, if it has one, comes after its box and so after whatever the
    // player did in the box.
    struct Path {
        const char* name;
        // Brings about the failure and returns only after its box has been shown and closed.
        std::function<void()> fail;
        std::string box;
        std::string line;
    };
    // The four fail at different points: in the bind, in the lookup, inside the connect call, and
    // when the connect completes. A TCP connect to the broadcast address is turned down by the
    // call itself, with 10051, network unreachable.
    const Path paths[] = {
        {"bind", [&] { startServerOn(taken); }, "socket Bindエラー", ""},
        {"host lookup", [&] { connectTo("nowhere.invalid", refusing); },
         "host not found ERROR 11001", "host not found"},
        {"connect call", [&] { connectTo("255.255.255.255", refusing); }, "connect ERROR 10051",
         "error4"},
        {"refused connect",
         [&] {
             connectTo("127.0.0.1", refusing);
             // The refusal may come only with a later notification, so this path has to pump until
             // its box appears.
             pumpUntil([] { return !headlessMessageBoxes().empty(); }, 2000);
         },
         "connect ERROR 10061", "error4"},
    };
    for (const Path& path : paths) {
        for (bool newServer : {true, false}) {
            SCOPED_TRACE(std::string(path.name) + (newServer ? ", new server" : ", new client"));
            headlessStart();
            // Counted with the test's own listeners already open, so the difference later is the
            // game's sockets alone.
            const int before = openDescriptors();
            const std::uint16_t newPort = freePort();
            // Set up before the failure, this runs inside it, while its box is open. When the box
            // closes, the link already holds the new socket, and the failure must still close the
            // one it began with.
            headlessWhileNextBoxOpen([&] {
                if (newServer) {
                    startServerOn(newPort);
                } else {
                    connectTo("127.0.0.1", serverPort);
                }
            });
            path.fail();
            ASSERT_EQ(headlessMessageBoxes().size(), 1u);
            EXPECT_EQ(headlessMessageBoxes()[0].text, path.box);
            // One more than before: two more would mean that the failed socket was left open, none
            // that the new one was closed too. The exchange with a peer below shows that the one
            // left is the new one.
            EXPECT_EQ(openDescriptors(), before + 1) << "the failed socket is closed, the new open";
            std::vector<std::string> lines = logLines();
            if (!path.line.empty()) {
                ASSERT_GE(lines.size(), 2u);
                EXPECT_EQ(lines.back(), path.line);
                // With the failure's own line taken off, the last line must be the one the new
                // server or client wrote while the box was open.
                lines.pop_back();
            }
            EXPECT_EQ(lines.back(), newServer ? "listen OK" : "start session - exit");
            if (newServer) {
                // A client that gets accepted shows that the new server is still listening and
                // still watched.
                RawSocket client = rawConnect(newPort);
                ASSERT_GE(client.fd, 0);
                EXPECT_TRUE(pumpUntil([] { return link().peerAccepted() == 1; }, 2000));
                EXPECT_EQ(state().screen, Screen::LevelSelect);
            } else {
                RawSocket accepted = rawAccept(server, 2000);
                ASSERT_GE(accepted.fd, 0);
                EXPECT_TRUE(pumpUntil([] { return logHas("message: socket connected"); }, 2000));
                EXPECT_TRUE(isOpen(link().clientSocket()));
                EXPECT_EQ(state().screen, Screen::LevelSelect);
                EXPECT_FALSE(rawSeesClose(accepted, 50));
            }
            EXPECT_EQ(headlessMessageBoxes().size(), 1u);
            // Either side may be the open one, so both are closed. The next pass then counts its
            // descriptors and boxes from a clean start.
            SessionProbe::closeClient(session());
            SessionProbe::stopServer(session());
            headlessClearMessageBoxes();
        }
    }
}

TEST_F(ConnectionTest, ANotificationForASocketClosedSinceIsDropped) {
    // A server whose client is sending when Esc closes it, with the client's data still
    // notified; then a client connection that takes a freed descriptor number.
    std::uint16_t serverPort = 0;
    RawSocket listener = rawListen(&serverPort);
    const std::uint16_t port = freePort();
    startServerOn(port);
    RawSocket client = rawConnect(port);
    ASSERT_TRUE(pumpUntil([] { return state().screen == Screen::LevelSelect; }, 2000));
    // Noted while the server runs, since the link no longer gives these handles once Escape has
    // closed them.
    const SocketHandle olds[] = {link().listenSocket(), link().acceptedSocket()};
    rawSend(client, wireMessage({ScoreReport, 640, 2}));
    headlessKey(Key::Escape);
    EXPECT_EQ(state().screen, Screen::Title);
    // Stands for a notification queued before the close and delivered after it. It names the
    // accepted socket, which the link has given up.
    headlessSockets().post(&session(),
                           SocketEvent{SocketSide::Server, olds[1], SocketEventKind::Read, 0});
    headlessPump(0);
    EXPECT_TRUE(headlessMessageBoxes().empty());

    connectTo("127.0.0.1", serverPort);
    RawSocket server = rawAccept(listener, 2000);
    ASSERT_GE(server.fd, 0);
    ASSERT_TRUE(pumpUntil([] { return logHas("message: socket connected"); }, 2000));
    // The low 32 bits of a handle are the descriptor number, and a new descriptor takes the lowest
    // one free. The old listener and the new client therefore share a number, and the number alone
    // cannot tell a late notification from a current one.
    EXPECT_EQ(link().clientSocket() & 0xFFFFFFFFu, olds[0] & 0xFFFFFFFFu) << "the number is reused";
    rawSend(server, wireMessage({ScoreReport, 320, 2}));
    // The 320 must be waiting before the old notifications are delivered. If one of them were
    // taken for the new socket's, the read would find it and change the score.
    ASSERT_TRUE(waitReadable(static_cast<int>(link().clientSocket()), 1000));
    for (SocketHandle old : olds) {
        for (SocketSide side : {SocketSide::Server, SocketSide::Client}) {
            headlessSockets().post(&session(), SocketEvent{side, old, SocketEventKind::Read, 0});
            headlessSockets().post(&session(), SocketEvent{side, old, SocketEventKind::Close, 0});
        }
    }
    state().opponentScore = 0;
    // Two sockets, two sides and two kinds make 8. The new socket's own notification is not among
    // them and comes with a later pump, which is when the 320 is read.
    EXPECT_EQ(headlessPump(0), 8);
    EXPECT_EQ(state().opponentScore, 0) << "nothing read on an old socket's behalf";
    EXPECT_TRUE(isOpen(link().clientSocket()));
    EXPECT_TRUE(pumpUntil([] { return state().opponentScore == 320; }, 2000));
    EXPECT_TRUE(headlessMessageBoxes().empty());
}

TEST_F(ConnectionTest, DialogTextsAreReadUpToTheirBuffers) {
    // 58 blanks and "500017": the 64th character falls outside the 63 that are read.
    headlessAnswerDialog({DialogOk, std::string(58, ' ') + "500017", ""});
    headlessKey(Key::F2);
    // Read whole, 500017 would wrap to 41265, so 50001 shows that the last digit was dropped.
    EXPECT_EQ(link().serverPort(), 50001);
    SessionProbe::stopServer(session());

    // The host's 1024th character is cut off, leaving a reserved name that is never looked up.
    const std::string host = std::string(1015, 'a') + ".invalid" + "x";
    const std::string port = std::string(1018, ' ') + "500017";
    // The box check at the end counts every box since the last clear, so any from the server's
    // part must go first.
    headlessClearMessageBoxes();
    headlessAnswerDialog({DialogOk, host, port});
    state().screen = Screen::Title;
    headlessKey(Key::F3);
    EXPECT_EQ(std::strlen(SessionProbe::clientHostText(session())), 1023u);
    EXPECT_EQ(parsePortText(SessionProbe::clientPortText(session())), 50001);
    expectOneBox("host not found ERROR 11001");
}

} // namespace
