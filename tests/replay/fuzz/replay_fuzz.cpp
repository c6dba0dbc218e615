// Fuzz target of the replay reader: any bytes as a replay file. What reads is written again and
// must read back the same; what also plays to its end is watched as the window watches it, at a
// speed, paused, and taken over at a tick the input chooses, and then played on.
#include "game/replay_file.h"
#include "game/replay_player.h"
#include "game/replay_watch.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A game longer than this is refused before it is played, so one input stays quick.
constexpr std::uint32_t FuzzTicks = 20000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Replay replay;
    ReplayReadResult read = readReplay(data, size, replay);
    if (read.fault != ReplayFault::None) {
        return 0;
    }
    const std::vector<std::uint8_t> written = writeReplay(replay);
    Replay again;
    if (readReplay(written.data(), written.size(), again).fault != ReplayFault::None ||
        !(again == replay)) {
        std::abort();
    }
    if (checkReplayPlays(replay, FuzzTicks) != ReplayFault::None) {
        return 0;
    }
    // The watch's keys and when control is taken come from the input's last bytes.
    const std::uint8_t speed = size > 0 ? data[size - 1] : 0;
    const std::uint32_t takeAt = replay.endTick == 0 ? 0 : (speed * 131u) % (replay.endTick + 1);
    ScriptedHost host;
    FakeSockets sockets;
    ReplayWatch watch(host, sockets, replay, nullptr);
    for (int i = 0; i < (speed & 3); ++i) {
        watch.onKeyRelease(Key::Right);
    }
    for (int periods = 0; periods < 40000 && !watch.ended(); ++periods) {
        if (!watch.controlled() && watch.session().recorder().ticks() >= takeAt) {
            watch.onKeyRelease(Key::Enter);
        }
        if (watch.controlled()) {
            static const Key keys[] = {Key::Left, Key::Up, Key::Right, Key::Down, Key::Down};
            watch.onKeyRelease(keys[(periods + speed) % 5]);
            if (watch.session().state().screen != Screen::Playing) {
                watch.onKeyRelease(Key::Escape);
                break;
            }
        }
        watch.onTimer();
        if (!watch.controlled() && watch.session().state().screen != Screen::Playing) {
            break;
        }
    }
    // A replay plays on no network.
    if (sockets.calls().size() != 0) {
        std::abort();
    }
    return 0;
}
