// Practice against the computer: the opponent program started beside this one on a free
// loopback port, ended when this program ends.
#pragma once

#include <glib.h>

// What the player is told when the opponent could not be started.
inline constexpr char PracticeFailedText[] =
    "practice ERROR: the computer opponent could not be started";

class PracticeOpponent {
  public:
    PracticeOpponent() = default;
    // Ends the opponent if it still runs.
    ~PracticeOpponent();
    PracticeOpponent(const PracticeOpponent&) = delete;
    PracticeOpponent& operator=(const PracticeOpponent&) = delete;

    // Starts vorlix-cpu, found beside this program's own file, as a server on a free loopback
    // port at the strength (1 to 5), and waits until it listens; returns its port, 0 when it
    // could not start. The opponent leaves when its connection closes, and is ended with this
    // program, an exit() included.
    int start(int strength);
    void end();

  private:
    GPid process_ = 0;
};
