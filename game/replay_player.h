// Playing a replay: a Session set to the moment its game began, then every tick and event in the
// recorded order, so that it shows the frames the player saw; and the check, before anything is
// shown, that a file's game plays to the end it states.
#pragma once

#include "game/replay_file.h"
#include "game/session.h"

#include <cstddef>
#include <cstdint>

class ReplayPlayer {
  public:
    // Sets the session to the game's start and plays the events of tick 0. The replay outlives
    // the player.
    ReplayPlayer(Session& session, const Replay& replay);

    // One tick of the game, then the events recorded after it; false, doing nothing, once the
    // replay's last tick has been played.
    bool step();
    bool atEnd() const { return pastItsEnd_ || tick_ >= replay_.endTick; }
    // An event or a tick came after the game had ended: it was not played, nor anything after.
    bool pastItsEnd() const { return pastItsEnd_; }
    std::uint32_t tick() const { return tick_; }
    // The game before the next tick or event is still under way.
    bool gameOn() const;

  private:
    void playDueEvents();

    Session& session_;
    const Replay& replay_;
    std::size_t next_ = 0;
    std::uint32_t tick_ = 0;
    bool pastItsEnd_ = false;
};

// Plays the whole replay on a Session of its own, with no window and no sockets, and tells
// whether its game ends as and when the file says; a game longer than maxTicks is not played.
ReplayFault checkReplayPlays(const Replay& replay, std::uint32_t maxTicks = MaxReplayTicks);
// Reads the bytes and checks that they play: the fault, or None with replay filled in.
ReplayReadResult openReplay(const std::uint8_t* bytes, std::size_t count, Replay& replay,
                            std::uint32_t maxTicks = MaxReplayTicks);
