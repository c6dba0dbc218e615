// The keys the computer opponent presses in play, and what each does to a match.
#pragma once

#include "rules/match.h"

// The four keys that act in play, released one at a time as a person releases them.
enum class CpuKey { Up, Down, Left, Right };

// What a release of the key does in play: Left and Right rotate the cursor's row and start the
// fall, Up and Down move the cursor, and Down on the bottom row raises the well instead. This is
// the game's handling of the play keys, which the search needs on copies of a match.
void applyKey(Match& match, CpuKey key, MatchEvents& events);
