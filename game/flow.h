// Screens, modes and keys: the keyboard dispatcher and the flow actions of the menu.
#pragma once

#include "shell/input.h"

struct Session;

// What a key's release does on the current screen; presses, auto-repeated or not, do nothing.
void onKeyUp(Session& session, Key key);
void startSinglePlay(Session& session);
void returnToLevelSelect(Session& session);
// The flow action of a start menu command, with its guard on the mode; About and Exit are the
// window's.
void runFlowCommand(Session& session, Command command);
