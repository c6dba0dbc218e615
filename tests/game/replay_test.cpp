// Every game is recorded and its replay shows the frames the player saw: seeded single games with
// random keys, versus games between two Sessions and against a peer of scripted bytes (attacks,
// messages cut across reads, the peer leaving, the window closed mid-game), taking control at a
// chosen tick, and every kind of bad file refused with its fault.
#include "tests/game/replay_fixture.h"

#include "game/replay_file.h"
#include "game/replay_player.h"
#include "game/replay_watch.h"
#include "game/session.h"
#include "net/codec.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/session_probe.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

// One side of a game: its host, the shelf its recordings land on and the Session between them. A
// test closes the window by resetting session, after which host.frames and shelf.kept are still
// there to compare, so whatever touches session after that has to allow for null.
struct Player {
    Player(FakeSockets& network, std::uint32_t seed) {
        // Set before the Session is made, so the case's value is already in place whenever the
        // Session first asks the host for it.
        host.ticksAtStart = seed;
        session = std::make_unique<Session>(host, network);
        host.watch(*session);
        session->setReplayShelf(&shelf);
        session->start();
    }
    // False as well once session has been reset, which lets the tick loops end in the same way for
    // a closed window and a finished game.
    bool playing() const { return session && session->state().screen == Screen::Playing; }

    FrameHashingHost host;
    MemoryShelf shelf;
    // Declared last so that it is destroyed first, while the host and the shelf it was given
    // pointers and references to still exist.
    std::unique_ptr<Session> session;
};

// Steps the cursor with Down alone and then confirms with Space. The loop has no other way out, so
// the session must be on level selection and level must be one the cursor can reach.
void chooseLevel(Session& session, int level) {
    while (session.state().match.cursor != level) {
        session.onKeyRelease(Key::Down);
    }
    session.onKeyRelease(Key::Space);
}

// Now and then a key, as a player at the keys presses them.
void maybePressKey(Player& player, std::mt19937& random, int oneIn) {
    // No number is drawn for a side that is not playing, so in a versus game the sequence shifts
    // once one side has stopped; it is still the same on every run. A oneIn of 1 presses a key on
    // every call, 9 on about every ninth, and 0 is not allowed because it is the divisor.
    if (player.playing() && static_cast<int>(random() % static_cast<unsigned>(oneIn)) == 0) {
        player.session->onKeyRelease(randomPlayKey(random));
    }
}

// Checks only that the bytes can be read, not that the game in them plays out as stated;
// openReplay does that. An ASSERT cannot be used in a function that returns a value, so after a
// fault the test goes on with whatever replay holds.
Replay readBack(const std::vector<std::uint8_t>& bytes) {
    Replay replay;
    EXPECT_EQ(readReplay(bytes.data(), bytes.size(), replay).fault, ReplayFault::None);
    return replay;
}

struct SingleCase {
    const char* name;
    std::uint32_t seed;
    int level;
    int keyOneIn; // a key on one tick in this many
    // For the cases that should top out this is only a bound. A game that reached it would be cut
    // off by the reset that follows, and its ending would no longer match the expected one.
    int maxTicks; // the window closes then, mid-game
    ReplayEnding ending;
    const char* levelName;
};

const SingleCase singleCases[] = {
    {"SuperEasyToItsTopOut", 11, 0, 9, 40000, ReplayEnding::ToppedOut, "super-easy"},
    {"SuperHardBusyKeys", 22, 4, 1, 40000, ReplayEnding::ToppedOut, "super-hard"},
    {"NormalClosedMidGame", 33, 2, 2, 700, ReplayEnding::WindowClosed, "normal"},
    {"HardSlowKeys", 44, 3, 6, 40000, ReplayEnding::ToppedOut, "hard"},
};

class SingleReplay : public testing::TestWithParam<SingleCase> {};

// Plays a seeded game live while the host hashes its frames, then plays the kept bytes in a fresh
// run and compares the two lists of hashes. One differing frame anywhere, or one too many, fails
// the case.
TEST_P(SingleReplay, ShowsEveryFrameThePlayerSaw) {
    const SingleCase& c = GetParam();
    FakeSockets network;
    Player player(network, c.seed);
    std::mt19937 random(c.seed);
    player.session->onKeyRelease(Key::F1);
    chooseLevel(*player.session, c.level);
    ASSERT_TRUE(player.playing());
    for (int tick = 0; tick < c.maxTicks && player.playing(); ++tick) {
        maybePressKey(player, random, c.keyOneIn);
        player.session->onTick();
    }
    // For the case stopped at 700 ticks this is what ends the recording. For a game that has
    // already topped out it must add nothing, which the count of one kept replay below confirms.
    player.session.reset(); // the window closes
    ASSERT_EQ(player.shelf.kept.size(), 1u);
    const MemoryShelf::Kept& kept = player.shelf.kept[0];
    EXPECT_EQ(kept.mode, "single");
    EXPECT_EQ(kept.level, c.levelName);
    const Replay replay = readBack(kept.bytes);
    EXPECT_EQ(replay.ending, c.ending);
    EXPECT_EQ(replay.start.level, c.level);
    // Guards the comparison below: two empty or very short lists would agree without showing
    // anything.
    EXPECT_GT(player.host.frames.size(), 100u);
    EXPECT_EQ(replayFrames(kept.bytes), player.host.frames);
}

INSTANTIATE_TEST_SUITE_P(Games, SingleReplay, testing::ValuesIn(singleCases),
                         [](const testing::TestParamInfo<SingleCase>& info) {
                             // GoogleTest builds the test's name from this, so the names in the
                             // table hold only letters and digits, with no spaces or dashes.
                             return std::string(info.param.name);
                         });

