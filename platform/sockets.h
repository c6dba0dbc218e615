// The socket operations the versus link relies on, in the asynchronous-select model: a socket
// registered for events has them posted to a window as notifications. Defined by platform/posix
// on Linux and by the Win32 front end on Windows. Results follow Windows Sockets 1.1: 0 or a count
// for success, SOCKET_ERROR or INVALID_SOCKET for failure, with lastSocketError() giving the
// Winsock error code (WSAEWOULDBLOCK, WSAECONNREFUSED, ...).
#pragma once

#include "platform/types.h"

#include <cstdint>

// Starts the socket library for version 1.1; 0 on success.
int socketStartup();
// A new TCP socket over IPv4, or INVALID_SOCKET.
SocketHandle openTcpSocket();
// Registers the events (FD_READ | FD_WRITE | ...) to be posted to the window as the message, and
// makes the socket non-blocking; events 0 cancels every notification. 0 or SOCKET_ERROR.
int selectSocketEvents(SocketHandle socket, WindowHandle window, unsigned message, long events);
// Binds to any local IPv4 address on the port (host byte order). 0 or SOCKET_ERROR.
int bindAnyAddress(SocketHandle socket, std::uint16_t port);
int startListening(SocketHandle socket, int backlog);
// Accepts one waiting connection, or INVALID_SOCKET.
SocketHandle acceptConnection(SocketHandle socket);
// Looks a host name or dotted address up; on success stores its first IPv4 address (network
// byte order) and returns 1, else returns 0 and sets the last error.
int resolveHost(const char* hostText, std::uint32_t* address);
// Connects to the IPv4 address (network byte order) and port (host byte order). A non-blocking
// connect under way gives SOCKET_ERROR with WSAEWOULDBLOCK and completes with FD_CONNECT.
int connectSocket(SocketHandle socket, std::uint32_t address, std::uint16_t port);
// One send call with flags 0; never raises a signal on a closed peer.
int sendBytes(SocketHandle socket, const void* bytes, int count);
// One receive call with flags 0.
int receiveBytes(SocketHandle socket, void* bytes, int capacity);
// Shuts both directions down.
int shutdownSocket(SocketHandle socket);
// Releases the socket and ends its notifications.
int closeSocket(SocketHandle socket);
int lastSocketError();
