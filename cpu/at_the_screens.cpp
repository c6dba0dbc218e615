// The computer at a Session's screens: what it does on each, and when.
#include "cpu/at_the_screens.h"

#include <utility>

// Turns elapsed time into key releases on a Session. begin records the screen and its start time,
// and see restarts that record when the screen changes. act measures its waits on level selection
// and results from it, so see has to run first after a change. During play the CpuPlayer picks the
// key instead, from the match and a fresh OpponentView. Every key leaves through release.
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

ComputerAtTheScreens::ComputerAtTheScreens(Session& session, const Strength& strength,
                                           std::uint32_t seed, int level, ReleaseKey release)
    : session_(session), player_(strength, seed), level_(level), release_(std::move(release)) {}

void ComputerAtTheScreens::begin(long long nowMs) {
    screen_ = session_.state().screen;
    screenSince_ = nowMs;
    chosen_ = false;
}

void ComputerAtTheScreens::see(long long nowMs) {
    // An unchanged screen keeps its start time; restarting it here would keep the waits from ever
    // running out.
    if (session_.state().screen != screen_) {
        begin(nowMs);
    }
}

void ComputerAtTheScreens::release(Key key) {
    if (release_) {
        release_(key);
    } else {
        session_.onKeyRelease(key);
    }
}

long long ComputerAtTheScreens::keyDueAt() const {
    return session_.state().screen == Screen::Playing ? player_.readyAt() : -1;
}

void ComputerAtTheScreens::playKey(long long nowMs) {
    const SessionState& game = session_.state();
    // The player may have no key at this time, and then nothing is released.
    if (std::optional<PlayKey> key = player_.next(game.match, opponentOf(game), nowMs)) {
        release(keyOf(*key));
    }
}

void ComputerAtTheScreens::onKeyTime(long long nowMs) {
    // The test is for the playing screen only; whether the key is due by nowMs is left to the
    // player.
    if (keyDueAt() >= 0) {
        playKey(nowMs);
    }
}

void ComputerAtTheScreens::act(long long nowMs, bool otherSideThere) {
    const SessionState& game = session_.state();
    switch (game.screen) {
    case Screen::LevelSelect:
        if (otherSideThere && !chosen_ && nowMs - screenSince_ >= ChooseAfterMs) {
            // game refers to the live state, so the cursor is read again after each Down: from 1
            // to level 3 takes two if each moves it one row. The LevelCount bound ends the loop
            // even if the cursor never arrives.
            for (int i = 0; i < LevelCount && game.match.cursor != level_; ++i) {
                release(Key::Down);
            }
            release(Key::Space);
            // What the choice did is the screen now (waiting or playing); a peer's answer that
            // brings level selection back, however soon, is a new screen to choose on.
            begin(nowMs);
            // Set after begin, which clears it, so a screen still on level selection is not chosen
            // on twice.
            chosen_ = true;
        }
        break;
    case Screen::Playing:
        playKey(nowMs);
        break;
    case Screen::Finished:
        if (nowMs - screenSince_ >= EnterAfterMs) {
            release(Key::Enter);
        }
        break;
    default:
        break;
    }
}
