// The computer opponent's program against peers that push it: connections that close before a
// tick sees them, players one after another on its one listening socket, answers that send it
// back to level selection at once, and a stop of the whole process in the middle of a game.
#include "cpu_program.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

enum : int {
    ServesAgainWithinMs = 10000,
    ChoiceWithinMs = 5000, // it chooses a second after level selection opens
    GameStartsWithinMs = 10000,
};

// Connects to the port until a connection completes or the time is up.
RawSocket connectWithin(int port, int timeoutMs) {
    const long long deadline = monotonicMs() + timeoutMs;
    for (;;) {
        RawSocket socket = rawConnect(static_cast<std::uint16_t>(port));
        if (socket.fd >= 0 || monotonicMs() >= deadline) {
            return socket;
        }
        usleep(10000);
    }
}

// One connection that this side closes holdMs after it completes; whether the server took it: it
// answered the close with its own, or with data. A refused connect, a reset (the connection was
// still queued on a listener that closed) and silence do not count.
bool takenWhenClosedAfter(int port, int holdMs) {
    RawSocket socket = rawConnect(static_cast<std::uint16_t>(port));
    if (socket.fd < 0) {
        usleep(1000); // a refused connection: a moment before the next
        return false;
    }
    if (holdMs > 0) {
        usleep(static_cast<useconds_t>(holdMs) * 1000);
    }
    // The server sees the close as after close(), and this side still hears its answer.
    shutdown(socket.fd, SHUT_WR);
    if (!waitReadable(socket.fd, 1000)) {
        return false;
    }
    char byte = 0;
    return recv(socket.fd, &byte, 1, MSG_DONTWAIT) >= 0;
}

// Such connections, one after another, until the server takes one or the time is up.
bool takenWithin(int port, int holdMs, int timeoutMs) {
    const long long deadline = monotonicMs() + timeoutMs;
    while (!takenWhenClosedAfter(port, holdMs)) {
        if (monotonicMs() >= deadline) {
            return false;
        }
        usleep(10000);
    }
    return true;
}

TEST(CpuServer, PlayersWhoLeaveBetweenTwoTicksLeaveItServing) {
    Process cpu;
    KilledIfLeft cpuEnds(cpu);
    const int port =
        startCpuServer(cpu, {"--level", "4", "--strength", "3", "--games", "1", "--seed", "13"});
    ASSERT_NE(port, 0) << cpu.err();
    ASSERT_TRUE(takenWithin(port, 0, ServesAgainWithinMs)) << "a player who leaves at once";
    ASSERT_TRUE(takenWithin(port, 20, ServesAgainWithinMs))
        << "it serves no more after a player who left at once";
    const long long runStart = monotonicMs();
    const long long runEnd = runStart + 20000;
    int attempts = 0;
    int taken = 0;
    for (; attempts < 1000 && monotonicMs() < runEnd; ++attempts) {
        taken += takenWhenClosedAfter(port, 0) ? 1 : 0;
        if (attempts % 100 == 99) {
            readUntil({&cpu}, 1); // its "connection closed" lines must not fill the pipe
        }
    }
    std::printf("quick connections taken by the server: %d of %d in %lld ms\n", taken, attempts,
                monotonicMs() - runStart);

    // The server still serves: a player who connects now is taken and offered the level choice
    // in time. One that came while the server still held the last quick connection is closed as
    // a second client, and connects again.
    WirePeer player{RawSocket()};
    for (int tries = 0; tries < 10; ++tries) {
        player = WirePeer(connectWithin(port, ServesAgainWithinMs));
        ASSERT_TRUE(player.connected())
            << "it serves no more after " << attempts << " quick connections";
        if (player.readUntil(MessageKind::LevelChosen, ChoiceWithinMs)) {
            break;
        }
        ASSERT_TRUE(player.closedByProgram()) << "it took its player but chose no level in time";
    }
    ASSERT_EQ(player.count(MessageKind::LevelChosen), 1) << "no player was taken";
    // Once this player has left it listens on, on the loopback address alone.
    readUntil({&cpu}, 100);
    const int closes = occurrences(cpu.err(), "vorlix-cpu: the connection closed\n");
    player.close();
    readUntil({&cpu}, ServesAgainWithinMs, [closes](const std::vector<Process*>& p) {
        return occurrences(p[0]->err(), "vorlix-cpu: the connection closed\n") > closes;
    });
    ASSERT_GT(occurrences(cpu.err(), "vorlix-cpu: the connection closed\n"), closes);
    for (int waited = 0; waited < ServesAgainWithinMs && listeningAddresses(port).empty();
         waited += 50) {
        usleep(50000);
    }
    ASSERT_EQ(listeningAddresses(port), std::vector<std::string>{"0100007F"});

    Process peer = spawn(VORLIX_PEER_PROGRAM, {"client", "127.0.0.1", std::to_string(port), "4",
                                               "90", "--rise-every", "15", "--seed", "8"});
    KilledIfLeft peerEnds(peer);
    runToEnd({&cpu, &peer}, GameTimeoutMs);
    EXPECT_EQ(cpu.exitCode, 0) << cpu.err();
    std::vector<int> cpuResults = valuesOf(cpu.out(), "result");
    std::vector<int> peerResults = valuesOf(peer.out(), "result");
    ASSERT_EQ(cpuResults.size(), 1u) << cpu.out();
    ASSERT_EQ(peerResults.size(), 1u) << peer.out();
    expectOneWinner(cpuResults[0], peerResults[0]);
}

