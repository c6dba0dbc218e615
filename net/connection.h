// The server and client connections that carry the wire messages.
#pragma once

#include "platform/types.h"

#include <cstdint>

// Port text to port number, as both settings dialogs read it.
std::uint16_t parsePortText(const char* text);

int openServerDialog();
int startServer();
int onServerSocketEvent(SocketHandle socket, std::intptr_t lParam);
int acceptPeer();
int closeAccepted();
int stopServer();
int openClientDialog();
int connectToServer(const char* hostText, const char* portText);
int onClientSocketEvent(SocketHandle socket, std::intptr_t lParam);
int closeClient();