// A game of the title's F1 after a top-out carries marks and chain over: its replay starts from
// them too.
TEST(SingleReplay, TheSecondGameOfASessionStartsFromWhatTheFirstLeft) {
    FakeSockets network;
    Player player(network, 5);
    std::mt19937 random(5);
    player.session->onKeyRelease(Key::F1);
    for (int game = 0; game < 3; ++game) {
        // The host keeps adding to one list, so it is emptied before each game. This has to come
        // before the level is chosen, since that choice starts the game and its first frame
        // belongs to it.
        player.host.frames.clear();
        chooseLevel(*player.session, 4);
        // Taken after the level choice and before the first tick, so it is the very Match the
        // recording has to start from.
        const Match atStart = player.session->state().match;
        for (int tick = 0; tick < 40000 && player.playing(); ++tick) {
            maybePressKey(player, random, 2);
            player.session->onTick();
        }
        ASSERT_EQ(player.session->state().screen, Screen::Finished);
        // Each finished game adds one replay: one after game 0, three after game 2. The newest is
        // at the back.
        ASSERT_EQ(player.shelf.kept.size(), static_cast<std::size_t>(game + 1));
        EXPECT_EQ(replayFrames(player.shelf.kept.back().bytes), player.host.frames);
        // The replay's game starts with the Match the game started with, carried fields and all.
        const Replay replay = readBack(player.shelf.kept.back().bytes);
        FakeSockets none;
        ReplayRun run(none);
        run.session.startReplay(replay);
        EXPECT_TRUE(sameMatch(run.session.state().match, atStart)) << "game " << game;
        // Without this the test could pass on games that carried nothing over, and the comparison
        // with atStart would say little about carried fields.
        if (game > 0) {
            EXPECT_NE(replay.start.chain, 0) << "a game before left a chain";
        }
        // Leaves the Finished screen, so that the next round can choose a level in the same
        // Session. A new Session would have nothing carried over.
        player.session->onKeyRelease(Key::Enter);
    }
}

// A player whose keys are bound elsewhere: the replay keeps what each key did, and plays it with
// the game's own bindings to the same frames.
TEST(SingleReplay, KeysBoundElsewhereReplayByWhatTheyDid) {
    FakeSockets network;
    Player player(network, 606);
    Settings settings;
    // Moves the four play actions to letters, so a recording of the raw keys would hold W, S, A
    // and D.
    settings.keys.keys[static_cast<int>(Action::RowUp)] = Key::W;
    settings.keys.keys[static_cast<int>(Action::RowDown)] = Key::S;
    settings.keys.keys[static_cast<int>(Action::RotateLeft)] = Key::A;
    settings.keys.keys[static_cast<int>(Action::RotateRight)] = Key::D;
    // The bindings are in force before the game starts, so the whole recording is made under them.
    player.session->useSettings(settings);
    player.session->onKeyRelease(Key::F1);
    player.session->onKeyRelease(Key::Space);
    ASSERT_TRUE(player.playing());
    std::mt19937 random(606);
    // The four letters now bound, plus two arrows whose actions were moved away. Whatever those
    // two do in the live game, the replay has to show the same.
    const Key bound[] = {Key::W, Key::S, Key::A, Key::D, Key::Left, Key::Up};
    for (int tick = 0; tick < 40000 && player.playing(); ++tick) {
        if (random() % 3 == 0) {
            player.session->onKeyRelease(bound[random() % 6]);
        }
        player.session->onTick();
    }
    ASSERT_EQ(player.shelf.kept.size(), 1u);
    const Replay replay = readBack(player.shelf.kept[0].bytes);
    ASSERT_FALSE(replay.events.empty());
    // The recording may name only the arrows, the keys the replay's own bindings understand. A
    // letter here would mean that the key itself was kept and not what it did.
    for (const ReplayEvent& event : replay.events) {
        EXPECT_TRUE(event.key == Key::Up || event.key == Key::Down || event.key == Key::Left ||
                    event.key == Key::Right);
    }
    EXPECT_EQ(replayFrames(player.shelf.kept[0].bytes), player.host.frames);
}

// With replays switched off in the settings a finished game is kept nowhere.
TEST(SingleReplay, NoneIsKeptWhenTheSettingsSwitchThemOff) {
    FakeSockets network;
    Player player(network, 9);
    Settings settings;
    settings.replays = false;
    player.session->useSettings(settings);
    player.session->onKeyRelease(Key::F1);
    chooseLevel(*player.session, 4);
    for (int tick = 0; tick < 40000 && player.playing(); ++tick) {
        player.session->onTick();
    }
    // Shows that a game was really played to its end, so that the empty shelf below comes from the
    // setting and not from a game that never finished.
    EXPECT_EQ(player.session->state().screen, Screen::Finished);
    EXPECT_TRUE(player.shelf.kept.empty());
}

// Two Sessions over the in-process network, each recording its side.
struct VersusCase {
    const char* name;
    std::uint32_t serverSeed, clientSeed;
    int serverLevel, clientLevel;
    // The loop's ticks count from 0, so -1 is never reached and nobody leaves.
    int leaveAtTick; // -1: played to one winner
    enum Leaving { None, ClientDisconnects, ServerWindowCloses, ServerEndsWaiting } leaving;
    ReplayEnding serverEnding, clientEnding;
};

