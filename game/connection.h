// The server and client connections that carry the wire messages.
#pragma once

#include "platform/sockets.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>

struct Session;

// Port text to port number, as both settings dialogs read it.
std::uint16_t parsePortText(const char* text);

int openServerDialog(Session& session);
int startServer(Session& session);
int onServerSocketEvent(Session& session, const SocketEvent& event);
int stopServer(Session& session);
int openClientDialog(Session& session);
int connectToServer(Session& session, const char* hostText, const char* portText);
int onClientSocketEvent(Session& session, const SocketEvent& event);
int closeClient(Session& session);

// Sends one whole wire message to the peer's connection. What the socket cannot take now waits in
// the connection's outgoing queue, in order, and goes out on the Write event; a peer that lets the
// queue pass its bound has stopped reading and its connection is closed. A socket that is not
// the peer's open connection sends nothing.
void sendMessage(Session& session, SocketHandle socket, const void* bytes, int count);
// The bytes waiting in the socket's outgoing queue.
std::size_t outgoingBytesHeld(Session& session, SocketHandle socket);
