// The connection of the command line: F2 or F3 pressed at start with the dialog's answers given,
// the dialog not shown, and the answer not left over for a later dialog.
#include "net/loopback_peer.h"
#include "game_fixture.h"

#include <cstdio>
#include <string>

namespace {

StartOptions optionsFor(StartConnection connection, const char* host, const std::string& port) {
    StartOptions options;
    options.connection = connection;
    std::snprintf(options.host, sizeof options.host, "%s", host);
    std::snprintf(options.port, sizeof options.port, "%s", port.c_str());
    return options;
}

TEST_F(SessionTest, ServeListensOnThePortAsF2AndItsAnswerDo) {
    const std::uint16_t port = freePort();
    headlessStart(1, optionsFor(StartConnection::Serve, "", std::to_string(port)));
    EXPECT_EQ(headlessServerDialogsShown(), 0);
    EXPECT_EQ(state().mode, PlayMode::Server);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"server waiting...", "start tcp server",
                                                    "socket OK", "bind OK", "listen OK"}));
    RawSocket peer = rawConnect(port);
    ASSERT_GE(peer.fd, 0);
    EXPECT_TRUE(pumpUntil([] { return state().screen == Screen::LevelSelect; }, 5000));
}

TEST_F(SessionTest, ConnectAndPracticeConnectAsF3AndItsAnswersDo) {
    for (StartConnection connection : {StartConnection::Connect, StartConnection::Practice}) {
        SCOPED_TRACE(connection == StartConnection::Connect ? "connect" : "practice");
        std::uint16_t port = 0;
        RawSocket listener = rawListen(&port);
        // Practice goes to the opponent's port on this machine, whatever host the options name.
        StartOptions options = connection == StartConnection::Connect
                                   ? optionsFor(connection, "127.0.0.1", std::to_string(port))
                                   : optionsFor(connection, "example.invalid", std::to_string(port));
        headlessStart(1, options);
        EXPECT_EQ(headlessClientDialogsShown(), 0);
        EXPECT_EQ(state().mode, PlayMode::Client);
        EXPECT_EQ(state().screen, Screen::LevelSelect);
        RawSocket accepted = rawAccept(listener, 5000);
        EXPECT_GE(accepted.fd, 0);
        EXPECT_TRUE(pumpUntil([] { return logHas("message: socket connected"); }, 5000));
        headlessReset();
        headlessStart();
    }
}

// The practice menu connects to the opponent's port on this machine as Connect and its answered
// dialog do, from any screen where Connect acts, and does nothing where Connect does nothing.
TEST_F(SessionTest, PracticeFromTheMenuConnectsWhereConnectActsAndNowhereElse) {
    struct Case {
        const char* name;
        Command before; // a command given first; Exit for none
        bool connects;
    };
    const Case cases[] = {
        {"on the title", Command::Exit, true},
        {"during play alone", Command::Single, false},
        {"while waiting for a player", Command::Wait, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headlessStart();
        if (c.before != Command::Exit) {
            headlessCommand(c.before);
        }
        std::uint16_t port = 0;
        RawSocket listener = rawListen(&port);
        const PlayMode modeBefore = state().mode;
        EXPECT_EQ(Session::practiceCanStart(state()), c.connects);
        headlessSession().connectToPractice(std::to_string(port).c_str(), 5);
        EXPECT_EQ(headlessSession().settings().practiceStrength, c.connects ? 5 : 3);
        EXPECT_EQ(headlessClientDialogsShown(), 0);
        if (c.connects) {
            EXPECT_EQ(state().mode, PlayMode::Client);
            EXPECT_EQ(state().screen, Screen::LevelSelect);
            RawSocket accepted = rawAccept(listener, 5000);
            EXPECT_GE(accepted.fd, 0);
            EXPECT_TRUE(pumpUntil([] { return logHas("message: socket connected"); }, 5000));
        } else {
            EXPECT_EQ(state().mode, modeBefore);
            EXPECT_FALSE(logHas("start session."));
        }
        // No answer is left for the next dialog, which the script cancels.
        headlessReset();
        headlessStart();
        headlessKey(Key::F3);
        EXPECT_EQ(headlessClientDialogsShown(), 1);
        headlessReset();
    }
}

TEST_F(SessionTest, TheTitleOpensNothingAndNoAnswerIsLeftForALaterDialog) {
    std::vector<unsigned char> before = snapshot();
    headlessStart(1, StartOptions{});
    EXPECT_EQ(snapshot(), before);
    // F3 now shows its dialog, which the script cancels.
    headlessKey(Key::F3);
    EXPECT_EQ(headlessClientDialogsShown(), 1);
    EXPECT_EQ(state().screen, Screen::Title);
}

} // namespace

// A server that keeps listening (the computer opponent's) serves client after client on one
// listening socket: whenever its client leaves, it waits on the title screen as a server just
// started, and counts the game that client ended, if any.
TEST_F(SessionTest, AServerThatKeepsListeningWaitsOnItsSocketForTheNextClient) {
    struct Case {
        const char* name;
        bool choose;         // both sides choose their level and the game starts
        bool peerLoses;      // the client reports its loss: the game ends
        std::uint32_t ended; // games ended once the client has left
    };
    const Case cases[] = {
        {"the client leaves on level selection", false, false, 0},
        {"the client leaves in play", true, false, 0},
        {"the client leaves as soon as the game has ended", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint16_t port = freePort();
        StartOptions options = optionsFor(StartConnection::Serve, "", std::to_string(port));
        options.keepListening = true;
        headlessStart(1, options);
        const SocketHandle listener = link().listenSocket();
        for (int client = 1; client <= 2; ++client) {
            SCOPED_TRACE("client " + std::to_string(client));
            RawSocket peer = rawConnect(port);
            ASSERT_GE(peer.fd, 0);
            ASSERT_TRUE(pumpUntil([] { return state().screen == Screen::LevelSelect; }, 5000));
            if (c.choose) {
                rawSend(peer, wireMessage({LevelChosen, 2}));
                ASSERT_TRUE(pumpUntil([] { return state().opponentLevel == 2; }, 5000));
                headlessKey(Key::Space);
                ASSERT_EQ(state().screen, Screen::Playing);
            }
            if (c.peerLoses) {
                rawSend(peer, joined({wireMessage({Lost, 0}), wireMessage({Lost, 0})}));
                ASSERT_TRUE(pumpUntil([] { return state().screen == Screen::Finished; }, 5000));
            }
            peer.close();
            ASSERT_TRUE(pumpUntil([] { return !link().peerAccepted(); }, 5000));
            EXPECT_EQ(state().screen, Screen::Title);
            EXPECT_EQ(state().mode, PlayMode::Server);
            EXPECT_EQ(state().opponentLevel, -1);
            EXPECT_EQ(state().gamesEnded, c.ended * static_cast<std::uint32_t>(client));
            EXPECT_EQ(link().listenSocket(), listener) << "it listens on a new socket";
            EXPECT_EQ(logLines().back(), "server waiting...");
        }
        headlessReset();
        headlessStart();
    }
}
