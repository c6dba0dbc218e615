// Two Sessions in one process, each with its own Host, over one in-process loopback network: a
// server and a client connect, choose their levels and play a versus game to one winner, every
// message arriving as the other side sent it.
#include "game/session.h"
#include "rules/match.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"

#include <gtest/gtest.h>

namespace {

struct Player {
    explicit Player(FakeSockets& network, std::uint32_t ticksAtStart) : session(host, network) {
        host.setTickCount(ticksAtStart);
        session.start();
    }
    ScriptedHost host;
    Session session;
};

// Moves the level cursor to the level and chooses it.
void choose(Session& session, int level) {
    while (session.state().match.cursor != level) {
        session.onKeyRelease(Key::Down);
    }
    session.onKeyRelease(Key::Space);
}

TEST(TwoSessions, PlayAVersusGameToOneWinner) {
    FakeSockets network;
    Player server(network, 1111);
    Player client(network, 2222);

    server.host.answerDialog({true, "", "50000", {}});
    server.session.onKeyRelease(Key::F2);
    client.host.answerDialog({true, "localhost", "50000", {}});
    client.session.onKeyRelease(Key::F3);
    network.deliverAll();
    ASSERT_EQ(server.session.state().screen, Screen::LevelSelect);
    ASSERT_EQ(client.session.state().screen, Screen::LevelSelect);
    EXPECT_EQ(server.session.state().mode, PlayMode::Server);
    EXPECT_EQ(client.session.state().mode, PlayMode::Client);

    // The server plays Super HARD and does nothing; the client, at Super EASY, lasts longer.
    choose(server.session, 4);
    network.deliverAll();
    EXPECT_EQ(server.session.state().screen, Screen::WaitingForOpponent);
    EXPECT_EQ(client.session.state().opponentLevel, 4);
    choose(client.session, 0);
    network.deliverAll();
    ASSERT_EQ(server.session.state().screen, Screen::Playing);
    ASSERT_EQ(client.session.state().screen, Screen::Playing);

    // Every tick both wells rise by their pace and what each reports reaches the other.
    long long ticks = 0;
    while (ticks < 100000 && (server.session.state().screen == Screen::Playing ||
                              client.session.state().screen == Screen::Playing)) {
        server.session.onTick();
        client.session.onTick();
        network.deliverAll();
        ++ticks;
    }
    network.deliverAll();
    const SessionState& lost = server.session.state();
    const SessionState& won = client.session.state();
    EXPECT_EQ(lost.screen, Screen::Finished);
    EXPECT_EQ(won.screen, Screen::Finished);
    EXPECT_EQ(lost.match.result, MatchResult::YouLose);
    EXPECT_EQ(won.match.result, MatchResult::YouWin);
    // The winner heard the loser's last score and the loser the winner's answer to its loss.
    EXPECT_EQ(won.opponentScore, lost.match.score);
    EXPECT_EQ(lost.opponentScore, won.match.score);
    EXPECT_TRUE(server.host.boxes().empty());
    EXPECT_TRUE(client.host.boxes().empty());
    EXPECT_GT(server.host.framesPresented(), 0);

    // Enter on both sides leads back to level selection, with the connection still open.
    server.session.onKeyRelease(Key::Enter);
    network.deliverAll();
    EXPECT_EQ(server.session.state().screen, Screen::LevelSelect);
    EXPECT_EQ(client.session.state().screen, Screen::LevelSelect);
    EXPECT_TRUE(network.isOpen(client.session.link().clientSocket()));
}

// The two Sessions are apart: what one plays alone changes nothing of the other.
TEST(TwoSessions, OneSinglePlayBesideAnotherOnTheTitle) {
    FakeSockets network;
    Player alone(network, 5);
    Player other(network, 5);
    alone.session.onKeyRelease(Key::F1);
    alone.session.onKeyRelease(Key::Space);
    for (int i = 0; i < 200; ++i) {
        alone.session.onTick();
        other.session.onTick();
    }
    EXPECT_EQ(alone.session.state().screen, Screen::Playing);
    EXPECT_EQ(other.session.state().screen, Screen::Title);
    const SessionState untouched{};
    EXPECT_EQ(other.session.state().match.score, untouched.match.score);
    EXPECT_EQ(other.session.state().logText[0], '\0');
    EXPECT_EQ(network.posted(), 0u);
}

} // namespace
