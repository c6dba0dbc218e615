// The tests' way inside a Session: its state and Link to set up positions and look at, and its
// private steps to run one at a time.
#pragma once

#include "game/session.h"

// Forwards from tests into a Session: state and link come back as references into the live object,
// so a position can be set up and read in place, while the other functions run one step directly
// on the Session passed in. The probe keeps nothing of its own, so any order of calls is the one
// the steps themselves need. Private members are open to it only while Session names this struct a
// friend, so renaming it means changing that declaration too.
struct SessionProbe {
    static SessionState& state(Session& s) { return s.state_; }
    static Link& link(Session& s) { return s.link_; }

    static void startGame(Session& s) { s.startGame(); }
    static void gameTick(Session& s) { s.gameTick(); }
    static void logEvent(Session& s, const char* text) { s.logEvent(text); }
    static void clearLog(Session& s) { s.clearLog(); }

    static void startSinglePlay(Session& s) { s.startSinglePlay(); }
    static void returnToLevelSelect(Session& s) { s.returnToLevelSelect(); }

    static void openServerDialog(Session& s) { s.openServerDialog(); }
    static bool startServer(Session& s, std::uint16_t port) { return s.startServer(port); }
    static void stopServer(Session& s) { s.stopServer(); }
    static void openClientDialog(Session& s) { s.openClientDialog(); }
    static bool connectToServer(Session& s, const char* host, const char* port) {
        return s.connectToServer(host, port);
    }
    static void closeClient(Session& s) { s.closeClient(); }
    // These two return pointers, not copies, so read the text before a later step can change it.
    static const char* clientHostText(Session& s) { return s.clientHostText_; }
    static const char* clientPortText(Session& s) { return s.clientPortText_; }

    static void handleMessage(Session& s, const Message& message) { s.handleMessage(message); }
    static void receiveMessage(Session& s) { s.receiveMessage(); }
    static void sendMessage(Session& s, const Message& message) { s.sendMessage(message); }
    static void reportHeights(Session& s) { s.reportHeights(); }
    static void sendScoreReport(Session& s) { s.sendScoreReport(); }
    static void sendLost(Session& s) { s.sendLost(); }
    static void sendBackToSelect(Session& s) { s.sendBackToSelect(); }
    static void sendLevelChosen(Session& s) { s.sendLevelChosen(); }
};
