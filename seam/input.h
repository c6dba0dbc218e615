// The game's own vocabulary at the seam with the front ends: the keys it uses and its menu
// commands. Each front end translates its system's key codes and menu ids into these.
#pragma once

#include <cstdint>

enum class Key : std::uint8_t { Enter, Escape, Space, Left, Up, Right, Down, F1, F2, F3 };

// The items of the start menu and the About item beside it.
enum class Command : std::uint8_t { Single, Wait, EndWait, Connect, Disconnect, About, Exit };
