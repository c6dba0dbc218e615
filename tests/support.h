// What the tests of the program share: the session the headless front end runs, and how the
// game's codes print in test messages (by their numbers).
#pragma once

#include "platform/headless/headless.h"
#include "rules/match.h"
#include "shell/input.h"
#include "shell/session.h"

#include <ostream>

// The headless program's session.
inline Session& session() {
    return headlessSession();
}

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
