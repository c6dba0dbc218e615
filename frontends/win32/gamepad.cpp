// The gamepads in the Windows program's loop: SDL pumped on the main window's second timer while
// it has something to be pumped for, and the playing pad's actions handed to the Session while
// the main window takes keys: it has the focus and no dialog or box is up over it.
#include "frontends/gamepad/sdl_gamepads.h"
#include "frontends/win32/front_end.h"

#include <vector>

void Win32FrontEnd::startGamepads() {
    gamepads_ = std::make_unique<SdlGamepads>();
    pumpGamepads();
}

void Win32FrontEnd::pumpGamepads() {
    std::vector<Action> actions;
    gamepads_->pump(actions);
    unsigned interval = gamepads_->pumpInterval();
    if (interval != gamepadInterval_ && window_ != nullptr) {
        if (interval == 0) {
            KillTimer(window_, GamepadTimerIdentifier);
        } else {
            // The same id again replaces the running timer.
            SetTimer(window_, GamepadTimerIdentifier, interval, nullptr);
        }
        gamepadInterval_ = interval;
    }
    for (Action action : actions) {
        if (window_ == nullptr || !IsWindowEnabled(window_) || GetForegroundWindow() != window_) {
            break;
        }
        // A replay being watched takes a pad's actions only once the player has taken it over.
        if (watch_ == nullptr) {
            session_.onActionRelease(action);
        } else if (watch_->controlled()) {
            watch_->session().onActionRelease(action);
            afterWatchInput();
        }
    }
}
