// What the two halves of the headless front end share: the window, its message queue and the
// nested loop of a dialog.
#pragma once

#include "platform/headless/headless.h"
#include "platform/types.h"

// The one window the headless front end runs, and the drawing target of its paints and ticks.
WindowHandle headlessWindowHandle();
PaintTarget headlessPaintTarget();
// Hands the queued socket notifications and any asked-for paint to the shell, oldest first, as
// the window's message loop would; returns how many socket notifications were delivered.
int headlessDeliverPending();
// The next scripted dialog answer, if one is left; and the count of dialogs shown.
bool headlessTakeDialogAnswer(DialogAnswer* answer);
void headlessCountDialog(bool server);
