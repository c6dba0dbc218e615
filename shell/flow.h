// Screens, modes and keys: the keyboard dispatcher and the flow actions of the menu.
#pragma once

// Every key acts on release (isKeyDown 0); presses, auto-repeated or not, do nothing.
void onKeyUp(unsigned virtualKey, int isKeyDown);
void startSinglePlay();
void returnToLevelSelect();
// The flow action of a menu command IDM_SINGLE .. IDM_DISCONNECT, with its guard on the mode.
void runFlowCommand(unsigned commandId);
