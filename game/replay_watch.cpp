// Watching a replay: speed, pause, end and taking control over a ReplayPlayer.
#include "game/replay_watch.h"

#include <algorithm>

namespace {

enum : int { SlowestPower = -2, FastestPower = 3 };

} // namespace

ReplayWatch::ReplayWatch(Host& host, Sockets& sockets, Replay replay, ReplayShelf* shelf,
                         const Settings& settings)
    : replay_(std::move(replay)), host_(host, controlled_, timerWanted_),
      session_(std::make_unique<Session>(host_, sockets)) {
    // Shelf and settings come before the player, whose constructor already starts the game and
    // plays the events of tick 0. The player is given the member replay_, as it keeps a reference
    // to it.
    session_->setReplayShelf(shelf);
    session_->useSettings(settings);
    player_ = std::make_unique<ReplayPlayer>(*session_, replay_);
    host_.requestRepaint();
}

bool ReplayWatch::wantsTicks() const {
    if (ended_) {
        return false;
    }
    // The Session sets timerWanted_ through WatchHost during the replay too, so the flag is
    // already right when control is taken.
    return controlled_ ? timerWanted_ : !paused_ && !player_->atEnd();
}

void ReplayWatch::onTimer() {
    if (ended_) {
        return;
    }
    if (controlled_) {
        session_->onTick();
        return;
    }
    if (paused_) {
        return;
    }
    if (speedPower_ < 0) {
        // Slower than the game: one tick every 2 or 4 periods.
        if (periodsToSkip_ > 0) {
            --periodsToSkip_;
            return;
        }
        // Power -1 skips 1 period after each tick and power -2 skips 3, which gives one tick in 2
        // or in 4.
        periodsToSkip_ = (1 << -speedPower_) - 1;
        stepOnce();
        return;
    }
    // Power 3 plays up to 8 ticks in one period; a pause set by stepOnce ends the loop, so the
    // replay stops exactly on the tick asked for.
    for (int i = 0; i < (1 << speedPower_) && !paused_; ++i) {
        stepOnce();
    }
}

void ReplayWatch::stepOnce() {
    if (player_->step() && std::count(pauseTicks_.begin(), pauseTicks_.end(), player_->tick())) {
        paused_ = true;
    }
}

void ReplayWatch::pauseAt(std::vector<std::uint32_t> ticks) {
    pauseTicks_ = std::move(ticks);
    // Tick 0 was played in the constructor, so stepOnce never reports it and it is checked here.
    if (player_->tick() == 0 && std::count(pauseTicks_.begin(), pauseTicks_.end(), 0u)) {
        paused_ = true;
    }
}

void ReplayWatch::onKeyRelease(Key key) {
    if (ended_) {
        return;
    }
    if (controlled_) {
        session_->onKeyRelease(key);
        return;
    }
    switch (key) {
    case Key::Space:
        paused_ = !paused_;
        break;
    case Key::Right:
        speedPower_ = speedPower_ < FastestPower ? speedPower_ + 1 : speedPower_;
        // Forgets the periods left over from the old speed, so the new one acts from the next
        // period.
        periodsToSkip_ = 0;
        break;
    case Key::Left:
        speedPower_ = speedPower_ > SlowestPower ? speedPower_ - 1 : speedPower_;
        periodsToSkip_ = 0;
        break;
    case Key::Escape:
        ended_ = true;
        break;
    case Key::Enter:
        if (!player_->pastItsEnd() && player_->gameOn()) {
            // Set before the Session changes over, so that a message box it shows from here on
            // gets through WatchHost.
            controlled_ = true;
            paused_ = false;
            session_->takeReplayControl();
        }
        break;
    default:
        break;
    }
}

std::string ReplayWatch::title() const {
    std::string title = "VORLIX K/8";
    if (controlled_) {
        return title;
    }
    static const char* const speeds[] = {"1/4x", "1/2x", "1x", "2x", "4x", "8x"};
    title += " replay (";
    if (player_->atEnd()) {
        title += "ended";
    } else {
        // The table runs from the slowest power up: power 0 is entry 2, "1x". A change of
        // SlowestPower or FastestPower needs the table changed with it.
        title += speeds[speedPower_ - SlowestPower];
        if (paused_) {
            title += ", paused";
        }
    }
    return title + ")";
}

bool mayWatchReplayOver(const SessionState& state) {
    return state.screen != Screen::Playing && state.screen != Screen::WaitingForOpponent &&
           (state.mode == PlayMode::None || state.mode == PlayMode::Single);
}

std::string replayErrorText(const char* fileName, const ReplayReadResult& result) {
    return std::string("replay ERROR: ") + fileName + ": " + replayFaultText(result);
}
