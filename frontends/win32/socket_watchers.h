// The watcher of each socket the Windows program watches, and the delivery of the main window's
// socket messages to them. Windows Sockets names a notification's socket by its handle alone,
// hands that handle out again once the socket is closed, and leaves the notifications already
// queued when a socket is closed or its watch cancelled: so a socket that stops being watched is
// drained, each of its notifications dropped until the mark posted behind them comes back. Plain
// C++, so that it is tested on every system.
#pragma once

#include "seam/sockets.h"
#include "seam/types.h"

#include <cstdint>
#include <vector>

class SocketWatchers {
  public:
    // The socket's notifications go to the watcher from now on; those queued before a drain
    // began still do not.
    void record(SocketHandle socket, SocketWatcher* watcher);
    // The accepted socket hears of its notifications where the listener does: Winsock gives it
    // the listener's watch.
    void handOn(SocketHandle listener, SocketHandle accepted);
    // Forgets the socket's watcher. True when it had one: notifications of the socket may still
    // be queued, so the caller posts ForgottenSocketMessage for it behind them, and until that
    // mark comes back every notification of the socket is dropped.
    bool forget(SocketHandle socket);
    // The mark of the last forget could not be posted: the drain it began ends at once.
    void markNotPosted(SocketHandle socket);
    // One of the main window's socket messages: a notification goes to its socket's watcher
    // (or nowhere, for a socket with none or one being drained), a mark ends a drain. Returns
    // whether a watcher heard of it.
    bool deliver(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // The watcher that hears of the socket's notifications now, or null.
    SocketWatcher* watcherOf(SocketHandle socket) const;

  private:
    struct Entry {
        SocketHandle socket;
        SocketWatcher* watcher;
        int marksAwaited;
    };
    Entry* find(SocketHandle socket);
    const Entry* find(SocketHandle socket) const;
    void dropIfIdle(SocketHandle socket);
    // One mark of the socket came back or was never posted.
    void endDrain(SocketHandle socket);

    std::vector<Entry> entries_;
};
