// The socket interface on Windows Sockets 1.1. Notifications come from WSAAsyncSelect as messages
// to the main window, which hands them to dispatch(); each goes to the watcher recorded for its
// socket, so no loop of the game's own is needed.
#pragma once

#include <windows.h>
#include <winsock.h>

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
    // One of the main window's socket messages (select_events.h), delivered to its socket's
    // watcher or dropped.
    void dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    int startup() override;
    SocketHandle open() override;
    int watch(SocketHandle socket, SocketSide side, SocketWatcher* watcher) override;
    int bindAnyAddress(SocketHandle socket, std::uint16_t port) override;
    int bindLoopbackAddress(SocketHandle socket, std::uint16_t port) override;
    int listen(SocketHandle socket, int backlog) override;
    SocketHandle accept(SocketHandle socket) override;
    // Names not known at once are looked up by WSAAsyncGetHostByName, whose answer comes to the
    // main window as LookupMessage and goes to the socket's watcher as its Resolved event.
    int resolve(SocketHandle socket, const char* hostText, std::uint32_t* address) override;
    std::uint16_t localPort(SocketHandle socket) override;
    int connect(SocketHandle socket, std::uint32_t address, std::uint16_t port) override;
    int send(SocketHandle socket, const void* bytes, int count) override;
    int receive(SocketHandle socket, void* bytes, int capacity) override;
    int shutdown(SocketHandle socket) override;
    int close(SocketHandle socket) override;
    int lastError() override;

  private:
    // Stops delivering the socket's notifications, those still queued included.
    void forget(SocketHandle socket);

    // A lookup under way: the system's task, the socket it is for and the buffer it fills.
    struct Lookup {
        HANDLE task;
        SocketHandle socket;
        std::vector<char> answer;
    };
    void answerLookup(WPARAM task, LPARAM lParam);

    HWND window_ = nullptr;
    SocketWatchers watchers_;
    std::vector<Lookup> lookups_;
};
