// The fixture every shell test starts from: the program just started under the headless front end.
#pragma once

#include "net/connection.h"
#include "platform/headless/headless.h"
#include "shell/game_state.h"

#include <gtest/gtest.h>

#include "../printers.h"

#include <cstring>
#include <vector>

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override { headlessStart(); }
    // The game's own sockets are closed before the next test starts from program start.
    void TearDown() override {
        stopServer();
        closeClient();
        headlessReset();
    }
};

// A single game at "Super EASY" with an empty well, as Space on level select starts it.
inline void playSingleGame() {
    game.screen = Screen::LevelSelect;
    game.mode = PlayMode::Single;
    game.match.cursor = 0;
    headlessKeyUp(Key::Space);
}

// A byte copy of the whole game state, to show that something changed nothing at all.
inline std::vector<unsigned char> snapshot() {
    std::vector<unsigned char> bytes(sizeof game);
    std::memcpy(bytes.data(), &game, sizeof game);
    return bytes;
}
