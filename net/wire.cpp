// Wire messages: what each side sends and how a received message changes the game.
#include "net/wire.h"

#include "net/connection.h"
#include "platform/frontend.h"
#include "platform/sockets.h"
#include "rules/game_state.h"
#include "rules/rules.h"
#include "shell/event_log.h"
#include "shell/flow.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

enum : int {
    FieldBytes = 4,
    KindAndValueBytes = 8, // BackToSelect, Lost, LevelChosen
    ScoreReportBytes = 12,
    HeightsBytes = 36,
    LargestMessageBytes = HeightsBytes,
    ReadBytes = 1024, // what one receive asks for
    ReceiveBuffers = 4,
    MaxHeight = WellRows,
};

// Every field is a 32-bit signed integer in little-endian order, written and read byte by byte
// so that neither the host's byte order nor its struct layout matters.
void putField(unsigned char* message, int index, std::int32_t value) {
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    unsigned char* at = message + index * FieldBytes;
    at[0] = static_cast<unsigned char>(bits);
    at[1] = static_cast<unsigned char>(bits >> 8);
    at[2] = static_cast<unsigned char>(bits >> 16);
    at[3] = static_cast<unsigned char>(bits >> 24);
}

std::int32_t fieldOf(const unsigned char* message, int index) {
    const unsigned char* at = message + index * FieldBytes;
    std::uint32_t bits =
        static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
        (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(bits);
}

// The size a kind fixes, or 0 for a kind whose size is not known (Attack and unknown kinds).
int messageBytes(std::int32_t kind) {
    switch (kind) {
    case BackToSelect:
    case Lost:
    case LevelChosen:
        return KindAndValueBytes;
    case ScoreReport:
        return ScoreReportBytes;
    case Heights:
        return HeightsBytes;
    default:
        return 0;
    }
}

void sendKindAndValue(SocketHandle socket, std::int32_t kind, std::int32_t value) {
    unsigned char message[KindAndValueBytes];
    putField(message, 0, kind);
    putField(message, 1, value);
    sendMessage(socket, message, KindAndValueBytes);
}

// TCP is a byte stream: a read may hold several messages and the start of the next. Each
// connection keeps the incomplete tail of its reads here until the rest arrives.
struct ReceiveBuffer {
    SocketHandle socket;
    int held;
    unsigned char bytes[ReadBytes + LargestMessageBytes];
};

ReceiveBuffer receiveBuffers[ReceiveBuffers];

ReceiveBuffer* bufferFor(SocketHandle socket) {
    ReceiveBuffer* unused = nullptr;
    for (ReceiveBuffer& buffer : receiveBuffers) {
        if (buffer.held > 0 && buffer.socket == socket) {
            return &buffer;
        }
        if (buffer.held == 0 && unused == nullptr) {
            unused = &buffer;
        }
    }
    if (unused == nullptr) {
        // More connections with half a message each than the game ever has: the first slot's
        // tail is given up.
        unused = &receiveBuffers[0];
        unused->held = 0;
    }
    unused->socket = socket;
    return unused;
}

std::int32_t keptToWell(std::int32_t height) {
    // A peer's heights are kept to what a well holds.
    return height < 0 ? 0 : (height > MaxHeight ? MaxHeight : height);
}

void addForcedRise() {
    // A flood of attacks from a peer never overflows the count.
    if (game.pendingRises < INT32_MAX) {
        ++game.pendingRises;
    }
}

void handleMessage(std::int32_t kind, const unsigned char* message) {
    switch (kind) {
    case LevelChosen:
        game.opponentLevel = fieldOf(message, 1);
        logEvent("level receive");
        if (game.screen == WaitingForOpponent) {
            startGame();
            game.screen = Playing;
        }
        break;
    case ScoreReport:
        game.opponentScore = fieldOf(message, 1);
        if (fieldOf(message, 2) > 2) {
            addForcedRise();
        }
        break;
    case Lost:
        // The game's own behaviour: neither the screen nor the result is looked at first.
        game.clearTimer = 0;
        game.opponentScore = fieldOf(message, 1);
        game.screen = Finished;
        game.result = YouWin;
        sendScoreReport(game.peerSocket);
        break;
    case BackToSelect:
        returnToLevelSelect();
        break;
    case Heights:
        for (int c = 0; c < WellColumns; ++c) {
            game.opponentHeights[c] = keptToWell(fieldOf(message, 1 + c));
        }
        if (game.screen == Finished) {
            sendLost(game.peerSocket);
        }
        break;
    default:
        break;
    }
}

// Handles every whole message held, in order, and keeps an incomplete tail for the next read.
void handleHeldMessages(ReceiveBuffer* buffer) {
    int offset = 0;
    while (buffer->held - offset >= FieldBytes) {
        const unsigned char* message = buffer->bytes + offset;
        std::int32_t kind = fieldOf(message, 0);
        int size = messageBytes(kind);
        if (size == 0) {
            // A kind without a known size leaves no way to find the next message: it is handled
            // from its kind alone and the rest of what is held is dropped.
            if (kind == Attack) {
                addForcedRise();
            }
            buffer->held = 0;
            return;
        }
        if (buffer->held - offset < size) {
            break;
        }
        handleMessage(kind, message);
        if (buffer->held == 0) {
            // The message closed the connection (its reply found the peer lost): nothing more
            // of it is handled.
            return;
        }
        offset += size;
    }
    buffer->held -= offset;
    if (buffer->held > 0 && offset > 0) {
        std::memmove(buffer->bytes, buffer->bytes + offset, static_cast<std::size_t>(buffer->held));
    }
}

} // namespace

