// A versus game between a Session in this process, over the POSIX sockets, and the computer's
// program in a process of its own, over loopback: every frame the Session presents is hashed as
// the game goes, and its replay shows exactly those frames again. The program's own replay holds
// every message this side sent it, as sent, and plays to the end it states. Played to a winner
// with attacks both ways, with the program killed mid-game, and ended by the window closing.
#include "child_processes.h"
#include "cpu/player.h"
#include "frontends/posix/clock.h"
#include "frontends/posix/posix_sockets.h"
#include "game/replay_file.h"
#include "game/session.h"
#include "net/codec.h"
#include "rules/versus.h"
#include "tests/game/replay_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

enum : int {
    TickMs = 50,
    ServerStartMs = 10000,
    GameTicks = 12000, // ten minutes of play at the most
};

// The POSIX sockets, keeping every byte the game sent, in order.
class SendKeepingSockets final : public Sockets {
  public:
    int startup() override { return posix.startup(); }
    SocketHandle open(AddressFamily family) override { return posix.open(family); }
    int watch(SocketHandle socket, SocketSide side, SocketWatcher* watcher) override {
        return posix.watch(socket, side, watcher);
    }
    int bindAnyAddress(SocketHandle socket, std::uint16_t port) override {
        return posix.bindAnyAddress(socket, port);
    }
    int bindLoopbackAddress(SocketHandle socket, std::uint16_t port) override {
        return posix.bindLoopbackAddress(socket, port);
    }
    int listen(SocketHandle socket, int backlog) override { return posix.listen(socket, backlog); }
    SocketHandle accept(SocketHandle socket) override { return posix.accept(socket); }
    int resolve(SocketHandle socket, const char* hostText, HostAddresses* found) override {
        return posix.resolve(socket, hostText, found);
    }
    std::uint16_t localPort(SocketHandle socket) override { return posix.localPort(socket); }
    int connect(SocketHandle socket, const NetAddress& address) override {
        return posix.connect(socket, address);
    }
    int wakeAfter(SocketHandle socket, unsigned milliseconds) override {
        return posix.wakeAfter(socket, milliseconds);
    }
    int send(SocketHandle socket, const void* bytes, int count) override {
        const int sent = posix.send(socket, bytes, count);
        if (sent > 0) {
            const auto* from = static_cast<const std::uint8_t*>(bytes);
            this->sent.insert(this->sent.end(), from, from + sent);
        }
        return sent;
    }
    int receive(SocketHandle socket, void* bytes, int capacity) override {
        return posix.receive(socket, bytes, capacity);
    }
    int shutdown(SocketHandle socket) override { return posix.shutdown(socket); }
    int close(SocketHandle socket) override { return posix.close(socket); }
    int lastError() override { return posix.lastError(); }

    PosixSockets posix;
    std::vector<std::uint8_t> sent;
};

std::vector<Message> messagesOf(const std::vector<std::uint8_t>& bytes) {
    MessageReader reader;
    std::vector<Message> messages;
    reader.feed(bytes.data(), bytes.size(), messages);
    return messages;
}

// How many of the messages attack: the score reports of a chain's second and later links.
int attacksIn(const std::vector<Message>& messages) {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(), [](const Message& m) {
        return m.kind == MessageKind::ScoreReport && chainAttacks(m.chain);
    }));
}

// Every message of the replay's reads, the start's read first.
std::vector<Message> receivedIn(const Replay& replay) {
    std::vector<std::uint8_t> bytes = replay.start.startRead;
    for (const ReplayEvent& event : replay.events) {
        if (event.kind == ReplayEventKind::Received) {
            bytes.insert(bytes.end(), event.bytes.begin(), event.bytes.end());
        }
    }
    return messagesOf(bytes);
}

int connectionReports(const Replay& replay, ReplayLinkKind kind) {
    int count = 0;
    for (const ReplayEvent& event : replay.events) {
        for (const ReplayLinkEvent& report : event.link) {
            count += event.kind == ReplayEventKind::Connection && report.kind == kind;
        }
    }
    return count;
}

std::vector<std::uint8_t> fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// The replays kept in the folder, by name.
std::vector<std::string> keptIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            if (entry->d_name[0] != '.') {
                names.push_back(folder + "/" + entry->d_name);
            }
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// How the game ends.
enum class Ending { ToAWinner, ProgramKilled, WindowClosed };

struct TwoProgramCase {
    const char* name;
    int level, programLevel;
    int programStrength;
    Ending ending;
    int endAtTick; // the program killed or the window closed on this tick of the game
};

