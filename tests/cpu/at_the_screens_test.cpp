// The computer at a Session's screens, against a player's Session over the in-process loopback
// network on the game's 50 ms ticks: when it chooses on level selection and with which keys, how
// each return to level selection starts its wait again, and how long a result stays before Enter.
#include "cpu/at_the_screens.h"
#include "game/session.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"
#include "tests/session_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr long long TickMs = 50; // the game's tick

// The computer connected to a player's server, as vorlix-cpu --connect is, level selection seen
// at the tick at 0 ms; the keys the computer released, in order.
struct Rig {
    explicit Rig(int level)
        : computer(session, strength(3), 41, level, [this](Key key) {
              keys.push_back(key);
              session.onKeyRelease(key);
          }) {
        StartOptions serve;
        serve.connection = StartConnection::Serve;
        player.start(serve);
        StartOptions connect;
        connect.connection = StartConnection::Connect;
        session.start(connect);
        computer.begin(now);
        network.deliverAll();
        tick();
    }

    // One tick at the time now, the computer looking and acting after its Session's tick, as the
    // seat and the program do; the player is there while the computer is its client.
    void tick() {
        session.onTick();
        computer.see(now);
        computer.act(now, session.state().mode == PlayMode::Client);
        player.onTick();
        network.deliverAll();
    }
    // Ticks on to the time, the last tick at it.
    void runTo(long long ms) {
        while (now < ms) {
            now += TickMs;
            tick();
        }
    }
    // The player's Session sends the message as the game sends it (BackToSelect and Lost twice).
    void playerSendsBackToSelect() {
        SessionProbe::sendBackToSelect(player);
        network.deliverAll();
    }
    void playerSendsLost() {
        SessionProbe::sendLost(player);
        network.deliverAll();
    }
    // The computer's choice as the player heard it, and forgotten for the next.
    int takeLevelHeard() {
        const int level = player.state().opponentLevel;
        SessionProbe::state(player).opponentLevel = -1;
        return level;
    }
    long long keysOf(Key key) const { return std::count(keys.begin(), keys.end(), key); }
    Screen screen() const { return session.state().screen; }

    FakeSockets network;
    ScriptedHost host;
    Session session{host, network};
    std::vector<Key> keys;
    long long now = 0;
    ComputerAtTheScreens computer;
    ScriptedHost playerHost;
    Session player{playerHost, network};
};

TEST(ComputerAtTheScreens, ChoosesItsLevelASecondAfterLevelSelectionOpensWhereverTheCursorIs) {
    struct Case {
        int cursor;
        int level;
        std::vector<Key> keys;
    };
    const Key D = Key::Down;
    const Case cases[] = {
        {0, 2, {D, D, Key::Space}},
        {3, 1, {D, D, D, Key::Space}}, // past the last level to the first
        {4, 4, {Key::Space}},
        {1, 0, {D, D, D, D, Key::Space}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("cursor " + std::to_string(c.cursor) + ", level " + std::to_string(c.level));
        Rig rig(c.level);
        SessionProbe::state(rig.session).match.cursor = c.cursor;
        ASSERT_EQ(rig.screen(), Screen::LevelSelect);
        rig.takeLevelHeard();
        rig.runTo(ComputerAtTheScreens::ChooseAfterMs - TickMs);
        EXPECT_TRUE(rig.keys.empty()) << "a tick early";
        EXPECT_EQ(rig.screen(), Screen::LevelSelect);
        rig.runTo(ComputerAtTheScreens::ChooseAfterMs);
        EXPECT_EQ(rig.keys, c.keys);
        EXPECT_EQ(rig.takeLevelHeard(), c.level);
        EXPECT_EQ(rig.screen(), Screen::WaitingForOpponent);
        rig.runTo(3 * ComputerAtTheScreens::ChooseAfterMs);
        EXPECT_EQ(rig.keysOf(Key::Space), 1) << "one choice on one screen";
    }
}

// The player's answer that brings level selection back comes on each screen a choice leads to:
// while the computer waits for the player's choice, in play, and on the result.
TEST(ComputerAtTheScreens, EachReturnToLevelSelectionIsANewScreenToChooseOnASecondLater) {
    struct Case {
        const char* name;
        bool playerChoosesFirst;
        bool playerLoses;
        Screen sentBackFrom;
    };
    const Case cases[] = {
        {"waiting for the player's choice", false, false, Screen::WaitingForOpponent},
        {"in play", true, false, Screen::Playing},
        {"on the result", true, true, Screen::Finished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(3);
        if (c.playerChoosesFirst) {
            rig.player.onKeyRelease(Key::Space);
            rig.network.deliverAll();
        }
        rig.runTo(ComputerAtTheScreens::ChooseAfterMs);
        ASSERT_EQ(rig.takeLevelHeard(), 3);
        rig.runTo(rig.now + 500);
        if (c.playerLoses) {
            rig.playerSendsLost();
            rig.runTo(rig.now + 500);
        }
        ASSERT_EQ(rig.screen(), c.sentBackFrom);

        // Twice, as the game sends it; the second finds level selection already there.
        rig.playerSendsBackToSelect();
        rig.runTo(rig.now + TickMs);
        ASSERT_EQ(rig.screen(), Screen::LevelSelect);
        EXPECT_EQ(rig.computer.keyDueAt(), -1);
        const long long back = rig.now;
        const long long spaces = rig.keysOf(Key::Space);
        rig.runTo(back + ComputerAtTheScreens::ChooseAfterMs - TickMs);
        EXPECT_EQ(rig.keysOf(Key::Space), spaces) << "a tick early";
        rig.runTo(back + ComputerAtTheScreens::ChooseAfterMs);
        EXPECT_EQ(rig.keysOf(Key::Space), spaces + 1);
        EXPECT_EQ(rig.takeLevelHeard(), 3) << "the cursor stays on the level it chose before";
    }
}

TEST(ComputerAtTheScreens, LeavesTheResultOnScreenAWhileBeforeEnter) {
    Rig rig(0);
    rig.player.onKeyRelease(Key::Space);
    rig.network.deliverAll();
    rig.runTo(ComputerAtTheScreens::ChooseAfterMs + 500);
    ASSERT_EQ(rig.screen(), Screen::Playing);

    rig.playerSendsLost();
    rig.runTo(rig.now + TickMs);
    ASSERT_EQ(rig.screen(), Screen::Finished);
    EXPECT_EQ(rig.session.state().match.result, MatchResult::YouWin);
    EXPECT_EQ(rig.computer.keyDueAt(), -1);
    const long long shown = rig.now;
    rig.runTo(shown + ComputerAtTheScreens::EnterAfterMs - TickMs);
    EXPECT_EQ(rig.keysOf(Key::Enter), 0) << "a tick early";
    EXPECT_EQ(rig.screen(), Screen::Finished);
    rig.runTo(shown + ComputerAtTheScreens::EnterAfterMs);
    EXPECT_EQ(rig.keysOf(Key::Enter), 1);
    EXPECT_EQ(rig.screen(), Screen::LevelSelect);
    EXPECT_EQ(rig.player.state().screen, Screen::LevelSelect) << "the player is sent back too";
}

} // namespace
