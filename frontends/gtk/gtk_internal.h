// What the GTK front end's files share: the main window's widgets, the nested loops and the
// conversion of the game's Shift-JIS texts at the toolkit's boundary.
#pragma once

#include "shell/input.h"

#include <gtk/gtk.h>

struct Session;

struct GtkFrontEnd {
    GtkWidget* window = nullptr;    // the main window; its pointer is the game's WindowHandle
    GtkWidget* menuBar = nullptr;   // menu 101
    GtkWidget* frameArea = nullptr; // shows the 550 x 380 frame at its top-left corner
    cairo_surface_t* frameImage = nullptr;
    bool windowAlive = false;
    // A tick presented a fresh frame that the next draw shows as it is.
    bool tickFramePending = false;
    bool firstFrameDrawn = false;
    Session* session = nullptr; // the game, owned by main
};

extern GtkFrontEnd frontEnd;

inline Session& session() {
    return *frontEnd.session;
}

// Builds the main window with its menu, frame area, key handling and icon; nothing is shown.
GtkWidget* createMainWindow();
// Draws the frame area: black everywhere, the last frame at (0, 0).
gboolean drawFrameArea(GtkWidget* widget, cairo_t* cr, gpointer);

// Draws the repaint the game asked for now rather than when the main loop is next idle: a key's
// frame goes out from the key's own handler.
void repaintIfRequested();
// Runs a nested main loop until *done is set or the program quits.
void runNestedLoop(const bool* done);
// Wakes the nested loops so that they look at their flags again.
void wakeNestedLoops();
bool quitRequested();

// A Shift-JIS byte string as UTF-8 for GTK (g_free the result); bytes it cannot convert show as
// "?".
char* utf8FromShiftJis(const char* bytes);
// A widget's UTF-8 text back into the game's Shift-JIS, at most capacity - 1 bytes and never half a
// double-byte character, always terminated.
void shiftJisFromUtf8(const char* utf8, char* target, int capacity);
// The exit code that postQuit was given.
int frontEndExitCode();
// Hands a menu command to the shell once the menu has closed, as a posted command would be.
void postCommand(Command command);

// Starts vorlix-cpu, found beside this program's own file, as a server on a free loopback port
// at the strength (1 to 3), and waits until it listens; returns its port, 0 when it could not
// start. The opponent leaves when its connection closes, and is ended with this program.
int startPracticeOpponent(int strength);
