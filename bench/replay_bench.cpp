// Replays: what a minute of play costs on disk, and the time to open one as the window does
// before it shows it (read, then played through to check that it ends as it says), for a single
// game and a versus game played by the computer at a person's pace.
#include "cpu/player.h"
#include "game/replay_file.h"
#include "game/replay_player.h"
#include "game/session.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

class MemoryShelf final : public ReplayShelf {
  public:
    void keep(const char*, const char*, const std::uint8_t* bytes, std::size_t count) override {
        kept.emplace_back(bytes, bytes + count);
    }
    std::vector<std::vector<std::uint8_t>> kept;
};

enum : int { TicksPerMinute = 1200 };

struct Side {
    Side(FakeSockets& network, std::uint32_t seed) : player(strength(2), seed) {
        host.setTickCount(seed);
        session = std::make_unique<Session>(host, network);
        session->setReplayShelf(&shelf);
        session->start();
    }
    void choose(int level) {
        while (session->state().match.cursor != level) {
            session->onKeyRelease(Key::Down);
        }
        session->onKeyRelease(Key::Space);
    }
    // The computer at the keys at its middle strength, four keys a second, at the game's time.
    void play() {
        const Match& match = session->state().match;
        if (session->state().screen == Screen::Playing) {
            if (std::optional<PlayKey> key = player.next(match, ticks * 50)) {
                static const Key keys[] = {Key::Up, Key::Down, Key::Left, Key::Right};
                session->onKeyRelease(keys[static_cast<int>(*key)]);
            }
        }
        session->onTick();
        ++ticks;
    }
    ScriptedHost host;
    MemoryShelf shelf;
    std::unique_ptr<Session> session;
    CpuPlayer player;
    long long ticks = 0;
};

// A single game at NORMAL, at most five minutes long.
const std::vector<std::uint8_t>& singleGame() {
    static const std::vector<std::uint8_t> bytes = [] {
        FakeSockets network;
        Side player(network, 12345);
        player.session->onKeyRelease(Key::F1);
        player.choose(2);
        for (int t = 0; t < 5 * TicksPerMinute && player.session->state().screen == Screen::Playing;
             ++t) {
            player.play();
        }
        player.session.reset();
        return player.shelf.kept.at(0);
    }();
    return bytes;
}

// The server's side of a versus game at Super EASY on both sides, at most five minutes long.
const std::vector<std::uint8_t>& versusGame() {
    static const std::vector<std::uint8_t> bytes = [] {
        FakeSockets network;
        Side server(network, 111);
        Side client(network, 222);
        server.host.answerDialog({true, "", "50000", {}});
        server.session->onKeyRelease(Key::F2);
        client.host.answerDialog({true, "localhost", "50000", {}});
        client.session->onKeyRelease(Key::F3);
        network.deliverAll();
        server.choose(0);
        network.deliverAll();
        client.choose(0);
        network.deliverAll();
        for (int t = 0; t < 5 * TicksPerMinute && server.session->state().screen == Screen::Playing;
             ++t) {
            server.play();
            client.play();
            network.deliverAll();
        }
        server.session.reset();
        return server.shelf.kept.at(0);
    }();
    return bytes;
}

void report(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    Replay replay;
    readReplay(bytes.data(), bytes.size(), replay);
    const double minutes =
        static_cast<double>(replay.endTick) / static_cast<double>(TicksPerMinute);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["minutes"] = minutes;
    state.counters["bytes_per_minute"] = static_cast<double>(bytes.size()) / minutes;
}

void readOnly(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        Replay replay;
        benchmark::DoNotOptimize(readReplay(bytes.data(), bytes.size(), replay).fault);
    }
    report(state, bytes);
}

void open(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        Replay replay;
        ReplayReadResult opened = openReplay(bytes.data(), bytes.size(), replay);
        if (opened.fault != ReplayFault::None) {
            state.SkipWithError("the replay does not open");
        }
        benchmark::DoNotOptimize(opened.fault);
    }
    report(state, bytes);
}

void BM_ReadSingleReplay(benchmark::State& state) {
    readOnly(state, singleGame());
}
void BM_OpenSingleReplay(benchmark::State& state) {
    open(state, singleGame());
}
void BM_ReadVersusReplay(benchmark::State& state) {
    readOnly(state, versusGame());
}
void BM_OpenVersusReplay(benchmark::State& state) {
    open(state, versusGame());
}

} // namespace

BENCHMARK(BM_ReadSingleReplay);
BENCHMARK(BM_OpenSingleReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVersusReplay);
BENCHMARK(BM_OpenVersusReplay)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
