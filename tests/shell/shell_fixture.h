// The fixture every shell test starts from: the program just started under the headless front end.
#pragma once

#include "platform/headless/headless.h"
#include "shell/connection.h"
#include "shell/session.h"

#include <gtest/gtest.h>

#include "../support.h"

#include <cstring>
#include <vector>

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override { headlessStart(); }
    // The game's own sockets are closed before the next test starts from program start.
    void TearDown() override {
        stopServer(session());
        closeClient(session());
        headlessReset();
    }
};

// A single game at "Super EASY" with an empty well, as Space on level select starts it.
inline void playSingleGame() {
    session().screen = Screen::LevelSelect;
    session().mode = PlayMode::Single;
    session().match.cursor = 0;
    headlessKeyUp(Key::Space);
}

// A byte copy of the whole game state, to show that something changed nothing at all.
// What the frame on the screen was drawn from is left out: a paint records it and changes
// nothing else.
inline std::vector<unsigned char> snapshot() {
    const Session& now = session();
    std::size_t kept =
        static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&now.anyFrameDrawn) -
                                 reinterpret_cast<const unsigned char*>(&now));
    std::vector<unsigned char> bytes(sizeof(Session), 0);
    std::memcpy(bytes.data(), &now, kept);
    return bytes;
}
