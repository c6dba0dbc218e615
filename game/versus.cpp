// Wire messages: what each side sends and how a received message changes the game.
#include "game/session.h"

#include "net/codec.h"
#include "rules/versus.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Incoming events run from receiveMessage through handleReceived to handleMessage, which updates
// state_ and may send a reply itself. Outgoing messages are built by the codec's functions; in
// single play the reports, sendLost and sendBackToSelect send nothing. Both directions meet in
// state_: whether the opponent's level is already stored there decides if handleMessage or
// sendLevelChosen starts the game.
enum : int { MaxHeight = WellRows };

std::int32_t keptToWell(std::int32_t height) {
    // A peer's heights are kept to what a well holds.
    return height < 0 ? 0 : (height > MaxHeight ? MaxHeight : height);
}

} // namespace

void Session::handleMessage(const Message& message) {
    switch (message.kind) {
    case MessageKind::LevelChosen:
        state_.opponentLevel = message.value;
        logEvent("level receive");
        // If this side has not chosen yet, the level is only stored, and sendLevelChosen starts
        // the game later.
        if (state_.screen == Screen::WaitingForOpponent) {
            startGame();
            state_.screen = Screen::Playing;
        }
        break;
    case MessageKind::ScoreReport:
        state_.opponentScore = message.value;
        state_.opponentChain = message.chain;
        if (chainAttacks(message.chain)) {
            takeForcedRise(state_.match);
        }
        break;
    case MessageKind::Lost:
        // The game's own behaviour: neither the screen nor the result is looked at first.
        winByPeerLoss(state_.match);
        state_.opponentScore = message.value;
        // Lost is sent twice; the second copy finds the screen already Finished, so one game is
        // not counted twice.
        if (state_.screen == Screen::Playing) {
            ++state_.gamesEnded;
        }
        state_.screen = Screen::Finished;
        sendScoreReport();
        break;
    case MessageKind::BackToSelect:
        returnToLevelSelect();
        break;
    case MessageKind::Heights:
        for (int c = 0; c < WellColumns; ++c) {
            state_.opponentHeights[c] = keptToWell(message.heights[c]);
        }
        // Heights that arrive once this side has finished are answered with Lost, so a peer still
        // reporting play is told the result.
        if (state_.screen == Screen::Finished) {
            sendLost();
        }
        break;
    case MessageKind::Attack:
        takeForcedRise(state_.match);
        break;
    }
}

void Session::reportHeights() {
    reportHeightsOf(wellHeights(state_.match), state_.match.score, state_.match.chain);
}

void Session::reportHeightsOf(const std::array<std::int32_t, HeightFields>& heights,
                              std::int32_t score, std::int32_t chain) {
    // Single play has no peer: the player's own heights fill opponentHeights, and the return comes
    // before any message is built.
    if (state_.mode == PlayMode::Single) {
        for (int c = 0; c < WellColumns; ++c) {
            state_.opponentHeights[c] = heights[c];
        }
        return;
    }
    sendMessage(heightsMessage(heights));
    sendScoreReportOf(score, chain);
}

void Session::sendScoreReport() {
    sendScoreReportOf(state_.match.score, state_.match.chain);
}

void Session::sendScoreReportOf(std::int32_t score, std::int32_t chain) {
    if (state_.mode == PlayMode::Single) {
        return;
    }
    sendMessage(scoreReportMessage(score, chain));
}

void Session::sendLost() {
    if (state_.mode == PlayMode::Single) {
        return;
    }
    // Both copies carry the score as it stands before loseToPeer runs on the match.
    sendMessage(lostMessage(state_.match.score));
    sendMessage(lostMessage(state_.match.score));
    loseToPeer(state_.match);
}

void Session::sendBackToSelect() {
    if (state_.mode == PlayMode::Single) {
        return;
    }
    sendMessage(backToSelectMessage(state_.match.score));
    sendMessage(backToSelectMessage(state_.match.score));
}

void Session::sendLevelChosen() {
    sendMessage(levelChosenMessage(state_.match.level));
    // A negative opponentLevel means no level has arrived yet; level 0 already counts as one and
    // starts the game at once.
    if (state_.opponentLevel < 0) {
        state_.screen = Screen::WaitingForOpponent;
    } else {
        startGame();
        state_.screen = Screen::Playing;
    }
}

void Session::receiveMessage() {
    std::vector<LinkEvent> events;
    link_.receive(events);
    handleReceived(events);
}

void Session::handleReceived(const std::vector<LinkEvent>& events) {
    // The begin and end calls sit outside the loop's function so that its early breaks still reach
    // endRead.
    recorder_.beginRead();
    handleMessagesOfRead(events);
    recorder_.endRead();
}

void Session::handleMessagesOfRead(const std::vector<LinkEvent>& events) {
    for (const LinkEvent& event : events) {
        if (event.kind == LinkEventKind::Failed) {
            char text[64];
            std::snprintf(text, sizeof text, "socket recv ERROR %d", event.code);
            showError(text);
            break;
        }
        // Recorded before it is handled, so the record has the message even when handling it
        // closes the connection.
        recorder_.message(event.message);
        handleMessage(event.message);
        if (!peerHeld(event.socket)) {
            // The message closed the connection (its reply found the peer lost): nothing more
            // of it is handled.
            break;
        }
    }
}
