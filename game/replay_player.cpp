// Playing a replay on a Session, and the check that it plays to its end.
#include "game/replay_player.h"

namespace {

// A window that shows nothing and answers no dialog, for the check.
class QuietHost final : public Host {
  public:
    // No timer is needed: ReplayPlayer::step calls onTick itself, so the check does not wait for
    // real time.
    void startTimer(unsigned) override {}
    void stopTimer() override {}
    void requestRepaint() override {}
    void presentFrame() override {}
    void showAboutBox() override {}
    bool runServerDialog(char*, int) override { return false; }
    bool runClientDialog(char*, int, char*, int) override { return false; }
    void showMessageBox(const char*, const char*) override {}
    void quit() override {}
    // A fixed number, so the machine's clock has no part in the check's result.
    std::uint32_t tickCount() override { return 1; }
};

// Sockets that never open: a replay reaches no network.
class NoSockets final : public Sockets {
  public:
    int startup() override { return SOCKET_ERROR; }
    SocketHandle open(AddressFamily) override { return INVALID_SOCKET; }
    int watch(SocketHandle, SocketSide, SocketWatcher*) override { return SOCKET_ERROR; }
    int bindAnyAddress(SocketHandle, std::uint16_t) override { return SOCKET_ERROR; }
    int bindLoopbackAddress(SocketHandle, std::uint16_t) override { return SOCKET_ERROR; }
    int listen(SocketHandle, int) override { return SOCKET_ERROR; }
    SocketHandle accept(SocketHandle) override { return INVALID_SOCKET; }
    int resolve(SocketHandle, const char*, HostAddresses*) override { return 0; }
    std::uint16_t localPort(SocketHandle) override { return 0; }
    int connect(SocketHandle, const NetAddress&) override { return SOCKET_ERROR; }
    int wakeAfter(SocketHandle, unsigned) override { return SOCKET_ERROR; }
    int send(SocketHandle, const void*, int) override { return SOCKET_ERROR; }
    int receive(SocketHandle, void*, int) override { return SOCKET_ERROR; }
    int shutdown(SocketHandle) override { return SOCKET_ERROR; }
    int close(SocketHandle) override { return SOCKET_ERROR; }
    int lastError() override { return SocketError::NetworkDown; }
};

// WindowClosed and TooLong both leave the game on, so the state cannot tell them apart and either
// is accepted. Left needs a screen that is neither the game nor its finish.
bool endsAs(const SessionState& state, ReplayEnding ending) {
    const bool finished = state.screen == Screen::Finished;
    switch (ending) {
    case ReplayEnding::ToppedOut:
        return finished && state.match.result == MatchResult::GameOver;
    case ReplayEnding::Won:
        return finished && state.match.result == MatchResult::YouWin;
    case ReplayEnding::Lost:
        return finished && state.match.result == MatchResult::YouLose;
    case ReplayEnding::Left:
        return !finished && state.screen != Screen::Playing;
    case ReplayEnding::WindowClosed:
    case ReplayEnding::TooLong:
        return state.screen == Screen::Playing;
    }
    return false;
}

} // namespace

ReplayPlayer::ReplayPlayer(Session& session, const Replay& replay)
    : session_(session), replay_(replay) {
    // The start must be set before any event. Events at tick 0 are then played by the next call,
    // before the first step.
    session_.startReplay(replay_);
    playDueEvents();
}

bool ReplayPlayer::gameOn() const {
    return session_.state().screen == Screen::Playing;
}

// Plays the events whose tick has been reached, in their order; several can share a tick. next_ is
// the first one not yet played. An event that finds the game over sets pastItsEnd_ and stays
// unplayed, and step returns false from then on.
void ReplayPlayer::playDueEvents() {
    while (next_ < replay_.events.size() && replay_.events[next_].tick <= tick_) {
        const ReplayEvent& event = replay_.events[next_];
        // A peer's full queue belongs to the event it came in, which may have ended the game.
        if (event.kind != ReplayEventKind::PeerLost && !gameOn()) {
            pastItsEnd_ = true;
            return;
        }
        session_.replayEvent(event);
        ++next_;
    }
}

bool ReplayPlayer::step() {
    // Tested before gameOn, so a game that ends exactly at endTick is no fault. With endTick 100,
    // a game that is over after tick 90 makes the next call set pastItsEnd_.
    if (tick_ >= replay_.endTick || pastItsEnd_) {
        return false;
    }
    if (!gameOn()) {
        pastItsEnd_ = true;
        return false;
    }
    session_.onTick();
    // An event's tick counts the ticks run before it, so tick_ goes up before the due events are
    // played: one at tick 5 comes after the fifth onTick.
    ++tick_;
    playDueEvents();
    return true;
}

ReplayFault checkReplayPlays(const Replay& replay, std::uint32_t maxTicks) {
    if (replay.endTick > maxTicks) {
        return ReplayFault::TooLarge;
    }
    // step stops at endTick, so a later event would go unplayed and unnoticed. The last one is
    // enough to look at, as ticks read from a file never fall. An event at endTick itself is still
    // played.
    if (!replay.events.empty() && replay.events.back().tick > replay.endTick) {
        return ReplayFault::PlaysPastItsEnd;
    }
    // Declared before the session that is built on them, so they are destroyed after it.
    QuietHost host;
    NoSockets sockets;
    Session session(host, sockets);
    ReplayPlayer player(session, replay);
    while (player.step()) {
    }
    if (player.pastItsEnd()) {
        return ReplayFault::PlaysPastItsEnd;
    }
    const SessionState& state = session.state();
    if (!endsAs(state, replay.ending) || state.match.score != replay.finalScore) {
        return ReplayFault::EndsOtherwise;
    }
    return ReplayFault::None;
}

ReplayReadResult openReplay(const std::uint8_t* bytes, std::size_t count, Replay& replay,
                            std::uint32_t maxTicks) {
    ReplayReadResult result = readReplay(bytes, count, replay);
    // A replay that failed to read may be half filled, so it is not played. The version stays as
    // read, whatever the check finds.
    if (result.fault == ReplayFault::None) {
        result.fault = checkReplayPlays(replay, maxTicks);
    }
    return result;
}