// Leaving does not end the other side's game: the side left alone plays on until it tops out, so
// its ending is ToppedOut and not Won. Only the side whose own window closes gets WindowClosed,
// and Won and Lost come only from a game both play through.
const VersusCase versusCases[] = {
    {"ToOneWinner", 101, 202, 4, 3, -1, VersusCase::None, ReplayEnding::Won, ReplayEnding::Lost},
    {"ClientDisconnectsMidGame", 303, 404, 3, 2, 300, VersusCase::ClientDisconnects,
     ReplayEnding::ToppedOut, ReplayEnding::ToppedOut},
    {"ServerWindowClosedMidGame", 505, 606, 2, 2, 250, VersusCase::ServerWindowCloses,
     ReplayEnding::WindowClosed, ReplayEnding::ToppedOut},
    {"ServerEndsWaitingMidGame", 707, 808, 3, 4, 60, VersusCase::ServerEndsWaiting,
     ReplayEnding::ToppedOut, ReplayEnding::ToppedOut},
};

class VersusReplay : public testing::TestWithParam<VersusCase> {};

// Both sessions run in one thread over one fake network, and nothing passes between them until
// deliverAll. Each side records for itself, so the two replays are checked apart, each against the
// frames of its own host.
TEST_P(VersusReplay, EachSideShowsEveryFrameItsPlayerSaw) {
    const VersusCase& c = GetParam();
    FakeSockets network;
    Player server(network, c.serverSeed);
    Player client(network, c.clientSeed);
    // The answer is queued before the key that makes the Session ask for it. The server goes first
    // because the client's connection needs someone listening on the port.
    server.host.answers.push_back({"", "50000"});
    server.session->onKeyRelease(Key::F2);
    client.host.answers.push_back({"localhost", "50000"});
    client.session->onKeyRelease(Key::F3);
    network.deliverAll();
    chooseLevel(*server.session, c.serverLevel);
    network.deliverAll();
    chooseLevel(*client.session, c.clientLevel);
    network.deliverAll();
    ASSERT_TRUE(server.playing());
    ASSERT_TRUE(client.playing());
    // One generator serves both sides, always the server first, so the whole game is fixed by the
    // two seeds: 101 and 202 give 175.
    std::mt19937 random(c.serverSeed ^ c.clientSeed);
    // Goes on while either side plays, since the one left behind still has frames to record after
    // the other has gone.
    for (int tick = 0; tick < 60000 && (server.playing() || client.playing()); ++tick) {
        if (tick == c.leaveAtTick) {
            switch (c.leaving) {
            case VersusCase::ClientDisconnects:
                client.session->onCommand(Command::Disconnect);
                break;
            case VersusCase::ServerWindowCloses:
                server.session.reset();
                break;
            case VersusCase::ServerEndsWaiting:
                server.session->onCommand(Command::EndWait);
                break;
            case VersusCase::None:
                break;
            }
        }
        for (Player* side : {&server, &client}) {
            maybePressKey(*side, random, 4);
            // The server's session is null from the tick its window closed, while the client still
            // needs its ticks.
            if (side->session) {
                side->session->onTick();
            }
        }
        // Delivered only after both sides have ticked, so what one sends during a tick cannot
        // reach the other within that same tick, whichever side goes first.
        network.deliverAll();
    }
    // Closes whatever is still open so that both recordings are complete; resetting a session that
    // is already gone does nothing.
    server.session.reset();
    client.session.reset();
    for (Player* side : {&server, &client}) {
        SCOPED_TRACE(side == &server ? "server" : "client");
        ASSERT_EQ(side->shelf.kept.size(), 1u);
        const Replay replay = readBack(side->shelf.kept[0].bytes);
        EXPECT_EQ(replay.ending, side == &server ? c.serverEnding : c.clientEnding);
        EXPECT_EQ(side->shelf.kept[0].mode, side == &server ? "server" : "client");
        EXPECT_EQ(replayFrames(side->shelf.kept[0].bytes), side->host.frames);
    }
}

INSTANTIATE_TEST_SUITE_P(Games, VersusReplay, testing::ValuesIn(versusCases),
                         [](const testing::TestParamInfo<VersusCase>& info) {
                             return std::string(info.param.name);
                         });

// A peer of scripted bytes: what a replay must carry as it came.
class ScriptedPeer final : public SocketWatcher {
  public:
    // Watches the socket before connecting, so that no event of the connection is missed. It
    // connects at once, so the server must already be listening on port 50000.
    explicit ScriptedPeer(FakeSockets& network) : network_(network) {
        socket_ = network_.open(AddressFamily::IPv4);
        network_.watch(socket_, SocketSide::Client, this);
        network_.connect(socket_, ipv4Address(127, 0, 0, 1, 50000));
    }
    // Reads and throws away what the server sends, so that unread bytes do not pile up. The script
    // never depends on what the server said.
    void onSocketEvent(const SocketEvent& event) override {
        if (event.kind == SocketEventKind::Read) {
            char drain[4096];
            network_.receive(socket_, drain, sizeof drain);
        }
    }
    // Joins the messages into one run of bytes and sends it in one piece, or in two when cutAfter
    // falls inside it. A cutAfter of 0, or one at or past the end, means no cut. Everything has
    // been delivered by the time it returns.
    void send(const std::vector<Message>& messages, std::size_t cutAfter = 0) {
        std::vector<std::uint8_t> bytes;
        for (const Message& message : messages) {
            std::uint8_t one[MaxMessageBytes];
            // encode fills the buffer and returns the length used; as an argument it has finished
            // before insert copies the range.
            bytes.insert(bytes.end(), one, one + encode(message, one));
        }
        if (cutAfter > 0 && cutAfter < bytes.size()) {
            // The rest comes in a read of its own, once the first part has been read.
            network_.send(socket_, bytes.data(), static_cast<int>(cutAfter));
            network_.deliverAll();
            network_.send(socket_, bytes.data() + cutAfter,
                          static_cast<int>(bytes.size() - cutAfter));
        } else {
            network_.send(socket_, bytes.data(), static_cast<int>(bytes.size()));
        }
        network_.deliverAll();
    }
    void close() { network_.close(socket_); }

