// The socket operations the versus link relies on, in the asynchronous-select model: a socket
// registered for events has them posted to a window as notifications. Defined by platform/posix
// on Linux and by the Win32 front end on Windows. Results follow Windows Sockets 1.1: 0 or a count
// for success, SOCKET_ERROR or INVALID_SOCKET for failure, with lastSocketError() giving the
// Winsock error code (SocketError::WouldBlock, SocketError::ConnectionRefused, ...).
#pragma once

#include "platform/types.h"

#include <cstdint>

// Starts the socket library for version 1.1; 0 on success.
int socketStartup();
// A new TCP socket over IPv4, or INVALID_SOCKET.
SocketHandle openTcpSocket();
// Which side of the link a socket serves: the server's sockets are told of accepts, the client's
// of its connect.
enum class SocketSide : std::uint8_t { Server, Client };

// One socket notification in the game's terms. error is the Winsock code of a connect that
// failed, or of a close that was a reset; 0 otherwise.
enum class SocketEventKind : std::uint8_t { Read, Write, Accept, Connect, Close, Other };
struct SocketEvent {
    SocketSide side;
    SocketHandle socket;
    SocketEventKind kind;
    int error;
};

// Registers the socket for the notifications of its side (read, write and close, and accept or
// connect), posted to the window's loop, and makes it non-blocking. 0 or SOCKET_ERROR.
int watchSocket(SocketHandle socket, WindowHandle window, SocketSide side);
// Cancels every notification of the socket. 0 or SOCKET_ERROR.
int unwatchSocket(SocketHandle socket, WindowHandle window);
// Binds to any local IPv4 address on the port (host byte order). 0 or SOCKET_ERROR.
int bindAnyAddress(SocketHandle socket, std::uint16_t port);
// Binds to the loopback address 127.0.0.1 alone on the port, which other machines cannot reach.
// 0 or SOCKET_ERROR.
int bindLoopbackAddress(SocketHandle socket, std::uint16_t port);
int startListening(SocketHandle socket, int backlog);
// Accepts one waiting connection, or INVALID_SOCKET.
SocketHandle acceptConnection(SocketHandle socket);
// Looks a host name or dotted address up; on success stores its first IPv4 address (network
// byte order) and returns 1, else returns 0 and sets the last error.
int resolveHost(const char* hostText, std::uint32_t* address);
// Connects to the IPv4 address (network byte order) and port (host byte order). A non-blocking
// connect under way gives SOCKET_ERROR with SocketError::WouldBlock and completes with a Connect
// event.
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
