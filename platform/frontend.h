// What the game core asks of the front end that runs it. Each front end (GTK, Win32, headless)
// defines every operation here; the build picks one front end per executable.
#pragma once

#include "platform/types.h"

#include <cstdint>

struct Canvas;

// The window's timer: one notification per period, handed to the shell as a tick. Returns the
// timer's id, 0 when it could not be started.
std::uintptr_t startTimer(WindowHandle window, std::uintptr_t id, unsigned milliseconds);
void stopTimer(WindowHandle window, std::uintptr_t id);

// Ends the main loop with the exit code once the current handler has returned.
void postQuit(int exitCode);
// Destroys the main window, which reaches the shell as its destroyed handler.
void destroyWindow(WindowHandle window);
// Asks for a paint of the window soon; the paint handler draws the frame and changes nothing.
void requestRepaint(WindowHandle window);

// The pixel memory of the image the window shows: FrameWidth x FrameHeight 0x00RRGGBB words, row y
// starting *stride words after row y - 1. The back buffer is drawn straight into it, so a frame is
// drawn once and never copied on the game's side. Null when the front end has no such image; the
// back buffer then holds memory of its own.
std::uint32_t* shownImagePixels(int* stride);

// Shows the frame just drawn into the back buffer with its top-left corner at (0, 0), at the
// window's whole scale factor; the target clips what lies outside the window's client area. The
// target is the one the front end gave the shell for this paint or tick. Nothing is copied when
// the back buffer lies over the shown image.
void presentFrame(PaintTarget target, const Canvas* backBuffer);

// Milliseconds since the system started; read once to seed the block colours.
std::uint32_t tickCount();

// Modal dialogs. Each runs a nested loop in which ticks, paints and socket notifications go on.
// The About box is owned by the main window, which takes no keys or commands while it is open;
// it closes with OK or Enter only.
void showAboutBox(WindowHandle owner);
// The server settings dialog: shows "50000" in its port box; on OK copies at most capacity - 1
// bytes of the box (Shift-JIS) into portText and returns IDOK, on Cancel returns IDCANCEL and
// leaves portText alone. No owner: the main window keeps its keys and menu.
int runServerDialog(char* portText, int portCapacity);
// The client settings dialog: "localhost" and "50000" in its boxes; the same contract.
int runClientDialog(char* hostText, int hostCapacity, char* portText, int portCapacity);
// A message box with a single OK button and no owner window; returns when it is closed.
void showMessageBox(const char* text, const char* caption);

// Delivers a socket notification to the main window's loop, as the asynchronous socket layer of
// POSIX front ends produces them; the front end hands it to the shell's socket handler.
void postSocketNotification(WindowHandle window, unsigned message, std::uintptr_t socket,
                            std::intptr_t lParam);
// Tells the front end that the set of watched sockets or their events changed (POSIX only).
void socketWatchesChanged();
