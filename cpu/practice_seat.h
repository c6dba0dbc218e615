// The computer opponent inside the desktop program, for practice where no second program is
// started: a Session of its own, served on a free port of the loopback address over the sockets
// the program already has, with a computer player at its keys. The front end that owns it ticks
// it with its own timer and wakes it when a key is due between two ticks.
#pragma once

#include "cpu/at_the_screens.h"
#include "game/session.h"
#include "seam/host.h"
#include "seam/sockets.h"

#include <cstdint>

class PracticeSeat final : private Host {
  public:
    // The seat at the strength (1 to StrengthCount), whose colours and slips come from the seed.
    PracticeSeat(Sockets& sockets, int strength, std::uint32_t seed);
    PracticeSeat(const PracticeSeat&) = delete;
    PracticeSeat& operator=(const PracticeSeat&) = delete;

    // Serves on a port of the loopback address the system chooses; returns the port, 0 when it
    // could not listen.
    int start(long long nowMs);
    // One 50 ms tick of its Session, then what the computer does on the screen it shows: it
    // chooses its level a second after level selection opens, plays, and leaves a result on
    // screen a while before Enter.
    void onTick(long long nowMs);
    // A key that comes between two ticks, at the computer's own pace.
    void onKeyTime(long long nowMs);
    // When the computer's next key may come, if it is playing; -1 otherwise.
    long long keyDueAt() const;
    // The player left after it connected, or the seat could not serve: it is done.
    bool ended() const { return ended_; }
    const Session& session() const { return session_; }

  private:
    void startTimer(unsigned) override {}
    void stopTimer() override {}
    void requestRepaint() override {}
    void presentFrame() override {}
    void showAboutBox() override {}
    bool runServerDialog(char*, int) override { return false; }
    bool runClientDialog(char*, int, char*, int) override { return false; }
    // A socket error ends the seat, as it ends the computer's own program.
    void showMessageBox(const char*, const char*) override { ended_ = true; }
    void quit() override { ended_ = true; }
    std::uint32_t tickCount() override { return static_cast<std::uint32_t>(clockMs_); }

    Session session_;
    long long clockMs_ = 0;
    ComputerAtTheScreens computer_;
    bool connected_ = false;
    bool ended_ = false;
};
