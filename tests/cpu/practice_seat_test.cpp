// The computer opponent inside the desktop program: a player's Session joins the seat from the
// practice menu over the in-process loopback network, both choose, and the game is played to one
// winner with the computer at its keys; the seat is done once the player leaves.
#include "cpu/practice_seat.h"
#include "game/session.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PracticeSeat, PlaysAPlayerWhoJoinsFromTheMenuToOneWinnerAndEndsWhenTheyLeave) {
    FakeSockets network;
    PracticeSeat seat(network, 3, 77);
    const int port = seat.start(0);
    ASSERT_GT(port, 0);
    EXPECT_FALSE(seat.ended());
    EXPECT_EQ(seat.keyDueAt(), -1) << "no key before a game";

    ScriptedHost host;
    Session player(host, network);
    player.start();
    player.connectToPractice(std::to_string(port).c_str(), 3);
    network.deliverAll();
    ASSERT_EQ(player.state().mode, PlayMode::Client);
    ASSERT_EQ(player.state().screen, Screen::LevelSelect);
    // The player chooses Super HARD and keeps still; the seat chooses a second later.
    for (int i = 0; i < 4; ++i) {
        player.onKeyRelease(Key::Down);
    }
    player.onKeyRelease(Key::Space);
    long long now = 0;
    long long seatKeys = 0;
    for (; now < 10 * 60 * 1000 && player.state().screen != Screen::Finished; now += 50) {
        // Keys due between two ticks come at their own times.
        const long long due = seat.keyDueAt();
        if (due >= 0 && due < now + 50) {
            const std::int32_t cursor = seat.session().state().match.cursor;
            seat.onKeyTime(std::max(due, now));
            seatKeys += seat.session().state().match.cursor != cursor;
        }
        seat.onTick(now);
        player.onTick();
        network.deliverAll();
    }
    network.deliverAll();
    ASSERT_EQ(player.state().screen, Screen::Finished) << "after " << now << " ms";
    EXPECT_EQ(player.state().match.result, MatchResult::YouLose);
    EXPECT_EQ(seat.session().state().match.result, MatchResult::YouWin);
    EXPECT_GT(seatKeys, 0);
    EXPECT_TRUE(host.boxes().empty());

    // The player leaves: the seat is done and serves nobody else.
    player.onCommand(Command::Disconnect);
    network.deliverAll();
    seat.onTick(now += 50);
    EXPECT_TRUE(seat.ended());
    EXPECT_EQ(seat.keyDueAt(), -1);
}

TEST(PracticeSeat, ASeatThatCannotListenSaysSo) {
    FakeSockets network;
    network.failNext(FakeSockets::Op::Listen, 10048);
    PracticeSeat seat(network, 1, 5);
    EXPECT_EQ(seat.start(0), 0);
    EXPECT_TRUE(seat.ended());
}

} // namespace