// Looks at the port from beside its server, again and again until stopped: whether a socket of
// the test could bind it at some moment (the port was free for any program to take), and which
// sockets listened there at each look.
class PortWatch {
  public:
    explicit PortWatch(int port) : port_(port), thread_([this] { watch(); }) {}
    ~PortWatch() { stop(); }
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;

    void stop() {
        stopping_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    int looks() const { return looks_; }
    int boundByTheTest() const { return boundByTheTest_; }
    int looksWithoutOneListener() const { return looksWithoutOneListener_; }
    // The inodes of the sockets seen listening, each once, in the order first seen.
    const std::vector<unsigned long>& listenerInodes() const { return inodes_; }

  private:
    void watch() {
        const sockaddr_in address = {
            AF_INET, htons(static_cast<std::uint16_t>(port_)), {htonl(INADDR_LOOPBACK)}, {}};
        while (!stopping_) {
            RawSocket probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (bind(probe.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                ++boundByTheTest_;
            }
            probe.close();
            const std::vector<Listener> listeners = listenersAt(port_);
            if (listeners.size() != 1) {
                ++looksWithoutOneListener_;
            }
            for (const Listener& listener : listeners) {
                if (std::find(inodes_.begin(), inodes_.end(), listener.inode) == inodes_.end()) {
                    inodes_.push_back(listener.inode);
                }
            }
            ++looks_;
            usleep(10000);
        }
    }

    const int port_;
    std::atomic<bool> stopping_{false};
    int looks_ = 0;
    int boundByTheTest_ = 0;
    int looksWithoutOneListener_ = 0;
    std::vector<unsigned long> inodes_;
    std::thread thread_;
};

TEST(CpuServer, PlayersOneAfterAnotherMeetOneListeningSocketThatNeverLetsThePortGo) {
    Process cpu;
    KilledIfLeft cpuEnds(cpu);
    // It plays on until the test ends it, so that its own end is no moment of the watch.
    const int port = startCpuServer(cpu, {"--level", "4", "--strength", "3", "--seed", "19"});
    ASSERT_NE(port, 0) << cpu.err();
    PortWatch watch(port);
    const int players = 3;
    for (int p = 1; p <= players; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        // A scan before each player: connections closed at once, or after 20 ms.
        for (int scan = 0; scan < 40; ++scan) {
            takenWhenClosedAfter(port, scan % 2 == 0 ? 0 : 20);
        }
        // Each plays a whole game and leaves as soon as it has its result, before the server's
        // next tick may see the game's end on its screen.
        Process player =
            spawn(VORLIX_PEER_PROGRAM, {"client", "127.0.0.1", std::to_string(port), "4", "90",
                                        "--rise-every", "15", "--seed", std::to_string(30 + p)});
        KilledIfLeft playerEnds(player);
        runToEnd({&player}, GameTimeoutMs);
        readUntil({&cpu}, 10000, [p](const std::vector<Process*>& c) {
            return static_cast<int>(valuesOf(c[0]->out(), "result").size()) >= p;
        });
        const std::vector<int> cpuResults = valuesOf(cpu.out(), "result");
        const std::vector<int> playerResults = valuesOf(player.out(), "result");
        ASSERT_EQ(cpuResults.size(), static_cast<std::size_t>(p)) << cpu.out() << cpu.err();
        ASSERT_EQ(playerResults.size(), 1u) << player.out() << player.err();
        expectOneWinner(cpuResults.back(), playerResults[0]);
    }
    watch.stop();
    std::printf("the port looked at %d times\n", watch.looks());
    EXPECT_GT(watch.looks(), 100);
    EXPECT_EQ(watch.boundByTheTest(), 0) << "the port was free";
    EXPECT_EQ(watch.looksWithoutOneListener(), 0);
    EXPECT_EQ(watch.listenerInodes().size(), 1u) << "it listened anew";
    kill(cpu.pid, SIGTERM);
    runToEnd({&cpu}, 10000);
}

// The computer on the two sides of a connection with a raw peer played by the test.
struct Opponent {
    Process cpu;
    WirePeer peer{RawSocket()};
};

// Starts the computer as the server the raw peer connects to, or as the client of the raw
// peer's server, with the options; the peer is not connected when that failed.
void startFacing(Opponent& o, bool cpuServes, const std::vector<std::string>& options) {
    if (cpuServes) {
        const int port = startCpuServer(o.cpu, options);
        if (port != 0) {
            o.peer = WirePeer(rawConnect(static_cast<std::uint16_t>(port)));
        }
        return;
    }
    std::uint16_t port = 0;
    RawSocket listener = rawListen(&port);
    std::vector<std::string> arguments{"--connect", "127.0.0.1:" + std::to_string(port)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    o.cpu = spawn(VORLIX_CPU_PROGRAM, arguments);
    o.peer = WirePeer(rawAccept(listener, 10000));
}

Bytes repeated(const Bytes& message, int times) {
    Bytes all;
    for (int i = 0; i < times; ++i) {
        all.insert(all.end(), message.begin(), message.end());
    }
    return all;
}

// The level of the last LevelChosen received; -1 for none.
int lastLevelChosen(const WirePeer& peer) {
    for (auto m = peer.received().rbegin(); m != peer.received().rend(); ++m) {
        if (m->kind == MessageKind::LevelChosen) {
            return m->value;
        }
    }
    return -1;
}

// A peer that sends the computer back to level selection: before its first choice, and then as
// the answer to some of its choices.
struct SentBack {
    const char* name;
    int backToSelectFirst; // sent as soon as the connection opens, before its first choice
    int choicesSentBack;   // its choices answered at once by BackToSelect
    int backToSelectEach;  // BackToSelect messages in each answer
};

// The computer chooses its level again after each return to level selection, and once the peer
// chooses too, the game starts.
void expectChoicesAgainst(const SentBack& c, bool cpuServes) {
    const Bytes backToSelect = wireMessage({BackToSelect, 0});
    Opponent o;
    KilledIfLeft cpuEnds(o.cpu);
    startFacing(o, cpuServes, {"--level", "3", "--strength", "3", "--once", "--seed", "21"});
    ASSERT_TRUE(o.peer.connected()) << o.cpu.err();
    o.peer.send(repeated(backToSelect, c.backToSelectFirst));
    for (int choice = 1; choice <= c.choicesSentBack + 1; ++choice) {
        ASSERT_TRUE(o.peer.readUntil(MessageKind::LevelChosen, ChoiceWithinMs))
            << "choice " << choice << " never came";
        EXPECT_EQ(lastLevelChosen(o.peer), 3) << "choice " << choice;
        if (choice <= c.choicesSentBack) {
            o.peer.send(repeated(backToSelect, c.backToSelectEach));
        }
    }
    // This time the peer chooses too, and the game starts: the computer's well reports its
    // heights.
    o.peer.send(wireMessage({LevelChosen, 3}));
    EXPECT_TRUE(o.peer.readUntil(MessageKind::Heights, GameStartsWithinMs))
        << "the game never started";
    EXPECT_EQ(o.peer.count(MessageKind::LevelChosen), c.choicesSentBack + 1);
    o.peer.close();
    runToEnd({&o.cpu}, 20000);
}

TEST(CpuLevelChoice, APeerWhoSendsItBackToLevelSelectionAtOnceHasItChooseAgain) {
    const SentBack cases[] = {
        {"each choice answered with BackToSelect twice, as the game sends it", 0, 3, 2},
        {"a storm of BackToSelect before its first choice and another answering it", 300, 1, 300},
    };
    for (const SentBack& c : cases) {
        for (bool cpuServes : {true, false}) {
            SCOPED_TRACE(std::string(c.name) +
                         (cpuServes ? ", the computer serves" : ", the computer connects"));
            expectChoicesAgainst(c, cpuServes);
        }
    }
}

// The raw peer's part in play for the time: its own well, flat and low, reported every 100 ms
// as a playing copy reports it, and everything the computer sends read.
void playFor(WirePeer& peer, int timeoutMs) {
    const Bytes report =
        joined({wireMessage({Heights, 1, 1, 1, 1, 1, 1, 1, 1}), wireMessage({ScoreReport, 0, 1})});
    const long long end = monotonicMs() + timeoutMs;
    for (long long now = monotonicMs(); now < end && !peer.closedByProgram(); now = monotonicMs()) {
        peer.send(report);
        peer.readFor(static_cast<int>(std::min<long long>(100, end - now)));
    }
}

TEST(CpuPace, AProgramStoppedMidGameGoesOnAtTheGamesPace) {
    Opponent o;
    KilledIfLeft cpuEnds(o.cpu);
    // The easiest level, whose three colours clear often, keeps the well from topping out under
    // the rises the peer forces; the weakest strength presses a key only every half second.
    startFacing(o, true, {"--level", "0", "--strength", "1", "--once", "--seed", "17"});
    ASSERT_TRUE(o.peer.connected()) << o.cpu.err();
    ASSERT_TRUE(o.peer.readUntil(MessageKind::LevelChosen, ChoiceWithinMs));
    // The peer chooses, then a long chain of its own owes the computer a rise for each link:
    // more than the ticks of the stop can take, so that the well changes every few ticks and
    // the heights it reports follow the ticks it runs.
    o.peer.send(
        joined({wireMessage({LevelChosen, 0}), repeated(wireMessage({ScoreReport, 0, 4}), 60)}));
    playFor(o.peer, 1000);
    ASSERT_GT(o.peer.count(MessageKind::Heights), 0) << "the game never started";
    ASSERT_EQ(o.peer.count(MessageKind::Lost), 0) << "the computer's game ended before the stop";

    ASSERT_EQ(kill(o.cpu.pid, SIGSTOP), 0);
    ASSERT_TRUE(waitUntilStopped(o.cpu.pid, 5000));
    playFor(o.peer, 3000);
    const std::size_t beforeContinue = o.peer.received().size();
    ASSERT_EQ(kill(o.cpu.pid, SIGCONT), 0);
    playFor(o.peer, 500);
    const int firstHalfSecond = o.peer.count(MessageKind::Heights, beforeContinue);
    const std::size_t afterHalfSecond = o.peer.received().size();
    playFor(o.peer, 2000);
    const int nextTwoSeconds = o.peer.count(MessageKind::Heights, afterHalfSecond);
    std::printf("heights reported in the first 0.5 s after the stop: %d, in the next 2 s: %d\n",
                firstHalfSecond, nextTwoSeconds);
    // At the game's pace the half second holds ten ticks, in which this well reports two or three
    // heights; the sixty ticks of the stop made up at once report about a dozen.
    EXPECT_LE(firstHalfSecond, 7);
    EXPECT_GT(nextTwoSeconds, 0) << "it did not play on";
    o.peer.close();
    runToEnd({&o.cpu}, 20000);
}

} // namespace

namespace {

// Servers started together, as practice games started at one moment start them: each binds the
// port the system chooses for it as it listens, so none fails to start and no two share a port.
TEST(CpuServer, ManyStartedAtOnceEachListenOnAPortOfTheirOwn) {
    const int count = 24;
    std::vector<Process> servers(count);
    std::vector<std::unique_ptr<KilledIfLeft>> cleanUp;
    for (Process& server : servers) {
        server = spawn(VORLIX_CPU_PROGRAM, {"--serve", "0", "--once", "--seed", "3"});
        cleanUp.push_back(std::make_unique<KilledIfLeft>(server));
    }
    std::vector<Process*> all;
    for (Process& server : servers) {
        all.push_back(&server);
    }
    readUntil(all, 30000, [](const std::vector<Process*>& p) {
        for (const Process* server : p) {
            if (valuesOf(server->out(), "listening").empty()) {
                return false;
            }
        }
        return true;
    });
    std::vector<int> ports;
    for (const Process& server : servers) {
        std::vector<int> listening = valuesOf(server.out(), "listening");
        ASSERT_EQ(listening.size(), 1u) << server.err();
        ports.push_back(listening[0]);
        EXPECT_EQ(listeningAddresses(listening[0]), std::vector<std::string>{"0100007F"})
            << "port " << listening[0] << " has one listener, on the loopback address";
    }
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(std::adjacent_find(ports.begin(), ports.end()), ports.end()) << "two share a port";
}

} // namespace
