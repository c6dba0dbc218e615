// The Windows program's table of socket watchers and the delivery of its socket messages.
#include "frontends/win32/socket_watchers.h"

#include "frontends/win32/select_events.h"

#include <algorithm>

SocketWatchers::Entry* SocketWatchers::find(SocketHandle socket) {
    for (Entry& entry : entries_) {
        if (entry.socket == socket) {
            return &entry;
        }
    }
    return nullptr;
}

const SocketWatchers::Entry* SocketWatchers::find(SocketHandle socket) const {
    for (const Entry& entry : entries_) {
        if (entry.socket == socket) {
            return &entry;
        }
    }
    return nullptr;
}

// An entry outlives its watcher while marks are awaited, since the handle may already belong to a
// new socket. Erasing moves other entries, so no Entry pointer may be used afterwards.
void SocketWatchers::dropIfIdle(SocketHandle socket) {
    std::erase_if(entries_, [socket](const Entry& entry) {
        return entry.socket == socket && entry.watcher == nullptr && entry.marksAwaited == 0;
    });
}

// An existing entry keeps its marksAwaited, so a reused handle's new watcher hears nothing until
// the old notifications have drained.
void SocketWatchers::record(SocketHandle socket, SocketWatcher* watcher) {
    if (Entry* entry = find(socket)) {
        entry->watcher = watcher;
        dropIfIdle(socket);
        return;
    }
    if (watcher != nullptr) {
        entries_.push_back({socket, watcher, 0});
    }
}

void SocketWatchers::handOn(SocketHandle listener, SocketHandle accepted) {
    const Entry* entry = find(listener);
    // The watcher is read before record runs, as its push_back may move the listener's entry.
    record(accepted, entry != nullptr ? entry->watcher : nullptr);
}

// Each true is one mark owed, settled by deliver or markNotPosted. Forget, record and forget again
// before a mark returns makes marksAwaited 2, and both must be settled; forgetting twice in a row
// counts once.
bool SocketWatchers::forget(SocketHandle socket) {
    Entry* entry = find(socket);
    if (entry == nullptr || entry->watcher == nullptr) {
        return false;
    }
    entry->watcher = nullptr;
    ++entry->marksAwaited;
    return true;
}

void SocketWatchers::markNotPosted(SocketHandle socket) {
    endDrain(socket);
}

// A mark that is not awaited changes nothing, so the count stays at 0 or above.
void SocketWatchers::endDrain(SocketHandle socket) {
    if (Entry* entry = find(socket); entry != nullptr && entry->marksAwaited > 0) {
        --entry->marksAwaited;
        dropIfIdle(socket);
    }
}

bool SocketWatchers::deliver(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (message == ForgottenSocketMessage) {
        endDrain(wParam);
        return false;
    }
    if (!isSocketMessage(message)) {
        return false;
    }
    SocketWatcher* watcher = watcherOf(wParam);
    if (watcher == nullptr) {
        return false;
    }
    // The watcher may close the socket or watch others, which changes the table: nothing of it is
    // held across the call.
    watcher->onSocketEvent(socketEventOf(message, wParam, lParam));
    return true;
}

// WinsockSockets asks here for timers and lookup answers too, so a drain holds those back as well.
SocketWatcher* SocketWatchers::watcherOf(SocketHandle socket) const {
    const Entry* entry = find(socket);
    return entry != nullptr && entry->marksAwaited == 0 ? entry->watcher : nullptr;
}
