// The command line of the desktop programs: starting on the title, or already waiting or
// connecting as F2 or F3 do with their dialogs answered from it.
#pragma once

#include "platform/types.h"

#include <string>

struct StartOptions {
    enum class Way { Title, Serve, Connect, Practice };
    Way way = Way::Title;
    std::string host = "localhost";
    std::string port = "50000";
    int strength = 2; // of the computer opponent, 1 to 3
};

// Reads --practice [STRENGTH] (where the program has the computer opponent), --serve [PORT] and
// --connect HOST[:PORT]; false for anything else. No argument at all starts on the title.
bool readStartOptions(int argc, char** argv, bool withPractice, StartOptions* options);
// What the programs say about their options when they are wrong.
const char* startOptionsUsage(bool withPractice);

// Opens the connection the options ask for, as F2 or F3 pressed on the main window with their
// settings dialog answered and not shown; practice connects to the opponent's port on this
// machine.
void openStartConnection(WindowHandle window, const StartOptions& options, int practicePort);
// For the front ends' settings dialogs: when an answer from the command line is waiting, copies
// its texts (host only where hostText is given) and returns true; the dialog is then not shown.
bool takeStartAnswer(char* hostText, int hostCapacity, char* portText, int portCapacity);
