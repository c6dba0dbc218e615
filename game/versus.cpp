// Wire messages: what each side sends and how a received message changes the game.
#include "shell/versus.h"

#include "platform/frontend.h"
#include "platform/sockets.h"
#include "shell/connection.h"
#include "shell/event_log.h"
#include "shell/flow.h"
#include "shell/session.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

enum : int { MaxHeight = WellRows };

std::int32_t keptToWell(std::int32_t height) {
    // A peer's heights are kept to what a well holds.
    return height < 0 ? 0 : (height > MaxHeight ? MaxHeight : height);
}

void addForcedRise(Session& session) {
    // A flood of attacks from a peer never overflows the count.
    if (session.match.pendingRises < INT32_MAX) {
        ++session.match.pendingRises;
    }
}

} // namespace

void handleMessage(Session& session, const Message& message) {
    switch (message.kind) {
    case MessageKind::LevelChosen:
        session.opponentLevel = message.value;
        logEvent(session, "level receive");
        if (session.screen == Screen::WaitingForOpponent) {
            startGame(session);
            session.screen = Screen::Playing;
        }
        break;
    case MessageKind::ScoreReport:
        session.opponentScore = message.value;
        if (message.chain > 2) {
            addForcedRise(session);
        }
        break;
    case MessageKind::Lost:
        // The game's own behaviour: neither the screen nor the result is looked at first.
        session.match.clearTimer = 0;
        session.opponentScore = message.value;
        session.screen = Screen::Finished;
        session.match.result = MatchResult::YouWin;
        sendScoreReport(session, session.link.peerSocket);
        break;
    case MessageKind::BackToSelect:
        returnToLevelSelect(session);
        break;
    case MessageKind::Heights:
        for (int c = 0; c < WellColumns; ++c) {
            session.opponentHeights[c] = keptToWell(message.heights[c]);
        }
        if (session.screen == Screen::Finished) {
            sendLost(session, session.link.peerSocket);
        }
        break;
    case MessageKind::Attack:
        addForcedRise(session);
        break;
    }
}

void sendMessage(Session& session, SocketHandle socket, const Message& message) {
    std::uint8_t bytes[MaxMessageBytes];
    std::size_t count = encode(message, bytes);
    sendMessage(session, socket, bytes, static_cast<int>(count));
}

void reportHeights(Session& session, SocketHandle socket) {
    reportHeightsOf(session, socket, wellHeights(session.match), session.match.score,
                    session.match.chain);
}

void reportHeightsOf(Session& session, SocketHandle socket,
                     const std::array<std::int32_t, HeightFields>& heights, std::int32_t score,
                     std::int32_t chain) {
    if (session.mode == PlayMode::Single) {
        for (int c = 0; c < WellColumns; ++c) {
            session.opponentHeights[c] = heights[c];
        }
        return;
    }
    sendMessage(session, socket, heightsMessage(heights));
    sendScoreReportOf(session, socket, score, chain);
}

void sendScoreReport(Session& session, SocketHandle socket) {
    sendScoreReportOf(session, socket, session.match.score, session.match.chain);
}

void sendScoreReportOf(Session& session, SocketHandle socket, std::int32_t score,
                       std::int32_t chain) {
    if (session.mode == PlayMode::Single) {
        return;
    }
    sendMessage(session, socket, scoreReportMessage(score, chain));
}

void sendLost(Session& session, SocketHandle socket) {
    if (session.mode == PlayMode::Single) {
        return;
    }
    sendMessage(session, socket, lostMessage(session.match.score));
    sendMessage(session, socket, lostMessage(session.match.score));
    session.match.result = MatchResult::YouLose;
}

void sendBackToSelect(Session& session, SocketHandle socket) {
    if (session.mode == PlayMode::Single) {
        return;
    }
    sendMessage(session, socket, backToSelectMessage(session.match.score));
    sendMessage(session, socket, backToSelectMessage(session.match.score));
}

void sendLevelChosen(Session& session) {
    sendMessage(session, session.link.peerSocket, levelChosenMessage(session.match.level));
    if (session.opponentLevel < 0) {
        session.screen = Screen::WaitingForOpponent;
    } else {
        startGame(session);
        session.screen = Screen::Playing;
    }
}

void receiveMessage(Session& session, SocketHandle socket) {
    std::vector<LinkEvent> events;
    session.link.receive(socket, events);
    handleReceived(session, events);
}

void handleReceived(Session& session, const std::vector<LinkEvent>& events) {
    for (const LinkEvent& event : events) {
        if (event.kind == LinkEventKind::Failed) {
            char text[64];
            std::snprintf(text, sizeof text, "socket recv ERROR %d", event.code);
            showMessageBox(text, "ERROR");
            return;
        }
        handleMessage(session, event.message);
        if (!session.link.holdsPeer(event.socket)) {
            // The message closed the connection (its reply found the peer lost): nothing more
            // of it is handled.
            return;
        }
    }
}

void forgetReceivedBytes(Session& session, SocketHandle socket) {
    session.link.forgetReceivedBytes(socket);
}
