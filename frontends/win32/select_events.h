// The asynchronous-select model's words with the values Windows Sockets gives them: the main
// window's messages that the sockets' notifications are posted as, what each side's sockets are
// watched for, and a notification in the game's terms. Plain C++, so that the decoding is tested
// on every system; only the Windows front end uses it.
#pragma once

#include "seam/sockets.h"

#include <cstdint>

// Socket events of the asynchronous-select model (low 16 bits of a notification's lParam).
#ifndef FD_READ
#define FD_READ 0x01
#endif
#ifndef FD_WRITE
#define FD_WRITE 0x02
#endif
#ifndef FD_ACCEPT
#define FD_ACCEPT 0x08
#endif
#ifndef FD_CONNECT
#define FD_CONNECT 0x10
#endif
#ifndef FD_CLOSE
#define FD_CLOSE 0x20
#endif

// The main window's messages for its sockets, WM_USER + 1 to WM_USER + 3: the server's sockets'
// notifications, the client's, and the mark the socket layer posts behind the notifications
// still queued for a socket it stopped watching (wParam the socket).
enum : unsigned {
    ServerSocketMessage = 0x0401,
    ClientSocketMessage = 0x0402,
    ForgottenSocketMessage = 0x0403,
    LookupMessage = 0x0404, // a host name looked up off the loop (lParam its answer)
};

// The message that tells of a side's sockets and the events they are watched for: a server's
// sockets hear of reads, writes, accepts and closes; the client's of reads, writes, its connect
// and its close.
struct SideWatch {
    unsigned message;
    long events;
};

inline SideWatch sideWatchOf(SocketSide side) {
    if (side == SocketSide::Server) {
        return {ServerSocketMessage, FD_READ | FD_WRITE | FD_ACCEPT | FD_CLOSE};
    }
    return {ClientSocketMessage, FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE};
}

inline bool isSocketMessage(unsigned message) {
    return message == ServerSocketMessage || message == ClientSocketMessage;
}

// A notification in the game's terms: the side of its message, the event in lParam's low word,
// a connect's or a close's error code in its high word.
inline SocketEvent socketEventOf(unsigned message, std::uintptr_t socket, std::intptr_t lParam) {
    SocketEvent event{message == ServerSocketMessage ? SocketSide::Server : SocketSide::Client,
                      socket, SocketEventKind::Other, static_cast<int>((lParam >> 16) & 0xFFFF)};
    switch (lParam & 0xFFFF) {
    case FD_READ:
        event.kind = SocketEventKind::Read;
        break;
    case FD_WRITE:
        event.kind = SocketEventKind::Write;
        break;
    case FD_ACCEPT:
        event.kind = SocketEventKind::Accept;
        break;
    case FD_CONNECT:
        event.kind = SocketEventKind::Connect;
        break;
    case FD_CLOSE:
        event.kind = SocketEventKind::Close;
        break;
    default:
        break;
    }
    return event;
}