  private:
    FakeSockets& network_;
    SocketHandle socket_;
};

// A server Session and a scripted peer connected to it, on level selection.
struct ServerAndPeer {
    // The peer is made only after F2 has the server listening, because its constructor connects
    // straight away.
    explicit ServerAndPeer(std::uint32_t seed) : server(network, seed) {
        server.host.answers.push_back({"", "50000"});
        server.session->onKeyRelease(Key::F2);
        peer = std::make_unique<ScriptedPeer>(network);
        network.deliverAll();
    }
    // Both choose; the game starts with the peer's choice.
    void start(int level, int peerLevel) {
        chooseLevel(*server.session, level);
        network.deliverAll();
        // The server's own choice was delivered first, so it is already waiting and this message
        // starts the game at once.
        peer->send({levelChosenMessage(peerLevel)});
    }
    // Declared before the server and the peer, which both keep references to it: it is built first
    // and destroyed last.
    FakeSockets network;
    Player server;
    std::unique_ptr<ScriptedPeer> peer;
};

Message attackMessage() {
    Message attack;
    attack.kind = MessageKind::Attack;
    return attack;
}

// Sends at fixed ticks the things a well-behaved Session would not produce on demand, then checks
// both how they were recorded and that the replay shows the same frames. The game has to last
// beyond tick 120 for the whole script to be played, which the counts at the end confirm.
TEST(VersusReplay, APeersAttacksCutMessagesAndLeavingReplayAsTheyCame) {
    ServerAndPeer game(909);
    FakeSockets& network = game.network;
    Player& server = game.server;
    ScriptedPeer& peer = *game.peer;
    ASSERT_EQ(server.session->state().screen, Screen::LevelSelect);
    chooseLevel(*server.session, 1);
    network.deliverAll();
    ASSERT_EQ(server.session->state().screen, Screen::WaitingForOpponent);
    // The peer's choice starts the game, and the rest of its read is played before the first
    // frame.
    peer.send({levelChosenMessage(3), heightsMessage({1, 2, 3, 4, 5, 6, 7, 8}),
               scoreReportMessage(40, 1)});
    ASSERT_TRUE(server.playing());
    // The heights came behind the level choice in the same read. Seeing them before any tick shows
    // that the rest of that read was handled as the game started.
    EXPECT_EQ(server.session->state().opponentHeights[7], 8);

    std::mt19937 random(909);
    for (int tick = 0; tick < 40000 && server.playing(); ++tick) {
        maybePressKey(server, random, 3);
        server.session->onTick();
        network.deliverAll();
        switch (tick) {
        case 20:
            // A chain's second link attacks: a forced rise.
            peer.send({heightsMessage({9, 9, 9, 9, 2, 2, 2, 2}), scoreReportMessage(500, 4)});
            break;
        case 40:
            peer.send({scoreReportMessage(600, 1), attackMessage()});
            break;
        case 60:
            // A message cut across two reads, the second holding another whole one.
            peer.send({heightsMessage({3, 3, 3, 3, 3, 3, 3, 3}), scoreReportMessage(900, 8)}, 21);
            break;
        case 80:
            // Heights below zero and far above the others: the replay has to treat them just as
            // the live game did, whatever it makes of them.
            peer.send({heightsMessage({-5, 99, 0, 13, 14, -1, 7, 7})});
            break;
        case 120:
            // The connection ends but the game does not: the server plays on alone and its
            // recording ends with a top-out.
            peer.close();
            break;
        default:
            break;
        }
        network.deliverAll();
    }
    server.session.reset();
    ASSERT_EQ(server.shelf.kept.size(), 1u);
    const Replay replay = readBack(server.shelf.kept[0].bytes);
    // The read that started the game is kept with the start data and not as an event, so it is not
    // among those counted below.
    EXPECT_FALSE(replay.start.startRead.empty());
    int received = 0, closed = 0;
    for (const ReplayEvent& event : replay.events) {
        received += event.kind == ReplayEventKind::Received;
        // The kind is tested first, because only a Connection event is expected to have an entry
        // in link to look at.
        closed += event.kind == ReplayEventKind::Connection &&
                  event.link[0].kind == ReplayLinkKind::Closed;
    }
    // The message cut across two reads comes whole in the second.
    EXPECT_EQ(received, 4);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(replay.ending, ReplayEnding::ToppedOut);
    EXPECT_EQ(replayFrames(server.shelf.kept[0].bytes), server.host.frames);
}

