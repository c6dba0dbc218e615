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
    // The game draws every frame itself and never uses OpenGL: without this GTK's first client on
    // a display loads the system's GL driver and keeps it mapped, which costs the start-up a tenth
    // of a second and the process tens of megabytes. A player's own setting is left as it is.
    g_setenv("GDK_GL", "disable", FALSE);
    if (!gtk_init_check(&gtkArgc, &gtkArgv)) {
        const char* display = g_getenv("DISPLAY");
        g_printerr("vorlix: cannot open the display %s\n", display != nullptr ? display : "(none)");
        return 1;
    }
    GtkFrontEnd frontEnd;
    // --practice without a strength plays the one the settings keep.
    if (!options.strengthGiven) {
        options.strength = frontEnd.session().settings().practiceStrength;
    }
    frontEnd.showAndPaintOnce();
    // A player who started practice from the desktop sees no error stream: an opponent that could
    // not be started is told in a box over the title screen, as a failed connection is, and the
    // game goes on there.
    bool practiceFailed =
        options.connection == StartConnection::Practice && !frontEnd.startPracticeOpponent(options);
    if (practiceFailed) {
        options.connection = StartConnection::None;
    }
    frontEnd.session().start(options);
    if (practiceFailed) {
        frontEnd.showMessageBox(PracticeFailedText, "ERROR");
    }
    if (options.replayFile[0] != '\0') {
        frontEnd.watchReplay(options.replayFile);
    }
    return frontEnd.run();
}
