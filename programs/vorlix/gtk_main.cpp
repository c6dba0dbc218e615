// The Linux desktop program: start-up as the game's entry does it, then the GTK main loop.
#include "platform/gtk/gtk_internal.h"
#include "platform/main_window.h"
#include "platform/posix/clock.h"
#include "platform/start_connection.h"
#include "shell/options.h"
#include "shell/session.h"

#include <cstdio>

namespace {

// Waits for the first frame to be drawn, the way the window is painted once before the game is
// seeded; a display that never draws the window does not hold the start up for long.
void paintOnce() {
    long long deadline = monotonicMilliseconds() + 2000;
    while (!frontEnd.firstFrameDrawn && !quitRequested() && monotonicMilliseconds() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
}

} // namespace

// The command line is the game's own: none of it reaches GTK, so the help and the version need no
// display.
int main(int argc, char** argv) {
    StartOptions options = readCommandLine(argc, argv);
    if (options.action != StartAction::Play) {
        std::fputs(options.text, options.exitCode == 0 ? stdout : stderr);
        return options.exitCode;
    }
    int gtkArgc = 0;
    char** gtkArgv = nullptr;
    // A fixed name for the desktop to match the window with its entry and icon.
    g_set_prgname("vorlix");
    g_set_application_name("VORLIX K/8");
    if (!gtk_init_check(&gtkArgc, &gtkArgv)) {
        const char* display = g_getenv("DISPLAY");
        g_printerr("vorlix: cannot open the display %s\n", display != nullptr ? display : "(none)");
        return 1;
    }
    Session game;
    frontEnd.session = &game;
    GtkWidget* window = createMainWindow();
    onCreate(session(), window);
    session().mainWindow = window;
    gtk_widget_show_all(window);
    paintOnce();
    onStarted(session());
    int practicePort = 0;
    if (options.connection == StartConnection::Practice &&
        (practicePort = startPracticeOpponent(options.strength)) == 0) {
        return 1;
    }
    openStartConnection(session(), window, options, practicePort);
    bool never = false;
    runNestedLoop(&never);
    return frontEndExitCode();
}
