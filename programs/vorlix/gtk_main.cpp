// The Linux desktop program: the command line, then the GTK front end's window painted once, the
// Session started, and the main loop.
#include "frontends/gtk/gtk_front_end.h"
#include "game/options.h"

#include <gtk/gtk.h>

#include <cstdio>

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
    GtkFrontEnd frontEnd;
    frontEnd.showAndPaintOnce();
    if (options.connection == StartConnection::Practice &&
        !frontEnd.startPracticeOpponent(options)) {
        return 1;
    }
    frontEnd.session().start(options);
    return frontEnd.run();
}
