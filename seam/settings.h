// The player's settings as the game holds them while it runs: the key bindings, the last addresses
// typed into the versus dialogs, the practice strength and the switches. A plain value: the front
// end loads and stores it, the core reads and checks it.
#pragma once

#include "seam/input.h"

// The key of each action, indexed by the action; no key does two actions. A new value holds the
// game's own keys.
struct KeyBindings {
    Key keys[ActionCount] = {Key::Up,    Key::Down,   Key::Left, Key::Right, Key::Space,
                             Key::Enter, Key::Escape, Key::F1,   Key::F2,    Key::F3};

    Key keyOf(Action action) const { return keys[static_cast<int>(action)]; }
    bool operator==(const KeyBindings&) const = default;
};

// The strengths of the computer opponent in practice, from one a beginner beats (1) to the
// strongest (PracticeStrengths), and the one practice starts at unless told otherwise.
inline constexpr int PracticeStrengths = 5;
inline constexpr int DefaultPracticeStrength = 3;

// A new value is the settings of a first start.
struct Settings {
    // The versus dialogs' boxes as last typed and answered with OK: printable ASCII, terminated.
    char host[256] = "localhost";
    char serverPort[6] = "50000";
    char clientPort[6] = "50000";
    int practiceStrength = DefaultPracticeStrength;
    KeyBindings keys;
    // A small mark of its own in each colour's blocks.
    bool blockMarks = false;
    // Other features' switches: asking the router to forward the server's port, and keeping
    // replays of games.
    bool router = true;
    bool replays = true;

    bool operator==(const Settings&) const = default;
};
