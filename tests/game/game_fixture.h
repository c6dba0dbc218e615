// The fixture every shell test starts from: the program just started under the headless front end.
#pragma once

#include "frontends/headless/headless.h"
#include "game/session.h"

#include <gtest/gtest.h>

#include "../support.h"

#include <cstring>
#include <vector>

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override { headlessStart(); }
    // The game's own sockets close with the Session before the next test starts from program
    // start.
    void TearDown() override { headlessReset(); }
};

// A single game at "Super EASY" with an empty well, as Space on level select starts it.
inline void playSingleGame() {
    state().screen = Screen::LevelSelect;
    state().mode = PlayMode::Single;
    state().match.cursor = 0;
    headlessKeyUp(Key::Space);
}

// A byte copy of the whole game state and of the sockets the link holds, to show that something
// changed nothing at all.
inline std::vector<unsigned char> snapshot() {
    const SessionState& now = session().state();
    const SocketHandle held[] = {link().peerSocket(), link().clientSocket(), link().listenSocket(),
                                 link().acceptedSocket(),
                                 static_cast<SocketHandle>(link().peerAccepted())};
    std::vector<unsigned char> bytes(sizeof now + sizeof held, 0);
    std::memcpy(bytes.data(), &now, sizeof now);
    std::memcpy(bytes.data() + sizeof now, held, sizeof held);
    return bytes;
}
