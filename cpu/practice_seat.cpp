// The computer opponent inside the desktop program: its Session, its host, and what it does.
#include "cpu/practice_seat.h"

#include <cstring>

namespace {

enum : int {
    PracticeLevel = 2,    // the level it chooses: NORMAL
    ChooseAfterMs = 1000, // a look at level selection before choosing
    EnterAfterMs = 4000,  // the result stays on screen this long before Enter
};

} // namespace

Key keyOf(PlayKey key) {
    switch (key) {
    case PlayKey::Up:
        return Key::Up;
    case PlayKey::Down:
        return Key::Down;
    case PlayKey::Left:
        return Key::Left;
    case PlayKey::Right:
        return Key::Right;
    }
    return Key::Up;
}

OpponentView opponentOf(const SessionState& game) {
    OpponentView view;
    view.versus = game.mode == PlayMode::Server || game.mode == PlayMode::Client;
    for (int c = 0; c < WellColumns; ++c) {
        view.heights[c] = game.opponentHeights[c];
    }
    view.chain = game.opponentChain;
    return view;
}

PracticeSeat::PracticeSeat(Sockets& sockets, int strength, std::uint32_t seed)
    : player_(::strength(strength), seed), session_(*this, sockets), clockMs_(seed) {}

int PracticeSeat::start(long long nowMs) {
    StartOptions options;
    options.connection = StartConnection::Serve;
    std::strcpy(options.port, "0");
    options.serveOnLoopbackOnly = true;
    session_.start(options);
    screenSince_ = nowMs;
    if (ended_ || std::strstr(session_.state().logText, "listen OK") == nullptr) {
        ended_ = true;
        return 0;
    }
    return session_.link().serverPort();
}

long long PracticeSeat::keyDueAt() const {
    return !ended_ && session_.state().screen == Screen::Playing ? player_.readyAt() : -1;
}

void PracticeSeat::playKey(long long nowMs) {
    const SessionState& game = session_.state();
    if (std::optional<PlayKey> key = player_.next(game.match, opponentOf(game), nowMs)) {
        session_.onKeyRelease(keyOf(*key));
    }
}

void PracticeSeat::onKeyTime(long long nowMs) {
    if (keyDueAt() >= 0) {
        playKey(nowMs);
    }
}

void PracticeSeat::onTick(long long nowMs) {
    if (ended_) {
        return;
    }
    clockMs_ = nowMs;
    session_.onTick();
    const SessionState& game = session_.state();
    const bool connected = session_.link().peerAccepted();
    if (connected_ && !connected) {
        // The player left: the seat serves nobody else.
        ended_ = true;
        return;
    }
    connected_ = connected;
    if (game.screen != screen_) {
        screen_ = game.screen;
        screenSince_ = nowMs;
        chosen_ = false;
    }
    switch (game.screen) {
    case Screen::LevelSelect:
        if (connected && !chosen_ && nowMs - screenSince_ >= ChooseAfterMs) {
            for (int i = 0; i < LevelCount && game.match.cursor != PracticeLevel; ++i) {
                session_.onKeyRelease(Key::Down);
            }
            session_.onKeyRelease(Key::Space);
            // A peer's answer that brings level selection back is a new screen to choose on.
            chosen_ = true;
            screen_ = session_.state().screen;
            screenSince_ = nowMs;
        }
        break;
    case Screen::Playing:
        playKey(nowMs);
        break;
    case Screen::Finished:
        if (nowMs - screenSince_ >= EnterAfterMs) {
            session_.onKeyRelease(Key::Enter);
        }
        break;
    default:
        break;
    }
}
