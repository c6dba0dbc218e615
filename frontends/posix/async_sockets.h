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
#include "platform/win32/select_events.h"

#include <cstdint>

// Registers the events (FD_READ | FD_WRITE | ...) to be posted to the window as the message, and
// makes the socket non-blocking; events 0 cancels every notification. 0 or SOCKET_ERROR.
int selectSocketEvents(SocketHandle socket, WindowHandle window, unsigned message, long events);

enum : int { MaxSocketWatches = 64 };

struct SocketWatch {
    int descriptor;
    short pollEvents; // POLLIN, POLLOUT, as poll() takes them
};

// The descriptors to watch now and for what; returns how many were written (at most capacity).
int currentSocketWatches(SocketWatch* watches, int capacity);
// Reports what poll() (or a GLib watch) saw on a descriptor; posts the notifications it means.
void socketReady(int descriptor, short pollRevents);
