// The Windows program's keys and menu ids in the game's own terms. Plain C++ with the Windows
// values, so that the translation is tested on every system.
#pragma once

#include "seam/input.h"

#include <cstdint>

// The key of a virtual-key code (the whole message parameter); false for a key the game does
// not use.
bool keyOfVirtualKey(std::uintptr_t virtualKey, Key* key);
// The command of a menu id (the whole message parameter); false for an id of no command.
bool commandOfMenuId(std::uintptr_t id, Command* command);
// The strength an item of the practice menu starts the computer at; 0 for an id of none.
int practiceStrengthOfMenuId(std::uintptr_t id);
