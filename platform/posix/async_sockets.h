// How a POSIX front end's loop drives the asynchronous socket layer: it watches the descriptors
// listed here and reports their readiness, which the layer turns into socket notifications
// (postSocketNotification) with the semantics the versus link expects of the asynchronous-select
// model: FD_READ once until the next receive, FD_ACCEPT once until the next accept, FD_CONNECT
// when a connect completes (its error code in the high word when it failed), FD_CLOSE once when
// the peer has closed (told from data by peeking, after the data before it has been read),
// FD_WRITE once a connected socket can send and again after a send that would have blocked.
// The layer calls socketWatchesChanged() whenever what currentSocketWatches gives has changed;
// a front end may also read the watches afresh before every wait.
#pragma once

#include "platform/sockets.h"
#include "platform/types.h"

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

// Registers the events (FD_READ | FD_WRITE | ...) to be posted to the window as the message, and
// makes the socket non-blocking; events 0 cancels every notification. 0 or SOCKET_ERROR.
int selectSocketEvents(SocketHandle socket, WindowHandle window, unsigned message, long events);

// A notification the layer posted, in the game's terms: the event in lParam's low word, a
// connect's or a close's error code in its high word.
inline SocketEvent socketEventOf(unsigned message, std::uintptr_t socket, std::intptr_t lParam) {
    SocketEvent event{message == ServerSocketEvent ? SocketSide::Server : SocketSide::Client,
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

enum : int { MaxSocketWatches = 64 };

struct SocketWatch {
    int descriptor;
    short pollEvents; // POLLIN, POLLOUT, as poll() takes them
};

// The descriptors to watch now and for what; returns how many were written (at most capacity).
int currentSocketWatches(SocketWatch* watches, int capacity);
// Reports what poll() (or a GLib watch) saw on a descriptor; posts the notifications it means.
void socketReady(int descriptor, short pollRevents);
