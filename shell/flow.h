// Screens, modes and keys: the keyboard dispatcher and the flow actions of the menu.
#pragma once

#include "shell/input.h"

// What a key's release does on the current screen; presses, auto-repeated or not, do nothing.
void onKeyUp(Key key);
void startSinglePlay();
void returnToLevelSelect();
// The flow action of a start menu command, with its guard on the mode; About and Exit are the
// window's.
void runFlowCommand(Command command);
