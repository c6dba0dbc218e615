// What the game core asks of the front end that runs it: the window's timer and frames, the
// dialogs and boxes with their nested loops, quitting and the clock. Each front end implements it
// and hands it to the Session it owns.
#pragma once

#include "seam/settings.h"

#include <cstdint>

class Host {
  public:
    // Calls the Session's onTick once per period from now on.
    virtual void startTimer(unsigned milliseconds) = 0;
    // Stops the timer: no onTick until the next startTimer, so a screen on which nothing moves
    // never wakes the program. A tick the system had already queued may still come; it finds
    // nothing to do.
    virtual void stopTimer() = 0;
    // Asks for a frame soon (after a key, a command or a socket event): the front end draws the
    // Session's frameInputs() and shows it.
    virtual void requestRepaint() = 0;
    // Shows the frame of the tick just run, where it differs from the frame on the screen; a tick
    // that changed nothing the frame is drawn from shows nothing.
    virtual void presentFrame() = 0;

    // Modal dialogs. Each runs a nested loop in which ticks, paints and socket events go on.
    // The About box is owned by the main window, which takes no keys or commands while it is open;
    // it closes with OK or Enter only.
    virtual void showAboutBox() = 0;
    // The server settings dialog: shows the text portText holds in its port box (the last port
    // typed, "50000" on a first start); on OK copies at most capacity - 1 bytes of the box
    // (Shift-JIS) into portText and returns true, on Cancel returns false and leaves portText
    // alone. No owner: the main window keeps its keys and menu.
    virtual bool runServerDialog(char* portText, int portCapacity) = 0;
    // The client settings dialog: the texts hostText and portText hold in its boxes ("localhost"
    // and "50000" on a first start); the same contract.
    virtual bool runClientDialog(char* hostText, int hostCapacity, char* portText,
                                 int portCapacity) = 0;
    // A message box with a single OK button and no owner window; returns when it is closed.
    virtual void showMessageBox(const char* text, const char* caption) = 0;
    // The keys dialog: each action with its key; a key pressed for an action is taken unless
    // another action has it, which the dialog says; "defaults" gives back the game's own keys.
    // Owned by the main window, which takes no keys or commands while it is open. Returns true
    // with the bindings it closed with, false when nothing changed. A Host without one leaves the
    // bindings as they are.
    virtual bool runKeysDialog(KeyBindings& bindings) {
        (void)bindings;
        return false;
    }

    // The settings changed (a dialog answered, a switch turned): the Host keeps them for the next
    // start. A Host that keeps nothing ignores them.
    virtual void storeSettings(const Settings& settings) { (void)settings; }

    // Closes the main window and ends the program with exit code 0 once the current handler has
    // returned.
    virtual void quit() = 0;
    // Milliseconds since the system started; read once to seed the block colours.
    virtual std::uint32_t tickCount() = 0;

  protected:
    ~Host() = default;
};
