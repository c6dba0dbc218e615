// Wire messages: what each side sends and how a received message changes the game.
#include "net/wire.h"

#include "platform/frontend.h"
#include "platform/sockets.h"
#include "shell/event_log.h"
#include "shell/flow.h"
#include "shell/game_state.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

enum : int { ReceiveBuffers = 4, MaxHeight = WellRows };

// Mended fault: TCP is a byte stream, and taking only the start of each read lost every message
// after the first in a read and misread messages split across reads. Each connection keeps the
// incomplete tail of its reads in a reader of its own until the rest arrives.
struct ReceiveBuffer {
    SocketHandle socket;
    MessageReader reader;
};

ReceiveBuffer receiveBuffers[ReceiveBuffers];

ReceiveBuffer* bufferFor(SocketHandle socket) {
    ReceiveBuffer* unused = nullptr;
    for (ReceiveBuffer& buffer : receiveBuffers) {
        if (buffer.reader.held() > 0 && buffer.socket == socket) {
            return &buffer;
        }
        if (buffer.reader.held() == 0 && unused == nullptr) {
            unused = &buffer;
        }
    }
    if (unused == nullptr) {
        // More connections with half a message each than the game ever has: the first slot's
        // tail is given up.
        unused = &receiveBuffers[0];
        unused->reader.clear();
    }
    unused->socket = socket;
    return unused;
}

std::int32_t keptToWell(std::int32_t height) {
    // Mended fault: a peer's heights were drawn as they came; they are kept to what a well holds.
    return height < 0 ? 0 : (height > MaxHeight ? MaxHeight : height);
}

void addForcedRise() {
    // Mended fault: a flood of attacks from a peer could overflow the count.
    if (game.match.pendingRises < INT32_MAX) {
        ++game.match.pendingRises;
    }
}

void handleMessage(const Message& message) {
    switch (message.kind) {
    case MessageKind::LevelChosen:
        game.opponentLevel = message.value;
        logEvent("level receive");
        if (game.screen == Screen::WaitingForOpponent) {
            startGame();
            game.screen = Screen::Playing;
        }
        break;
    case MessageKind::ScoreReport:
        game.opponentScore = message.value;
        if (message.chain > 2) {
            addForcedRise();
        }
        break;
    case MessageKind::Lost:
        // The game's own behaviour: neither the screen nor the result is looked at first.
        game.match.clearTimer = 0;
        game.opponentScore = message.value;
        game.screen = Screen::Finished;
        game.match.result = MatchResult::YouWin;
        sendScoreReport(game.peerSocket);
        break;
    case MessageKind::BackToSelect:
        returnToLevelSelect();
        break;
    case MessageKind::Heights:
        for (int c = 0; c < WellColumns; ++c) {
            game.opponentHeights[c] = keptToWell(message.heights[c]);
        }
        if (game.screen == Screen::Finished) {
            sendLost(game.peerSocket);
        }
        break;
    case MessageKind::Attack:
        addForcedRise();
        break;
    }
}

} // namespace

void sendMessage(SocketHandle socket, const Message& message) {
    std::uint8_t bytes[MaxMessageBytes];
    std::size_t count = encode(message, bytes);
    sendBytes(socket, bytes, static_cast<int>(count));
}

void reportHeights(SocketHandle socket) {
    reportHeightsOf(socket, wellHeights(game.match), game.match.score, game.match.chain);
}

void reportHeightsOf(SocketHandle socket, const std::array<std::int32_t, HeightFields>& heights,
                     std::int32_t score, std::int32_t chain) {
    if (game.mode == PlayMode::Single) {
        for (int c = 0; c < WellColumns; ++c) {
            game.opponentHeights[c] = heights[c];
        }
        return;
    }
    sendMessage(socket, heightsMessage(heights));
    sendScoreReportOf(socket, score, chain);
}

void sendScoreReport(SocketHandle socket) {
    sendScoreReportOf(socket, game.match.score, game.match.chain);
}

void sendScoreReportOf(SocketHandle socket, std::int32_t score, std::int32_t chain) {
    if (game.mode == PlayMode::Single) {
        return;
    }
    sendMessage(socket, scoreReportMessage(score, chain));
}

void sendLost(SocketHandle socket) {
    if (game.mode == PlayMode::Single) {
        return;
    }
    sendMessage(socket, lostMessage(game.match.score));
    sendMessage(socket, lostMessage(game.match.score));
    game.match.result = MatchResult::YouLose;
}

void sendBackToSelect(SocketHandle socket) {
    if (game.mode == PlayMode::Single) {
        return;
    }
    sendMessage(socket, backToSelectMessage(game.match.score));
    sendMessage(socket, backToSelectMessage(game.match.score));
}

void sendLevelChosen() {
    sendMessage(game.peerSocket, levelChosenMessage(game.match.level));
    if (game.opponentLevel < 0) {
        game.screen = Screen::WaitingForOpponent;
    } else {
        startGame();
        game.screen = Screen::Playing;
    }
}

void receiveMessage(SocketHandle socket) {
    ReceiveBuffer* buffer = bufferFor(socket);
    int received = receiveBytes(socket, buffer->reader.readSpace(), MessageReader::ReadBytes);
    if (received < 0) {
        char text[64];
        std::snprintf(text, sizeof text, "socket recv ERROR %d", lastSocketError());
        showMessageBox(text, "ERROR");
        return;
    }
    // Mended fault: a read of 0 bytes (the peer closing) or a short message was taken for a
    // message with whatever the buffer held; only whole messages are handled now.
    std::vector<Message> messages;
    buffer->reader.received(received, messages);
    for (const Message& message : messages) {
        handleMessage(message);
    }
}

void forgetReceivedBytes(SocketHandle socket) {
    for (ReceiveBuffer& buffer : receiveBuffers) {
        if (buffer.socket == socket) {
            buffer.reader.clear();
        }
    }
}
