// The server and client connections that carry the wire messages.
#pragma once

#include "platform/types.h"

#include <cstdint>

struct Session;

// Port text to port number, as both settings dialogs read it.
std::uint16_t parsePortText(const char* text);

int openServerDialog(Session& session);
int startServer(Session& session);
int onServerSocketEvent(Session& session, SocketHandle socket, std::intptr_t lParam);
int acceptPeer(Session& session);
int closeAccepted(Session& session);
int stopServer(Session& session);
int openClientDialog(Session& session);
int connectToServer(Session& session, const char* hostText, const char* portText);
int onClientSocketEvent(Session& session, SocketHandle socket, std::intptr_t lParam);
int closeClient(Session& session);
