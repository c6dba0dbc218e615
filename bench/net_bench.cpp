// Speed of the versus link: the receive path from bytes on the socket to their effects on the
// game, whole and cut into odd pieces, and a loopback round trip between two copies of the game,
// the second copy running in a child process.
#include "loopback_peer.h"

#include "frontends/headless/headless.h"
#include "game/session.h"
#include "tests/support.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// The headless program's game state (benchmark bodies name their own state).
SessionState& sessionState() {
    return SessionProbe::state(headlessSession());
}


// A copy of the game connected as client to a raw loopback peer.
struct LinkToRawPeer {
    RawSocket listener;
    RawSocket peer;
    SocketHandle copy = 0;
    bool ready = false;

    void open() {
        headlessStart();
        std::uint16_t port = 0;
        listener = rawListen(&port);
        headlessAnswerDialog({DialogOk, "127.0.0.1", std::to_string(port)});
        headlessKey(Key::F3);
        peer = rawAccept(listener, 2000);
        copy = link().peerSocket();
        ready = peer.fd >= 0 && pumpUntil([] { return logHas("message: socket connected"); }, 2000);
        sessionState().screen = Screen::Playing;
    }
    void close() {
        SessionProbe::closeClient(session());
        peer.close();
        listener.close();
        headlessReset();
    }
};

// Heights and score reports as a game sends them, 42 messages filling most of one read.
Bytes playTraffic() {
    Bytes traffic;
    for (int i = 0; i < 21; ++i) {
        Bytes pair = joined({wireMessage({Heights, i % 13, 3, 4, 5, 6, 7, 8, 9}),
                             wireMessage({ScoreReport, 100 * i, 2})});
        traffic.insert(traffic.end(), pair.begin(), pair.end());
    }
    return traffic;
}

// The peer writes the traffic in pieces of the benchmark's size; after each piece the copy
// reads once, through the game's receive path when handled, else with a plain recv.
void sendInPieces(benchmark::State& state, bool handled) {
    const std::size_t piece = static_cast<std::size_t>(state.range(0));
    const Bytes traffic = playTraffic();
    LinkToRawPeer link;
    link.open();
    if (!link.ready) {
        state.SkipWithError("no loopback connection");
        link.close();
        return;
    }
    const int fd = static_cast<int>(link.copy);
    std::uint8_t buffer[1024];
    for (auto _ : state) {
        for (std::size_t at = 0; at < traffic.size(); at += piece) {
            std::size_t end = at + piece < traffic.size() ? at + piece : traffic.size();
            rawSend(link.peer, Bytes(traffic.begin() + at, traffic.begin() + end));
            waitReadable(fd, 1000);
            if (handled) {
                SessionProbe::receiveMessage(session());
            } else {
                benchmark::DoNotOptimize(recv(fd, buffer, sizeof buffer, 0));
            }
        }
        benchmark::DoNotOptimize(sessionState().opponentScore);
    }
    if (handled && (sessionState().opponentScore != 2000 || !headlessMessageBoxes().empty())) {
        state.SkipWithError("the traffic was not handled whole");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * traffic.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 42));
    link.close();
}

// Bytes in, effects applied.
void BM_ReceivePath(benchmark::State& state) {
    sendInPieces(state, true);
}
BENCHMARK(BM_ReceivePath)->Arg(1008)->Arg(7)->ArgName("piece");

// The same bytes over the same connection, read and not handled: what the system's part of the
// receive path costs, to set the game's part against.
void BM_LoopbackBaseline(benchmark::State& state) {
    sendInPieces(state, false);
}
BENCHMARK(BM_LoopbackBaseline)->Arg(1008)->Arg(7)->ArgName("piece");

// The second copy: a server whose game has ended, so that it answers every Heights with two
// Lost. It runs until its client leaves or a minute has passed.
[[noreturn]] void runFinishedServer(std::uint16_t port) {
    headlessStart();
    headlessAnswerDialog({DialogOk, std::to_string(port), ""});
    headlessKey(Key::F2);
    const long long end = monotonicMs() + 60000;
    pumpUntil([] { return link().peerAccepted() == 1; }, 10000);
    sessionState().screen = Screen::Finished;
    while (sessionState().mode == PlayMode::Server && monotonicMs() < end) {
        headlessPump(100);
    }
    std::_Exit(0);
}

// Heights and ScoreReport to the other copy, and its two Lost back, handled.
void BM_RoundTripBetweenCopies(benchmark::State& state) {
    const std::uint16_t port = freePort();
    pid_t child = fork();
    if (child == 0) {
        runFinishedServer(port);
    }
    headlessStart();
    bool connected = false;
    for (int attempt = 0; attempt < 50 && !connected; ++attempt) {
        sessionState().screen = Screen::Title;
        headlessClearMessageBoxes();
        headlessAnswerDialog({DialogOk, "127.0.0.1", std::to_string(port)});
        headlessKey(Key::F3);
        connected = pumpUntil([] { return logHas("message: socket connected"); }, 100) &&
                    link().clientSocket() != INVALID_SOCKET;
    }
    const int fd = static_cast<int>(link().peerSocket());
    for (auto _ : state) {
        if (!connected) {
            break;
        }
        sessionState().screen = Screen::Playing;
        SessionProbe::reportHeights(session());
        int waiting = 0;
        while (waiting < 16 && waitReadable(fd, 1000)) {
            ioctl(fd, FIONREAD, &waiting);
        }
        SessionProbe::receiveMessage(session());
        if (sessionState().screen != Screen::Finished) {
            state.SkipWithError("no answer from the other copy");
            break;
        }
    }
    if (!connected) {
        state.SkipWithError("the other copy did not accept");
    }
    SessionProbe::closeClient(session());
    int status = 0;
    const long long exitBy = monotonicMs() + 3000;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (monotonicMs() > exitBy) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        usleep(10000);
    }
    headlessReset();
}
BENCHMARK(BM_RoundTripBetweenCopies)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