const TwoProgramCase cases[] = {
    {"ToAWinnerWithAttacksBothWays", 3, 3, 5, Ending::ToAWinner, 0},
    {"TheProgramKilledMidGame", 2, 2, 3, Ending::ProgramKilled, 200},
    {"TheWindowClosedMidGame", 1, 0, 5, Ending::WindowClosed, 140},
};

class TwoPrograms : public testing::TestWithParam<TwoProgramCase> {
  protected:
    void SetUp() override {
        std::string folder = testing::TempDir() + "vorlix-replays-XXXXXX";
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        replays_ = folder;
    }
    void TearDown() override {
        if (program_.pid > 0 && waitpid(program_.pid, nullptr, WNOHANG) == 0) {
            kill(program_.pid, SIGKILL);
            waitpid(program_.pid, nullptr, 0);
        }
        for (const std::string& path : keptIn(replays_)) {
            unlink(path.c_str());
        }
        rmdir(replays_.c_str());
    }

    // The computer's program serving on a free loopback port, once it listens.
    int startProgram(const TwoProgramCase& c) {
        std::vector<std::string> arguments{"--serve", "0",         "--once", "--seed",
                                           "31",      "--replays", replays_};
        arguments.insert(arguments.end(), {"--level", std::to_string(c.programLevel), "--strength",
                                           std::to_string(c.programStrength)});
        if (c.ending == Ending::ToAWinner) {
            arguments.insert(arguments.end(), {"--games", "1"});
        }
        program_ = spawn(VORLIX_CPU_PROGRAM, arguments);
        readUntil({&program_}, ServerStartMs, [](const std::vector<Process*>& p) {
            return !valuesOf(p[0]->out(), "listening").empty();
        });
        const std::vector<int> ports = valuesOf(program_.out(), "listening");
        return ports.empty() ? 0 : ports[0];
    }

    // Waits for the sockets until the time and hands over what they report.
    void pumpUntil(long long untilMs) {
        do {
            PosixSockets::Watch watches[PosixSockets::MaxWatches];
            const int count = sockets_.posix.currentWatches(watches, PosixSockets::MaxWatches);
            pollfd descriptors[PosixSockets::MaxWatches];
            for (int i = 0; i < count; ++i) {
                descriptors[i] = {watches[i].descriptor, watches[i].pollEvents, 0};
            }
            const long long left = std::max(0LL, untilMs - monotonicMilliseconds());
            if (poll(descriptors, static_cast<nfds_t>(count), static_cast<int>(left)) > 0) {
                for (int i = 0; i < count; ++i) {
                    if (descriptors[i].revents != 0) {
                        sockets_.posix.socketReady(descriptors[i].fd, descriptors[i].revents);
                    }
                }
            }
            while (session_ && sockets_.posix.deliverNext()) {
            }
        } while (monotonicMilliseconds() < untilMs);
    }

    // Ticks at the game's pace (at once while paced_ is false), the sockets heard in between,
    // until the predicate holds or the ticks run out; false then.
    template <typename Done> bool tickUntil(Done done, int ticks) {
        long long next = monotonicMilliseconds() + TickMs;
        for (int i = 0; i < ticks; ++i) {
            if (done()) {
                return true;
            }
            pumpUntil(paced_ ? next : 0);
            next = std::max(next + TickMs, monotonicMilliseconds() + TickMs / 2);
            if (session_) {
                session_->onTick();
            }
        }
        return done();
    }

    bool playing() const { return session_ && session_->state().screen == Screen::Playing; }

    bool paced_ = true;
    std::string replays_;
    Process program_;
    SendKeepingSockets sockets_;
    FrameHashingHost host_;
    MemoryShelf shelf_;
    std::unique_ptr<Session> session_;
};