// A peer that stops reading: the send that found its queue full ends the connection in the
// replay at the same send.
TEST(VersusReplay, APeerThatStopsReadingIsLostAtTheSameSend) {
    ServerAndPeer game(4242);
    FakeSockets& network = game.network;
    Player& server = game.server;
    game.start(4, 0);
    ASSERT_TRUE(server.playing());
    // The peer has read nothing for a while: its queue is nearly at its bound.
    network.setSendRoom(server.session->link().acceptedSocket(), 0);
    std::vector<LinkEvent> overflow;
    // Leaves 200 bytes of room, which the game's own messages use up after a while. The send that
    // no longer fits is the one that loses the peer.
    const std::vector<std::uint8_t> backlog(OutgoingBound - 200, 0);
    // Goes straight to the link and past the game, so the backlog is no part of the recording. The
    // replay cannot find the queue full by itself and depends on the recorded loss.
    SessionProbe::link(*server.session)
        .send(backlog.data(), static_cast<int>(backlog.size()), overflow);
    // The backlog alone must fit; otherwise the peer would be lost before the first tick and not
    // by a send of the game.
    ASSERT_TRUE(overflow.empty());
    std::mt19937 random(4242);
    for (int tick = 0; tick < 40000 && server.playing(); ++tick) {
        maybePressKey(server, random, 3);
        server.session->onTick();
    }
    server.session.reset();
    ASSERT_EQ(server.shelf.kept.size(), 1u);
    const Replay replay = readBack(server.shelf.kept[0].bytes);
    int lost = 0;
    for (const ReplayEvent& event : replay.events) {
        lost += event.kind == ReplayEventKind::PeerLost;
    }
    // Exactly one: after the loss there is no peer left to lose again.
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(replayFrames(server.shelf.kept[0].bytes), server.host.frames);
}

// A single game recorded with the Match before every tick: the replay taken over at a tick has
// that Match, and plays on as a game of its own, kept with what came before.
TEST(TakingControl, AtAChosenTickGivesTheRecordedMatchAndPlayGoesOn) {
    FakeSockets network;
    Player player(network, 77);
    std::mt19937 random(77);
    player.session->onKeyRelease(Key::F1);
    chooseLevel(*player.session, 2);
    std::vector<Match> before; // the Match at each tick, once its events were played
    for (int tick = 0; tick < 40000 && player.playing(); ++tick) {
        maybePressKey(player, random, 2);
        // Taken after the key and before the tick, so before[at] already has the key of tick at in
        // it. Taking control at that tick must therefore give the Match with that tick's recorded
        // events played.
        before.push_back(player.session->state().match);
        player.session->onTick();
    }
    ASSERT_EQ(player.shelf.kept.size(), 1u);
    const Replay replay = readBack(player.shelf.kept[0].bytes);
    // Long enough for 137, the middle and the last tick to be different places: with 401 ticks the
    // list below is 0, 1, 137, 200 and 400.
    ASSERT_GT(before.size(), 400u);

    for (std::uint32_t at : {0u, 1u, 137u, static_cast<std::uint32_t>(before.size() / 2),
                             static_cast<std::uint32_t>(before.size() - 1)}) {
        SCOPED_TRACE(at);
        FakeSockets none;
        ReplayRun run(none);
        MemoryShelf shelf;
        // The shelf is set before the replay starts, so that the game played on after the takeover
        // has somewhere to be kept.
        run.session.setReplayShelf(&shelf);
        ReplayPlayer player(run.session, replay);
        // Stops with tick at not yet played. A step that returns false would mean the replay ended
        // too early.
        while (player.tick() < at) {
            ASSERT_TRUE(player.step());
        }
        run.session.takeReplayControl();
        EXPECT_FALSE(run.session.replaying());
        EXPECT_TRUE(sameMatch(run.session.state().match, before[at]));
        EXPECT_EQ(run.session.state().screen, Screen::Playing);
        EXPECT_EQ(run.session.state().mode, PlayMode::Single);
        // Play goes on: the well keeps rising until it tops out.
        std::mt19937 keys(at);
        for (int tick = 0; tick < 40000 && run.session.state().screen == Screen::Playing; ++tick) {
            if (keys() % 3 == 0) {
                run.session.onKeyRelease(randomPlayKey(keys));
            }
            run.session.onTick();
        }
        EXPECT_EQ(run.session.state().screen, Screen::Finished);
        ASSERT_EQ(shelf.kept.size(), 1u);
        const Replay continued = readBack(shelf.kept[0].bytes);
        std::size_t taken = 0;
        for (const ReplayEvent& event : continued.events) {
            taken += event.kind == ReplayEventKind::TakeControl;
        }
        EXPECT_EQ(taken, 1u);
        // The continued game is recorded from the original start and not from the takeover. The
        // watched part, one TakeControl event and the new keys follow in a single file.
        EXPECT_EQ(continued.start, replay.start);
        // The kept game replays as it was watched and then played.
        EXPECT_EQ(replayFrames(shelf.kept[0].bytes), run.host.frames);
    }
}

TEST(TakingControl, OfOnesOwnWellInAVersusGameLeavesThePeerBehind) {
    // The peer's messages affect the well up to the takeover and must be in the Match that is
    // handed over. From then on the game is a single one, with no peer and no network.
    ServerAndPeer game(31);
    FakeSockets& network = game.network;
    Player& server = game.server;
    ScriptedPeer& peer = *game.peer;
    game.start(2, 2);
    std::vector<Match> before;
    std::mt19937 random(31);
    for (int tick = 0; tick < 40000 && server.playing(); ++tick) {
        maybePressKey(server, random, 2);
        before.push_back(server.session->state().match);
        server.session->onTick();
        network.deliverAll();
        if (tick % 25 == 0) {
            // Changes the first height and the score with every send. Tick 25 gives height 12 with
            // a second argument of 1, tick 50 gives height 11 with 4, the value sent elsewhere for
            // a forced rise.
            peer.send({heightsMessage({tick % 13, 1, 2, 3, 4, 5, 6, 7}),
                       scoreReportMessage(tick, tick % 50 == 0 ? 4 : 1)});
        }
    }
    server.session.reset();
    // at() throws if nothing was kept, where an index would read past the end of an empty list.
    const Replay replay = readBack(server.shelf.kept.at(0).bytes);
    const std::uint32_t at = static_cast<std::uint32_t>(before.size() / 2);
    FakeSockets none;
    ReplayRun run(none);
    ReplayPlayer player(run.session, replay);
    while (player.tick() < at) {
        ASSERT_TRUE(player.step());
    }
    run.session.takeReplayControl();
    EXPECT_TRUE(sameMatch(run.session.state().match, before[at]));
    EXPECT_EQ(run.session.state().mode, PlayMode::Single);
    for (int tick = 0; tick < 40000 && run.session.state().screen == Screen::Playing; ++tick) {
        run.session.onTick();
    }
    EXPECT_EQ(run.session.state().match.result, MatchResult::GameOver);
    // Neither the watching nor the play after it may touch a socket, although the recorded game
    // was a networked one.
    EXPECT_EQ(none.calls().size(), 0u);
}

