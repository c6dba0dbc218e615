// The socket interface the versus link is given, in the asynchronous-select model: a watched
// socket's readiness is reported to the watcher that asked for it, as SocketEvent values. Results
// follow Windows Sockets 1.1: 0 or a count for success, SOCKET_ERROR or INVALID_SOCKET for a
// failure, with lastError() giving its Winsock code (SocketError::WouldBlock, ...). Each front end
// implements it (POSIX sockets under GTK and the headless loop, Windows Sockets on Windows).
#pragma once

#include "seam/address.h"
#include "seam/types.h"

#include <cstdint>

// Which side of the link a socket serves: the server's sockets are told of accepts, the client's
// of its connect.
enum class SocketSide : std::uint8_t { Server, Client };

// One socket notification in the game's terms. error is the Winsock code of a connect or a lookup
// that failed, or of a close that was a reset; 0 otherwise. A lookup's result (Resolved) carries
// the addresses found. Timer is the socket's wake-up that wakeAfter asked for.
enum class SocketEventKind : std::uint8_t {
    Read,
    Write,
    Accept,
    Connect,
    Close,
    Resolved,
    Timer,
    Other
};
struct SocketEvent {
    SocketSide side;
    SocketHandle socket;
    SocketEventKind kind;
    int error;
    HostAddresses found = {};

    bool operator==(const SocketEvent&) const = default;
};

// What hears of a watched socket's readiness. Each event is reported once until the call that
// enables it again (Read until the next receive, Accept until the next accept, Close once, Write
// once a connected socket can send and again after a send that would have blocked), from the
// front end's loop and never from inside a call of the socket interface.
class SocketWatcher {
  public:
    virtual void onSocketEvent(const SocketEvent& event) = 0;

  protected:
    ~SocketWatcher() = default;
};

class Sockets {
  public:
    // Starts the socket library for version 1.1; 0 on success.
    virtual int startup() = 0;
    // A new TCP socket of the family, or INVALID_SOCKET (SocketError::FamilyNotSupported where
    // the system has no IPv6). An IPv6 socket takes both families: bound to every address it
    // accepts IPv4 connections too, and it connects to an IPv4 address as well.
    virtual SocketHandle open(AddressFamily family) = 0;
    // Registers the socket for the notifications of its side (read, write and close, and accept
    // or connect), reported to the watcher, and makes it non-blocking; a null watcher cancels
    // every notification, those already waiting included. 0 or SOCKET_ERROR.
    virtual int watch(SocketHandle socket, SocketSide side, SocketWatcher* watcher) = 0;
    // Binds to every local address of the socket's family on the port (host byte order); an IPv6
    // socket's include every IPv4 address. 0 or SOCKET_ERROR.
    virtual int bindAnyAddress(SocketHandle socket, std::uint16_t port) = 0;
    // Binds to the loopback address of the socket's family alone on the port (127.0.0.1, or ::1),
    // which other machines cannot reach. 0 or SOCKET_ERROR.
    virtual int bindLoopbackAddress(SocketHandle socket, std::uint16_t port) = 0;
    virtual int listen(SocketHandle socket, int backlog) = 0;
    // Accepts one waiting connection, or INVALID_SOCKET. It takes over the listener's watch.
    virtual SocketHandle accept(SocketHandle socket) = 0;
    // Looks a host name or an address (dotted IPv4, or IPv6 without brackets) up for the socket,
    // for both families, without blocking the loop. Known at once (an address, a reserved name):
    // stores what it found (ports 0) and returns 1; "localhost" is ::1 and 127.0.0.1. Never to
    // be found: returns 0 and sets the last error. Otherwise SOCKET_ERROR with
    // SocketError::WouldBlock: the system looks it up meanwhile, and the socket's Resolved event
    // tells the outcome (error 0 and the addresses, or the error). Closing or unwatching the
    // socket abandons the lookup.
    virtual int resolve(SocketHandle socket, const char* hostText, HostAddresses* found) = 0;
    // The local port the socket is bound to (a port the system chose for port 0), or 0.
    virtual std::uint16_t localPort(SocketHandle socket) = 0;
    // Connects to the address and its port. A non-blocking connect under way gives SOCKET_ERROR
    // with SocketError::WouldBlock and completes with a Connect event. An IPv4 socket cannot
    // reach an IPv6 address: SocketError::FamilyNotSupported.
    virtual int connect(SocketHandle socket, const NetAddress& address) = 0;
    // Reports the socket's Timer event to its watcher once the milliseconds have passed, from
    // the loop as every event; a later call for the socket replaces the wake-up, and closing or
    // unwatching the socket cancels it. 0 or SOCKET_ERROR.
    virtual int wakeAfter(SocketHandle socket, unsigned milliseconds) = 0;
    // One send call; never raises a signal on a closed peer.
    virtual int send(SocketHandle socket, const void* bytes, int count) = 0;
    virtual int receive(SocketHandle socket, void* bytes, int capacity) = 0;
    // Shuts both directions down.
    virtual int shutdown(SocketHandle socket) = 0;
    // Releases the socket; no notification of it is reported after this.
    virtual int close(SocketHandle socket) = 0;
    virtual int lastError() = 0;

  protected:
    ~Sockets() = default;
};