void reportHeights(SocketHandle socket) {
    unsigned char message[HeightsBytes];
    putField(message, 0, Heights);
    for (int c = 0; c < WellColumns; ++c) {
        int h = 0;
        while (h <= OverflowRow && game.cells[c][h] > 0) {
            ++h;
        }
        if (game.mode == Single) {
            game.opponentHeights[c] = h;
        }
        putField(message, 1 + c, h);
    }
    if (game.mode == Single) {
        return;
    }
    sendMessage(socket, message, HeightsBytes);
    sendScoreReport(socket);
}

void sendScoreReport(SocketHandle socket) {
    if (game.mode == Single) {
        return;
    }
    unsigned char message[ScoreReportBytes];
    putField(message, 0, ScoreReport);
    putField(message, 1, game.score);
    putField(message, 2, game.chain);
    sendMessage(socket, message, ScoreReportBytes);
}

void sendLost(SocketHandle socket) {
    if (game.mode == Single) {
        return;
    }
    sendKindAndValue(socket, Lost, game.score);
    sendKindAndValue(socket, Lost, game.score);
    game.result = YouLose;
}

void sendBackToSelect(SocketHandle socket) {
    if (game.mode == Single) {
        return;
    }
    sendKindAndValue(socket, BackToSelect, game.score);
    sendKindAndValue(socket, BackToSelect, game.score);
}

void sendLevelChosen() {
    sendKindAndValue(game.peerSocket, LevelChosen, game.level);
    if (game.opponentLevel < 0) {
        game.screen = WaitingForOpponent;
    } else {
        startGame();
        game.screen = Playing;
    }
}

void receiveMessage(SocketHandle socket) {
    ReceiveBuffer* buffer = bufferFor(socket);
    int received = receiveBytes(socket, buffer->bytes + buffer->held, ReadBytes);
    if (received < 0) {
        char text[64];
        std::snprintf(text, sizeof text, "socket recv ERROR %d", lastSocketError());
        showMessageBox(text, "ERROR");
        return;
    }
    // A read of 0 bytes (the peer closing) or a short message is no message: only whole
    // messages are handled.
    buffer->held += received;
    handleHeldMessages(buffer);
}

void forgetReceivedBytes(SocketHandle socket) {
    for (ReceiveBuffer& buffer : receiveBuffers) {
        if (buffer.socket == socket) {
            buffer.held = 0;
        }
    }
}
