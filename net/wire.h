// The wire messages of the versus link: what each side sends and how a received message changes
// the game.
#pragma once

#include "net/codec.h"
#include "platform/types.h"

#include <array>
#include <cstdint>

// The kinds as plain numbers, for code that builds messages by hand.
enum : std::int32_t {
    BackToSelect = static_cast<std::int32_t>(MessageKind::BackToSelect),
    Lost = static_cast<std::int32_t>(MessageKind::Lost),
    LevelChosen = static_cast<std::int32_t>(MessageKind::LevelChosen),
    ScoreReport = static_cast<std::int32_t>(MessageKind::ScoreReport),
    Attack = static_cast<std::int32_t>(MessageKind::Attack),
    Heights = static_cast<std::int32_t>(MessageKind::Heights),
};

void sendMessage(SocketHandle socket, const Message& message);
// The match's heights now: the outline in single play, Heights and ScoreReport in versus.
void reportHeights(SocketHandle socket);
void reportHeightsOf(SocketHandle socket, const std::array<std::int32_t, HeightFields>& heights,
                     std::int32_t score, std::int32_t chain);
void sendScoreReport(SocketHandle socket);
void sendScoreReportOf(SocketHandle socket, std::int32_t score, std::int32_t chain);
void sendLost(SocketHandle socket);
void sendBackToSelect(SocketHandle socket);
void sendLevelChosen();
void receiveMessage(SocketHandle socket);

// Forgets the bytes kept from the connection's reads; called whenever its socket closes.
void forgetReceivedBytes(SocketHandle socket);