// The watch: speeds from a quarter to eight times, pause, the title, Enter and Esc.
TEST(ReplayWatchTest, KeysSetTheSpeedPauseEndAndTakeControl) {
    FakeSockets network;
    Player player(network, 8);
    player.session->onKeyRelease(Key::F1);
    chooseLevel(*player.session, 0);
    for (int tick = 0; tick < 2000 && player.playing(); ++tick) {
        player.session->onTick();
    }
    player.session.reset();
    Replay replay = readBack(player.shelf.kept.at(0).bytes);
    FrameHashingHost host;
    FakeSockets none;
    ReplayWatch watch(host, none, replay, nullptr);
    EXPECT_EQ(watch.title(), "VORLIX K/8 replay (1x)");
    struct Step {
        Key key;
        // Ten periods give 20 ticks at 2x and 5 at 1/2x. A quarter speed gives 2 or 3, depending
        // on where in its four periods the count starts, which is why that row alone is allowed a
        // difference of one.
        int ticksPerTenPeriods;
        const char* title;
    };
    // Each row goes on from the speed the row before it left. The repeated rows show the limits at
    // 8x and 1/4x, and the paused Right shows that the speed can change while nothing plays. The
    // rows use up about 305 ticks in all, so the recorded game must be longer than that.
    const Step steps[] = {
        {Key::Right, 20, "VORLIX K/8 replay (2x)"},
        {Key::Right, 40, "VORLIX K/8 replay (4x)"},
        {Key::Right, 80, "VORLIX K/8 replay (8x)"},
        {Key::Right, 80, "VORLIX K/8 replay (8x)"},
        {Key::Left, 40, "VORLIX K/8 replay (4x)"},
        {Key::Left, 20, "VORLIX K/8 replay (2x)"},
        {Key::Left, 10, "VORLIX K/8 replay (1x)"},
        {Key::Left, 5, "VORLIX K/8 replay (1/2x)"},
        {Key::Left, 2, "VORLIX K/8 replay (1/4x)"},
        {Key::Left, 2, "VORLIX K/8 replay (1/4x)"},
        {Key::Space, 0, "VORLIX K/8 replay (1/4x, paused)"},
        {Key::Right, 0, "VORLIX K/8 replay (1/2x, paused)"},
        {Key::Space, 5, "VORLIX K/8 replay (1/2x)"},
    };
    for (const Step& step : steps) {
        watch.onKeyRelease(step.key);
        EXPECT_EQ(watch.title(), step.title);
        const std::uint32_t before = watch.session().recorder().ticks();
        for (int i = 0; i < 10; ++i) {
            watch.onTimer();
        }
        // A quarter speed plays its tick on the first of every four periods.
        EXPECT_NEAR(static_cast<int>(watch.session().recorder().ticks() - before),
                    step.ticksPerTenPeriods, step.ticksPerTenPeriods == 2 ? 1 : 0)
            << step.title;
    }
    watch.onKeyRelease(Key::Enter);
    EXPECT_TRUE(watch.controlled());
    EXPECT_EQ(watch.title(), "VORLIX K/8");
    // The game goes on at its own pace and takes the keys.
    const std::uint32_t ticks = watch.session().recorder().ticks();
    // May not run at all when nothing is being cleared, so one more period follows it to be sure
    // that the game is asked for a tick.
    while (watch.session().state().match.clearTimer > 0) {
        watch.onTimer();
    }
    watch.onTimer();
    EXPECT_GT(watch.session().recorder().ticks(), ticks);
    watch.onKeyRelease(Key::Escape); // the game's own key now: nothing in play
    EXPECT_FALSE(watch.ended());
    watch.onKeyRelease(Key::Up);
    // The key reached the game and was recorded. Up is no speed key, but while watching it would
    // not have become an event of the game.
    const ReplayEvent& last = watch.session().recorder().replay().events.back();
    EXPECT_EQ(last.kind, ReplayEventKind::Key);
    EXPECT_EQ(last.key, Key::Up);
    EXPECT_EQ(none.calls().size(), 0u);

    ReplayWatch second(host, none, replay, nullptr);
    while (second.session().state().screen == Screen::Playing) {
        second.onTimer();
    }
    EXPECT_EQ(second.title(), "VORLIX K/8 replay (ended)");
    second.onKeyRelease(Key::Enter); // the game is over: nothing to take
    EXPECT_FALSE(second.controlled());
    second.onKeyRelease(Key::Escape);
    EXPECT_TRUE(second.ended());
}

