// The socket interface on Windows Sockets, in the asynchronous-select model of version 1.1.
// Notifications come from WSAAsyncSelect as messages to the main window, which hands them to
// dispatch(); each goes to the watcher recorded for its socket, so no loop of the game's own is
// needed. Sockets of both families: an IPv6 socket takes IPv4 as well.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include "frontends/win32/socket_watchers.h"
#include "seam/sockets.h"

#include <vector>

class WinsockSockets final : public Sockets {
  public:
    WinsockSockets() = default;
    WinsockSockets(const WinsockSockets&) = delete;
    WinsockSockets& operator=(const WinsockSockets&) = delete;

    // The window the notifications are posted to, once it exists; null once it is gone.
    void setWindow(HWND window) { window_ = window; }
    // One of the main window's socket messages (select_events.h), or a WM_TIMER of a socket's
    // wake-up (ownsTimer), delivered to its socket's watcher or dropped.
    void dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    // Whether the window's timer of the identifier is a socket's wake-up, waiting or cancelled.
    bool ownsTimer(UINT_PTR identifier) const;

    int startup() override;
    SocketHandle open(AddressFamily family) override;
    int watch(SocketHandle socket, SocketSide side, SocketWatcher* watcher) override;
    int bindAnyAddress(SocketHandle socket, std::uint16_t port) override;
    int bindLoopbackAddress(SocketHandle socket, std::uint16_t port) override;
    int listen(SocketHandle socket, int backlog) override;
    SocketHandle accept(SocketHandle socket) override;
    // Names not known at once are looked up by getaddrinfo on a thread of their own, whose
    // answer comes to the main window as LookupMessage and goes to the socket's watcher as its
    // Resolved event.
    int resolve(SocketHandle socket, const char* hostText, HostAddresses* found) override;
    std::uint16_t localPort(SocketHandle socket) override;
    int connect(SocketHandle socket, const NetAddress& address) override;
    // A one-shot timer of the main window, whose WM_TIMER becomes the socket's Timer event.
    int wakeAfter(SocketHandle socket, unsigned milliseconds) override;
    int send(SocketHandle socket, const void* bytes, int count) override;
    int receive(SocketHandle socket, void* bytes, int capacity) override;
    int shutdown(SocketHandle socket) override;
    int close(SocketHandle socket) override;
    int lastError() override;

  private:
    // Stops delivering the socket's notifications, those still queued included.
    void forget(SocketHandle socket);
    struct Known;
    const Known* knownOf(SocketHandle socket) const;
    int familyOf(SocketHandle socket) const;
    void answerLookup(LPARAM answer);
    void wakeUp(UINT_PTR identifier);

    // What the layer keeps of each socket it opened or accepted.
    struct Known {
        SocketHandle socket;
        int family; // AF_INET or AF_INET6
        SocketSide side;
    };
    // A lookup under way: its number, which its answer names, and the socket it is for.
    struct Lookup {
        unsigned long long request;
        SocketHandle socket;
    };
    // A wake-up waiting: the window's timer and the socket it is for.
    struct WakeUp {
        UINT_PTR timer;
        SocketHandle socket;
    };

    HWND window_ = nullptr;
    SocketWatchers watchers_;
    std::vector<Known> known_;
    std::vector<Lookup> lookups_;
    unsigned long long lookupsStarted_ = 0;
    std::vector<WakeUp> wakeUps_;
    // The wake-ups' timers are numbered from here on, above the game's own tick timer.
    static constexpr UINT_PTR FirstWakeUpTimer = 0x100;
    UINT_PTR nextTimer_ = FirstWakeUpTimer;
};
