// The wire messages of the versus link: what each side sends and how a received message changes
// the game.
#pragma once

#include "net/codec.h"
#include "net/link.h"
#include "platform/types.h"

#include <array>
#include <cstdint>
#include <vector>

struct Session;

// The kinds as plain numbers, for code that builds messages by hand.
enum : std::int32_t {
    BackToSelect = static_cast<std::int32_t>(MessageKind::BackToSelect),
    Lost = static_cast<std::int32_t>(MessageKind::Lost),
    LevelChosen = static_cast<std::int32_t>(MessageKind::LevelChosen),
    ScoreReport = static_cast<std::int32_t>(MessageKind::ScoreReport),
    Attack = static_cast<std::int32_t>(MessageKind::Attack),
    Heights = static_cast<std::int32_t>(MessageKind::Heights),
};

void sendMessage(Session& session, SocketHandle socket, const Message& message);
// The match's heights now: the outline in single play, Heights and ScoreReport in versus.
void reportHeights(Session& session, SocketHandle socket);
void reportHeightsOf(Session& session, SocketHandle socket,
                     const std::array<std::int32_t, HeightFields>& heights, std::int32_t score,
                     std::int32_t chain);
void sendScoreReport(Session& session, SocketHandle socket);
void sendScoreReportOf(Session& session, SocketHandle socket, std::int32_t score,
                       std::int32_t chain);
void sendLost(Session& session, SocketHandle socket);
void sendBackToSelect(Session& session, SocketHandle socket);
void sendLevelChosen(Session& session);
// Reads what the connection has and handles its whole messages in order.
void receiveMessage(Session& session, SocketHandle socket);
// Handles what a read reported: each message in order until one closes the connection, or the
// read's failure as a box.
void handleReceived(Session& session, const std::vector<LinkEvent>& events);
// How a received message changes the game.
void handleMessage(Session& session, const Message& message);

// Forgets the bytes kept from the connection's reads; called whenever its socket closes.
void forgetReceivedBytes(Session& session, SocketHandle socket);
