// What the tests of the program share: the Session the headless front end runs, the way inside it,
// and how the game's codes print in test messages (by their numbers).
#pragma once

#include "frontends/headless/headless.h"
#include "game/session.h"
#include "rules/match.h"
#include "seam/input.h"
#include "session_probe.h"

#include <ostream>

// The headless program's Session, its state and its Link.
inline Session& session() {
    return headlessSession();
}
inline SessionState& state() {
    return SessionProbe::state(headlessSession());
}
inline Link& link() {
    return SessionProbe::link(headlessSession());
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
