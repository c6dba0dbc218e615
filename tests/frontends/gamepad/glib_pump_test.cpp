// The gamepads in the GTK program's GLib loop: a pad plugged in before the program started is
// taken and pumped by a timeout of the loop, its releases come out as actions, and once it is
// unplugged the loop pumps no more.
#include "frontends/gtk/gamepad_source.h"
#include "tests/frontends/gamepad/virtual_pad.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the loop until the check holds, for at most the seconds given (a bound, not a timing).
template <typename Check>
bool runLoopUntil(Check check, double seconds = 10) {
    gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * 1e6);
    while (!check() && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return check();
}

TEST(GlibGamepads, APadPlayedInTheLoopIsPumpedUntilItIsUnplugged) {
    // Started before the front end's pads start it again, for the pad to be plugged in first.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    VirtualPad pad;
    std::vector<Action> actions;
    GtkGamepads pads([&actions](Action action) { actions.push_back(action); });
    EXPECT_TRUE(pads.pumping());

    pad.hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    // Turns of the loop long enough for some pump to take the press before the release is made.
    int turns = 0;
    runLoopUntil([&] { return ++turns > 50; });
    pad.hold(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    ASSERT_TRUE(runLoopUntil([&] { return !actions.empty(); }));
    EXPECT_EQ(actions, std::vector<Action>{Action::RotateLeft});

    pad.unplug();
    EXPECT_TRUE(runLoopUntil([&] { return !pads.pumping(); }));
}

} // namespace
