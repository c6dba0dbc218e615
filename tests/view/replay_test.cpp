// Seeded games played with random keys under the headless front end: every frame the window
// shows, after every tick and every key, hashed in order and compared with the hashes these games
// have always given, so that a change to the drawing or to when a frame is presented cannot alter
// a single pixel unnoticed.
#include "frontends/headless/headless.h"
#include "game/session.h"
#include "view/frame_painter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The keys a player uses, weighted towards play: F2 and F3 open settings dialogs that are
// cancelled, as no answers are given.
const Key replayKeys[] = {Key::Left, Key::Left, Key::Right,  Key::Right, Key::Up,    Key::Up,
                          Key::Down, Key::Down, Key::Down,   Key::Space, Key::Space, Key::Enter,
                          Key::F1,   Key::F1,   Key::Escape, Key::F2,    Key::F3};

// Folds the shown frame into the running hash, 64 bits at a time.
std::uint64_t foldFrame(std::uint64_t hash) {
    const std::vector<std::uint32_t>& pixels = headlessFrame();
    for (std::size_t i = 0; i + 1 < pixels.size(); i += 2) {
        std::uint64_t word = pixels[i] | static_cast<std::uint64_t>(pixels[i + 1]) << 32;
        hash = (hash ^ word) * 0x100000001B3ull;
        hash ^= hash >> 29;
    }
    return hash;
}

// Plays `steps` steps of ticks and key presses from the program's start with the given tick
// count; returns the hash of every frame shown on the way, the first one included.
std::uint64_t replay(std::uint32_t tickCountAtStart, std::uint32_t keySeed, int steps) {
    headlessStart(tickCountAtStart);
    std::mt19937 keys(keySeed);
    std::uint64_t hash = foldFrame(0xCBF29CE484222325ull);
    for (int step = 0; step < steps; ++step) {
        std::uint32_t choice = keys() % 100;
        if (choice < 60) {
            // Several ticks in a row now and then, so that the well rises and games end.
            int ticks = choice < 6 ? 1 + static_cast<int>(keys() % 30) : 1;
            for (int tick = 1; tick < ticks; ++tick) {
                headlessTick();
                hash = foldFrame(hash);
            }
            headlessTick();
        } else if (choice < 65) {
            // A key held over a tick: a press acts at once only on level selection's cursor.
            Key key = replayKeys[keys() % std::size(replayKeys)];
            headlessKeyDown(key);
            hash = foldFrame(hash);
            headlessTick();
            hash = foldFrame(hash);
            headlessKeyUp(key);
        } else {
            headlessKey(replayKeys[keys() % std::size(replayKeys)]);
        }
        hash = foldFrame(hash);
    }
    headlessReset();
    return hash;
}

struct ReplayCase {
    std::uint32_t tickCount;
    std::uint32_t keySeed;
    std::uint64_t hash;
};

class FrameReplayTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(FrameReplayTest, ASeededGameShowsTheFramesItAlwaysHas) {
    ReplayCase c = GetParam();
    EXPECT_EQ(replay(c.tickCount, c.keySeed, 600), c.hash);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FrameReplayTest,
                         ::testing::Values(ReplayCase{1, 1, 1587201498699617116ull},
                                           ReplayCase{20260101, 7, 964463236389958788ull},
                                           ReplayCase{0xDEADBEEF, 42, 18098385864192999141ull},
                                           ReplayCase{123456789, 2024, 5857230422243348973ull},
                                           ReplayCase{50000, 99, 7141082417513388416ull}),
                         [](const ::testing::TestParamInfo<ReplayCase>& info) {
                             return "tick" + std::to_string(info.param.tickCount) + "keys" +
                                    std::to_string(info.param.keySeed);
                         });

// Whether the tick presented a frame to the window.
bool tickDrew() {
    int before = headlessFramesPresented();
    headlessTick();
    return headlessFramesPresented() != before;
}

TEST(TickFrameTest, OnlyATickThatChangesTheFrameDrawsIt) {
    headlessStart();
    EXPECT_FALSE(tickDrew()) << "title";
    headlessKey(Key::F1);
    EXPECT_FALSE(tickDrew()) << "level selection";
    headlessKey(Key::Space);
    // A game on the first level rises within its first 60 ticks, and each rise is a new frame.
    bool drew = false;
    for (int tick = 0; tick < 60 && !drew; ++tick) {
        drew = tickDrew();
    }
    EXPECT_TRUE(drew) << "playing";
    // Whatever ticks do, the window shows the frame of what the Session shows now.
    FramePainter whole;
    whole.draw(headlessSession().frameInputs());
    EXPECT_EQ(headlessFrame(), std::vector<std::uint32_t>(
                                   whole.pixels(), whole.pixels() + FrameWidth * FrameHeight));
    headlessReset();
}

} // namespace