// A short game's replay, for the bad files below to be made from.
std::vector<std::uint8_t> shortGame() {
    FakeSockets network;
    Player player(network, 3);
    std::mt19937 random(3);
    player.session->onKeyRelease(Key::F1);
    chooseLevel(*player.session, 4);
    for (int tick = 0; tick < 40000 && player.playing(); ++tick) {
        maybePressKey(player, random, 2);
        player.session->onTick();
    }
    return player.shelf.kept.at(0).bytes;
}

// Pauses asked for ahead: the watch stops on each of those ticks whatever its speed, tick 0 at
// once, and Space goes on from there; the game's end is one too.
TEST(ReplayWatchTest, PausesByItselfOnTheTicksAskedFor) {
    const Replay replay = readBack(shortGame());
    const std::uint32_t end = replay.endTick;
    // Keeps the stops at 5, 6 and 13 well clear of the game's own end.
    ASSERT_GT(end, 20u);
    FrameHashingHost host;
    FakeSockets none;
    ReplayWatch watch(host, none, replay, nullptr);
    watch.pauseAt({0, 5, 6, 13, end});
    EXPECT_TRUE(watch.paused());
    EXPECT_EQ(watch.title(), "VORLIX K/8 replay (1x, paused)");
    watch.onKeyRelease(Key::Right);
    watch.onKeyRelease(Key::Right); // 4 ticks a period: 5 comes in the second period
    struct Stop {
        int periods; // periods played after Space
        std::uint32_t tick;
    };
    // At 4 ticks a period: from 0 the first period plays 4 and the second stops after one more, at
    // 5; from 5 a single tick reaches 6; from 6 one period reaches 10 and the next stops at 13.
    const Stop stops[] = {{2, 5}, {1, 6}, {2, 13}};
    for (const Stop& stop : stops) {
        watch.onKeyRelease(Key::Space);
        // Three periods more than needed, to show that a paused watch stays on its tick.
        for (int i = 0; i < stop.periods + 3; ++i) {
            watch.onTimer();
        }
        EXPECT_TRUE(watch.paused()) << stop.tick;
        EXPECT_EQ(watch.tick(), stop.tick);
        EXPECT_EQ(watch.session().recorder().ticks(), stop.tick);
    }
    watch.onKeyRelease(Key::Space);
    // Bounded by the game's length: each period plays at least one tick at this speed, so end
    // periods are more than enough.
    for (std::uint32_t i = 0; i < end && !watch.paused(); ++i) {
        watch.onTimer();
    }
    EXPECT_EQ(watch.tick(), end);
    EXPECT_EQ(watch.title(), "VORLIX K/8 replay (ended)");

    // Without tick 0 among them the watch starts playing.
    ReplayWatch later(host, none, replay, nullptr);
    later.pauseAt({3});
    EXPECT_FALSE(later.paused());
    // Twice the periods needed at 1x, so a pause that did not hold would show as a later tick.
    for (int i = 0; i < 6; ++i) {
        later.onTimer();
    }
    EXPECT_EQ(later.tick(), 3u);
}

// A replay keeps no settings: it shows the block marks as the viewer has them set, whatever the
// player had.
TEST(ReplayWatchTest, ShowsTheBlockMarksAsTheViewerHasThemSet) {
    const Replay replay = readBack(shortGame()); // played with the marks off
    std::vector<std::uint64_t> frames[2];
    for (bool marks : {false, true}) {
        Settings viewer;
        viewer.blockMarks = marks;
        FrameHashingHost host;
        FakeSockets none;
        ReplayWatch watch(host, none, replay, nullptr, viewer);
        // The watch has already started its session when the host is told to follow it, so the
        // first frame is hashed by hand on the next line.
        host.watch(watch.session());
        host.hashFrame();
        while (watch.session().state().screen == Screen::Playing) {
            watch.onTimer();
        }
        EXPECT_EQ(watch.session().frameInputs().blockMarks, marks);
        // The bool serves as the index: 0 holds the frames without marks, 1 those with them.
        frames[marks] = host.frames;
    }
    EXPECT_EQ(frames[false], replayFrames(writeReplay(replay)));
    EXPECT_NE(frames[true], frames[false]);
    EXPECT_EQ(frames[true].front(), frames[false].front()); // no mark on the first frame
}

