// The one definition of the game state and of the generator's state.
#include "rules/game_state.h"

GameState game;
std::uint32_t randomState = 1;
