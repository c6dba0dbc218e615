// The computer at a Session's screens, as a person at its keys: it chooses its level a second
// after level selection opens, plays its CpuPlayer's keys while a game is under way, and leaves a
// result on screen a while before Enter. The practice seat and vorlix-cpu both drive their Session
// with it; each ticks its Session itself and says whether the other side is there.
#pragma once

#include "cpu/player.h"
#include "game/session.h"

#include <cstdint>
#include <functional>

// The game's key for a play key of the computer's.
Key keyOf(PlayKey key);
// What a Session has heard of the other side, as the computer player reads it.
OpponentView opponentOf(const SessionState& game);

class ComputerAtTheScreens {
  public:
    enum : int {
        ChooseAfterMs = 1000, // a look at level selection before choosing
        EnterAfterMs = 4000,  // the result stays on screen this long before Enter
    };
    // How a key of the computer's reaches the Session: a release, as a person's key is handed
    // over. Without one it is released on the Session itself; a front end that hands on what a
    // key set off after each key event passes its own.
    using ReleaseKey = std::function<void(Key)>;

    // The computer at the strength, whose colours and slips come from the seed, choosing the
    // level (0 to LevelCount - 1) on the Session's screens. The Session outlives it.
    ComputerAtTheScreens(Session& session, const Strength& strength, std::uint32_t seed, int level,
                         ReleaseKey release = {});
    ComputerAtTheScreens(const ComputerAtTheScreens&) = delete;
    ComputerAtTheScreens& operator=(const ComputerAtTheScreens&) = delete;

    // The Session has started: the screen it shows is seen from now.
    void begin(long long nowMs);
    // After a tick of the Session: a screen other than the last one seen is seen from now.
    void see(long long nowMs);
    // What it does on the screen it saw: on level selection, with the other side there, it
    // chooses ChooseAfterMs after the screen came; while playing it releases the key its player
    // has now; on a result it presses Enter EnterAfterMs after the result came.
    void act(long long nowMs, bool otherSideThere);
    // When the computer's next key may come, if it is playing; -1 otherwise.
    long long keyDueAt() const;
    // A key that comes between two ticks: the player's, if it is playing and has one now.
    void onKeyTime(long long nowMs);
    // When the screen it saw last came.
    long long screenSince() const { return screenSince_; }

  private:
    void release(Key key);
    void playKey(long long nowMs);

    Session& session_;
    CpuPlayer player_;
    int level_;
    ReleaseKey release_;
    Screen screen_ = Screen::Title;
    long long screenSince_ = 0;
    bool chosen_ = false;
};
