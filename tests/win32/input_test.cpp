// The Windows program's translation of virtual-key codes and menu ids into the game's keys and
// commands, built and run on every system.
#include "frontends/win32/input.h"
#include "frontends/win32/resource_ids.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Win32Input, EachVirtualKeyOfTheGameIsItsKeyAndNoOtherIsAny) {
    const struct {
        std::uintptr_t virtualKey;
        Key key;
    } keys[] = {
        {0x0D, Key::Enter},
        {0x1B, Key::Escape},
        {0x20, Key::Space},
        {0x25, Key::Left},
        {0x26, Key::Up},
        {0x27, Key::Right},
        {0x28, Key::Down},
        {0x70, Key::F1},
        {0x71, Key::F2},
        {0x72, Key::F3},
        // Keys a player may bind: a letter, a digit, F4, Shift and a punctuation key.
        {0x41, Key::A},
        {0x5A, Key::Z},
        {0x30, Key::Digit0},
        {0x39, Key::Digit9},
        {0x73, Key::F4},
        {0x10, Key::Shift},
        {0xBF, Key::Slash},
    };
    for (const auto& c : keys) {
        Key key = Key::Enter;
        EXPECT_TRUE(keyOfVirtualKey(c.virtualKey, &key)) << c.virtualKey;
        EXPECT_EQ(key, c.key) << c.virtualKey;
    }
    // F10 (the system's menu key), the Windows key, a keypad digit, and F1 and 'A' with bits set
    // above the code.
    for (std::uintptr_t other :
         {std::uintptr_t{0x79}, std::uintptr_t{0x5B}, std::uintptr_t{0x61},
          (std::uintptr_t{1} << 31) | 0x70, (std::uintptr_t{1} << 31) | 0x41}) {
        Key key = Key::Enter;
        EXPECT_FALSE(keyOfVirtualKey(other, &key)) << other;
    }
}

TEST(Win32Input, MenuIdsAreTheirCommandsByTheWholeId) {
    const struct {
        std::uintptr_t id;
        Command command;
    } commands[] = {
        {IDM_SINGLE, Command::Single},
        {IDM_WAIT, Command::Wait},
        {IDM_END_WAIT, Command::EndWait},
        {IDM_CONNECT, Command::Connect},
        {IDM_DISCONNECT, Command::Disconnect},
        {IDM_ABOUT, Command::About},
        {IDM_EXIT, Command::Exit},
        {IDM_KEYS, Command::Keys},
        {IDM_BLOCK_MARKS, Command::BlockMarks},
    };
    for (const auto& c : commands) {
        Command command = Command::Single;
        EXPECT_TRUE(commandOfMenuId(c.id, &command)) << c.id;
        EXPECT_EQ(command, c.command) << c.id;
    }
    std::vector<std::uintptr_t> others = {40000, 40008, 0};
    if (sizeof(std::uintptr_t) > 4) {
        others.push_back((std::uintptr_t{1} << 40) | IDM_EXIT);
    }
    for (std::uintptr_t other : others) {
        Command command = Command::Single;
        EXPECT_FALSE(commandOfMenuId(other, &command)) << other;
    }
}

TEST(Win32Input, EachPracticeItemStartsItsStrength) {
    const std::pair<std::uintptr_t, int> cases[] = {
        {40201, 1}, {40203, 3}, {40205, 5}, {40200, 0}, {40206, 0}, {IDM_KEYS, 0}, {0, 0},
    };
    for (const auto& [id, strength] : cases) {
        EXPECT_EQ(practiceStrengthOfMenuId(id), strength) << id;
    }
    if (sizeof(std::uintptr_t) > 4) {
        EXPECT_EQ(practiceStrengthOfMenuId((std::uintptr_t{1} << 40) | 40201), 0);
    }
}

} // namespace
