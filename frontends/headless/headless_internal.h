// What the two halves of the headless front end share: the window's message queue and the
// scripted answers of the dialogs.
#pragma once

#include "platform/headless/headless.h"
#include "platform/types.h"

// Hands the queued socket notifications and any asked-for paint to the shell, oldest first, as
// the window's message loop would; returns how many socket notifications were delivered.
int headlessDeliverPending();
// The next scripted dialog answer, if one is left; and the count of dialogs shown.
bool headlessTakeDialogAnswer(DialogAnswer* answer);
void headlessCountDialog(bool server);
