// Watching a replay in the window: its own Session played at a speed from a quarter to eight
// times the game's, paused and resumed, ended, or taken over as a single game, by the keys the
// front end hands it. The front end shows the watch's Session in place of its own while it lasts.
#pragma once

#include "game/replay_file.h"
#include "game/replay_player.h"
#include "game/session.h"
#include "seam/host.h"
#include "seam/input.h"
#include "seam/replay_shelf.h"
#include "seam/settings.h"
#include "seam/sockets.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ReplayWatch {
  public:
    // The replay must have been opened (read and checked). Frames go to the host; its boxes and
    // dialogs only once the player has taken control. The watch's Session plays with the player's
    // settings (their block marks show, their keys play a game taken over), and a game taken
    // over goes to the shelf.
    ReplayWatch(Host& host, Sockets& sockets, Replay replay, ReplayShelf* shelf,
                const Settings& settings = Settings{});
    ReplayWatch(const ReplayWatch&) = delete;
    ReplayWatch& operator=(const ReplayWatch&) = delete;

    Session& session() { return *session_; }
    // One 50 ms period of the window's timer: as many of the game's ticks as the speed plays.
    void onTimer();
    // Space pauses and resumes, Right doubles and Left halves the speed (1/4x to 8x), Esc ends
    // the watch, Enter takes control while the game is under way; once taken, every key goes to
    // the game.
    void onKeyRelease(Key key);
    bool ended() const { return ended_; }
    // Whether the watch needs the window's 50 ms periods now: while a replay plays (not paused,
    // not at its end), and once taken over while its game asks for them.
    bool wantsTicks() const;
    bool controlled() const { return controlled_; }
    bool paused() const { return paused_; }
    // The speed as a power of two, -2 to 3.
    int speedPower() const { return speedPower_; }
    // The game's ticks played so far in the replay.
    std::uint32_t tick() const { return player_->tick(); }
    // Pauses by itself once the replay has played each of these ticks (as Space would at once
    // after it), the first at once where it is tick 0; Space goes on from there.
    void pauseAt(std::vector<std::uint32_t> ticks);
    // The window's title while the watch lasts: "VORLIX K/8 replay (2x)", "(1/4x, paused)",
    // "(ended)"; the game's own once taken over.
    std::string title() const;

  private:
    // The watch's Session's Host: the window's frames and clock, and its boxes and dialogs once
    // the game is the player's; until then they are not shown.
    class WatchHost final : public Host {
      public:
        WatchHost(Host& host, const bool& controlled, bool& timerWanted)
            : host_(host), controlled_(controlled), timerWanted_(timerWanted) {}
        // The window's timer is the front end's: the watch says when it needs it.
        void startTimer(unsigned) override { timerWanted_ = true; }
        void stopTimer() override { timerWanted_ = false; }
        void requestRepaint() override { host_.requestRepaint(); }
        void presentFrame() override { host_.presentFrame(); }
        void showAboutBox() override { host_.showAboutBox(); }
        bool runServerDialog(char* port, int capacity) override {
            return controlled_ && host_.runServerDialog(port, capacity);
        }
        bool runClientDialog(char* hostText, int hostCapacity, char* port,
                             int portCapacity) override {
            return controlled_ && host_.runClientDialog(hostText, hostCapacity, port, portCapacity);
        }
        void showMessageBox(const char* text, const char* caption) override {
            if (controlled_) {
                host_.showMessageBox(text, caption);
            }
        }
        void quit() override { host_.quit(); }
        std::uint32_t tickCount() override { return host_.tickCount(); }

      private:
        Host& host_;
        const bool& controlled_;
        bool& timerWanted_;
    };

    // One tick of the replay, and the pause that comes after it.
    void stepOnce();

    Replay replay_;
    bool controlled_ = false;
    bool timerWanted_ = false; // the watch's Session asked for the timer
    bool ended_ = false;
    bool paused_ = false;
    int speedPower_ = 0;
    int periodsToSkip_ = 0;
    std::vector<std::uint32_t> pauseTicks_;
    WatchHost host_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<ReplayPlayer> player_;
};

// Whether a replay may be watched over what the window shows: between games, never over one under
// way or while a connection waits for its game.
bool mayWatchReplayOver(const SessionState& state);

// The program's message for a replay file that cannot be watched, naming it and its fault:
// "replay ERROR: FILE: the file is cut short".
std::string replayErrorText(const char* fileName, const ReplayReadResult& result);
