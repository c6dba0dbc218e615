// The connection a desktop program opens at its start when its command line asks for one: F2 or
// F3 pressed on the main window, with their settings dialog answered and not shown.
#pragma once

#include "platform/types.h"
#include "shell/options.h"

struct Session;

// Opens the connection the options ask for, as F2 or F3 with the options' answers; practice
// connects as F3 to the computer opponent's port on this machine. Nothing for
// StartConnection::None.
void openStartConnection(Session& session, WindowHandle window, const StartOptions& options,
                         int practicePort);
// For the front ends' settings dialogs: when an answer from the command line is waiting, copies
// its texts (the host only where hostText is given) and returns true; the dialog is then not
// shown.
bool takeStartAnswer(char* hostText, int hostCapacity, char* portText, int portCapacity);
