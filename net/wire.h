// The wire messages two copies exchange over their connection, and the operations that send and
// receive them.
#pragma once

#include "platform/types.h"

#include <cstdint>

enum MessageKind : std::int32_t {
    BackToSelect = 4,
    Lost = 8,
    LevelChosen = 32,
    ScoreReport = 256,
    Attack = 512,
    Heights = 1024,
};

void reportHeights(SocketHandle socket);
void sendScoreReport(SocketHandle socket);
void sendLost(SocketHandle socket);
void sendBackToSelect(SocketHandle socket);
void sendLevelChosen();
void receiveMessage(SocketHandle socket);

// Forgets the bytes kept from the connection's reads; called whenever its socket closes.
void forgetReceivedBytes(SocketHandle socket);
