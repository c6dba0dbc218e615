// How the tests print the game's codes in their messages: by their numbers.
#pragma once

#include "rules/match.h"
#include "shell/game_state.h"
#include "shell/input.h"

#include <ostream>

inline std::ostream& operator<<(std::ostream& out, Screen screen) {
    return out << "screen " << static_cast<int>(screen);
}
inline std::ostream& operator<<(std::ostream& out, PlayMode mode) {
    return out << "mode " << static_cast<int>(mode);
}
inline std::ostream& operator<<(std::ostream& out, MatchResult result) {
    return out << "result " << static_cast<int>(result);
}
inline std::ostream& operator<<(std::ostream& out, Key key) {
    return out << "key " << static_cast<int>(key);
}