// Makes each bad file from one good replay by a single change, so the fault named can come only
// from that change. The cases run from files that cannot be parsed to well-formed ones whose game
// does not play out as they state.
TEST(BadReplayFiles, EachKindIsRefusedWithItsFaultNamed) {
    const std::vector<std::uint8_t> good = shortGame();
    const Replay replay = readBack(good);
    ASSERT_EQ(replay.ending, ReplayEnding::ToppedOut);
    // The cases change the first event and read the last one's tick, so there have to be some.
    ASSERT_GT(replay.events.size(), 3u);

    // Changes a copy and writes it out again. The result is a complete file in the right format
    // that is wrong only in the value changed, and the good replay stays as it was for the next
    // case.
    auto rewritten = [&](auto change) {
        Replay copy = replay;
        change(copy);
        return writeReplay(copy);
    };
    std::mt19937 random(99);
    std::vector<std::uint8_t> noise(good.size());
    for (std::uint8_t& byte : noise) {
        byte = static_cast<std::uint8_t>(random());
    }
    std::vector<std::uint8_t> noisyAfterMagic = noise;
    // Keeps the magic word and the version byte at index 4 from the good file. With a random
    // version the file would be refused for that and the noise behind it never looked at.
    std::copy(good.begin(), good.begin() + 5, noisyAfterMagic.begin());
    std::vector<std::uint8_t> olderVersion = good;
    olderVersion[4] = 0;
    std::vector<std::uint8_t> futureVersion = good;
    futureVersion[4] = 7;
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ReplayFault fault;
        const char* text;
    };
    const Case cases[] = {
        {"empty", {}, ReplayFault::Truncated, "the file is cut short"},
        {"half the magic word", {'V', 'X'}, ReplayFault::Truncated, "the file is cut short"},
        {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 20),
         ReplayFault::Truncated, "the file is cut short"},
        {"cut before its end", std::vector<std::uint8_t>(good.begin(), good.end() - 3),
         ReplayFault::Truncated, "the file is cut short"},
        {"random bytes", noise, ReplayFault::NotAReplay, "it is not a replay file"},
        {"random bytes after the magic word", noisyAfterMagic, ReplayFault::BadValue,
         "the file holds a value no game gives"},
        {"an older format version", olderVersion, ReplayFault::OlderVersion,
         "it is in format version 0, which this program does not read (1)"},
        {"a future format version", futureVersion, ReplayFault::FutureVersion,
         "it is in format version 7, newer than this program reads (1)"},
        {"bytes after its end", trailing, ReplayFault::BadValue,
         "the file holds a value no game gives"},
        {"a key no keyboard has", rewritten([](Replay& r) { r.events[0].key = Key(42); }),
         ReplayFault::BadValue, "the file holds a value no game gives"},
        {"a chain no game reaches", rewritten([](Replay& r) { r.start.chain = INT32_MIN; }),
         ReplayFault::BadValue, "the file holds a value no game gives"},
        {"a mark no group leaves", rewritten([](Replay& r) {
             r.start.marks = {{0, 0, 2000}};
         }),
         ReplayFault::BadValue, "the file holds a value no game gives"},
        {"a key after the top-out", rewritten([](Replay& r) {
             ReplayEvent late;
             late.tick = r.endTick;
             late.key = Key::Left;
             r.events.push_back(late);
         }),
         ReplayFault::PlaysPastItsEnd, "the file goes on after its game has ended"},
        {"ticks after the top-out", rewritten([](Replay& r) { r.endTick += 30; }),
         ReplayFault::PlaysPastItsEnd, "the file goes on after its game has ended"},
        {"an end before the top-out",
         rewritten([](Replay& r) { r.endTick = r.events.back().tick; }), ReplayFault::EndsOtherwise,
         "the game does not end as the file says"},
        {"another final score", rewritten([](Replay& r) { r.finalScore += 10; }),
         ReplayFault::EndsOtherwise, "the game does not end as the file says"},
        {"another seed", rewritten([](Replay& r) { r.start.seed += 1; }),
         ReplayFault::EndsOtherwise, "the game does not end as the file says"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay read;
        // openReplay and not readReplay, since the last cases can be told only by playing the game
        // through.
        ReplayReadResult result = openReplay(c.bytes.data(), c.bytes.size(), read);
        EXPECT_EQ(result.fault, c.fault);
        EXPECT_EQ(replayErrorText("game.vxr", result),
                  std::string("replay ERROR: game.vxr: ") + c.text);
    }
    Replay read;
    // The unchanged file passes the same check, so the refusals above are due to the changes.
    EXPECT_EQ(openReplay(good.data(), good.size(), read).fault, ReplayFault::None);
}

// Every field written is read back as it was.
TEST(ReplayFileTest, WritesAndReadsEveryField) {
    Replay replay;
    replay.start.programVersion = "9.8.7";
    replay.start.mode = PlayMode::Client;
    replay.start.level = 11;
    replay.start.seed = 0xDEADBEEFu;
    replay.start.opponentLevel = -1;
    // Large, negative and full-width values are used throughout, such as this one, the seed, a
    // byte block of 300 and ticks beyond 65535, so that a field written too narrow or without its
    // sign would come back different.
    replay.start.chain = 1 << 30;
    replay.start.clearTimer = 3;
    replay.start.falling = 1;
    replay.start.minRiseInterval = 15;
    replay.start.marks = {{0, 0, 1}, {7, 12, 1040}};
    replay.start.startRead = {4, 0, 0, 0, 1, 0, 0, 0};
    ReplayEvent key;
    key.tick = 0;
    key.key = Key::Down;
    ReplayEvent received;
    received.kind = ReplayEventKind::Received;
    received.tick = 200;
    received.bytes = std::vector<std::uint8_t>(300, 7);
    ReplayEvent link;
    link.kind = ReplayEventKind::Connection;
    link.tick = 200;
    link.link = {{ReplayLinkKind::LookedUp, 1, 0, 0}, {ReplayLinkKind::Failed, 1, 6, -10061}};
    ReplayEvent command;
    command.kind = ReplayEventKind::Command;
    command.tick = 70000;
    command.command = Command::Disconnect;
    ReplayEvent lost;
    lost.kind = ReplayEventKind::PeerLost;
    lost.tick = 70000;
    lost.sendIndex = 123456;
    ReplayEvent taken;
    taken.kind = ReplayEventKind::TakeControl;
    taken.tick = 800000;
    // In order of tick, with two events at 200 and two at 70000: those sharing a tick must come
    // back in the order they were written.
    replay.events = {key, received, link, command, lost, taken};
    replay.ending = ReplayEnding::TooLong;
    replay.endTick = MaxReplayTicks;
    replay.finalScore = 2147483647;
    EXPECT_EQ(readBack(writeReplay(replay)), replay);
}

} // namespace