TEST_P(TwoPrograms, TheReplayShowsEveryFrameOfTheGame) {
    const TwoProgramCase& c = GetParam();
    const int port = startProgram(c);
    ASSERT_NE(port, 0) << program_.err();

    host_.ticksAtStart = 4242;
    session_ = std::make_unique<Session>(host_, sockets_);
    host_.watch(*session_);
    session_->setReplayShelf(&shelf_);
    session_->start();
    host_.answers.push_back({"127.0.0.1", std::to_string(port)});
    session_->onKeyRelease(Key::F3);
    ASSERT_TRUE(tickUntil([&] { return session_->state().screen == Screen::LevelSelect; }, 200))
        << session_->state().logText;
    while (session_->state().match.cursor != c.level) {
        session_->onKeyRelease(Key::Down);
    }
    session_->onKeyRelease(Key::Space);
    // The program chooses a second after level selection opens.
    ASSERT_TRUE(tickUntil([&] { return playing(); }, 200));

    // This side plays as the computer does, its clock the game's ticks, so that its keys follow
    // from the game alone.
    CpuPlayer player(strength(3), 4242);
    const Key keys[] = {Key::Up, Key::Down, Key::Left, Key::Right};
    int tick = 0;
    const bool ended = tickUntil(
        [&] {
            if (!playing()) {
                return true;
            }
            ++tick;
            if (tick == c.endAtTick && c.ending == Ending::WindowClosed) {
                session_.reset();
                return true;
            }
            if (tick == c.endAtTick && c.ending == Ending::ProgramKilled) {
                kill(program_.pid, SIGKILL);
            }
            // Once the close of the killed program is heard nobody waits: the game goes on as
            // fast as it ticks, its player's hands off the keys, to its top-out.
            if (paced_ && tick > c.endAtTick && c.ending == Ending::ProgramKilled &&
                connectionReports(session_->recorder().replay(), ReplayLinkKind::Closed) > 0) {
                paced_ = false;
            }
            if (!paced_) {
                return false;
            }
            if (std::optional<PlayKey> key = player.next(session_->state().match, tick * TickMs)) {
                session_->onKeyRelease(keys[static_cast<int>(*key)]);
            }
            return false;
        },
        c.ending == Ending::ProgramKilled ? 100000 : GameTicks);
    ASSERT_TRUE(ended) << "the game went on past its time";
    const SessionState lastState = session_ ? session_->state() : SessionState{};
    session_.reset();
    runToEnd({&program_}, 30000);

    ASSERT_EQ(shelf_.kept.size(), 1u);
    const std::vector<std::uint8_t>& ours = shelf_.kept[0].bytes;
    Replay replay;
    ASSERT_EQ(readReplay(ours.data(), ours.size(), replay).fault, ReplayFault::None);
    EXPECT_EQ(replay.start.level, c.level);
    EXPECT_EQ(replay.start.opponentLevel, c.programLevel);
    EXPECT_GT(host_.frames.size(), 50u);
    EXPECT_EQ(replayFrames(ours), host_.frames);

    const std::vector<std::string> theirs = keptIn(replays_);
    ASSERT_EQ(theirs.size(), c.ending == Ending::ProgramKilled ? 0u : 1u);
    const std::vector<Message> sent = messagesOf(sockets_.sent);
    switch (c.ending) {
    case Ending::ToAWinner: {
        EXPECT_TRUE(replay.ending == ReplayEnding::Won || replay.ending == ReplayEnding::Lost);
        EXPECT_GT(attacksIn(receivedIn(replay)), 0) << "no attack came";
        EXPECT_GT(attacksIn(sent), 0) << "no attack went";
        break;
    }
    case Ending::ProgramKilled:
        EXPECT_EQ(connectionReports(replay, ReplayLinkKind::Closed), 1);
        EXPECT_EQ(replay.ending, ReplayEnding::ToppedOut);
        EXPECT_EQ(replay.finalScore, lastState.match.score);
        break;
    case Ending::WindowClosed:
        EXPECT_EQ(replay.ending, ReplayEnding::WindowClosed);
        EXPECT_EQ(connectionReports(replay, ReplayLinkKind::Closed), 0);
        break;
    }
    if (theirs.empty()) {
        return;
    }
    // The program's side: its replay reads and plays to its stated end, and what it received is
    // a run of the messages this side sent, as they were sent, the attacks among them.
    Replay other;
    const std::vector<std::uint8_t> otherBytes = fileBytes(theirs[0]);
    const ReplayReadResult opened = openReplay(otherBytes.data(), otherBytes.size(), other);
    ASSERT_EQ(opened.fault, ReplayFault::None) << theirs[0] << ": " << replayFaultText(opened);
    EXPECT_EQ(other.start.level, c.programLevel);
    EXPECT_EQ(other.start.opponentLevel, c.level);
    const std::vector<Message> received = receivedIn(other);
    ASSERT_FALSE(received.empty());
    EXPECT_NE(std::search(sent.begin(), sent.end(), received.begin(), received.end(),
                          [](const Message& a, const Message& b) {
                              std::uint8_t left[MaxMessageBytes], right[MaxMessageBytes];
                              const std::size_t size = encode(a, left);
                              return size == encode(b, right) &&
                                     std::equal(left, left + size, right);
                          }),
              sent.end());
    if (c.ending == Ending::ToAWinner) {
        EXPECT_EQ(other.ending,
                  replay.ending == ReplayEnding::Won ? ReplayEnding::Lost : ReplayEnding::Won);
        EXPECT_GT(attacksIn(received), 0);
    } else {
        EXPECT_EQ(connectionReports(other, ReplayLinkKind::Closed), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Games, TwoPrograms, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<TwoProgramCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
