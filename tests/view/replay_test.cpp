// Seeded games replayed through the program's own handlers, with random keys as a player would
// press them: every frame shown is hashed, and the hash of each game is pinned, so a change of
// any pixel of any frame on the way shows.
#include "platform/headless/headless.h"
#include "shell/input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// FNV-1a over the frame's pixels, a pixel at a time, folded into the hash of the frames before.
std::uint64_t foldFrame(std::uint64_t hash) {
    for (std::uint32_t pixel : headlessFrame()) {
        hash ^= pixel;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// A single player at the keyboard: moves most of the time, now and then the keys that lead
// between the screens; the settings dialogs it opens are cancelled. One tick or key per step.
std::uint64_t replay(std::uint32_t seed, int steps) {
    static const Key keys[] = {Key::Left,   Key::Right, Key::Up,   Key::Down,  Key::Left,
                               Key::Right,  Key::Up,    Key::Down, Key::Space, Key::Enter,
                               Key::Escape, Key::F1,    Key::F1,   Key::F2,    Key::F3};
    headlessStart(seed);
    std::mt19937 player(seed);
    std::uint64_t hash = foldFrame(0xCBF29CE484222325ull);
    for (int step = 0; step < steps; ++step) {
        if (player() % 3 == 0) {
            headlessKey(keys[player() % (sizeof keys / sizeof keys[0])]);
        } else {
            headlessTick();
        }
        hash = foldFrame(hash);
    }
    headlessReset();
    return hash;
}

TEST(Replay, SeededGamesShowTheSameFramesAsAlways) {
    const struct {
        std::uint32_t seed;
        std::uint64_t hash;
    } cases[] = {
        {1, 0xd306e62310351183ull},
        {2026, 0x8a8607692e96e971ull},
    };
    for (const auto& c : cases) {
        std::uint64_t hash = replay(c.seed, 2000);
        EXPECT_EQ(hash, c.hash) << "seed " << c.seed << ": 0x" << std::hex << hash;
    }
}

} // namespace
