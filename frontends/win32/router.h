// The Router on Windows: a thread of its own does the router's work (runRouterWorker: UPnP-IGD
// and NAT-PMP at once), and each answer it finds is announced to the main window with
// RouterMessage, whose handler hands it to the watcher (deliverNext). The header leaves Windows
// Sockets out: the front end includes version 1.1, the router's libraries version 2.
#pragma once

#include <windows.h>

#include "frontends/router/router_worker.h"
#include "seam/router.h"

#include <deque>

// The main window's message that a router answer waits (WM_APP + 1).
enum : UINT { RouterMessage = 0x8001 };

class Win32Router final : public Router, private RouterChannel {
  public:
    explicit Win32Router(RouterWork work, const RouterTimes& times = RouterTimes{});
    // Removes what is held before it returns (within the routers' timeouts).
    ~Win32Router();
    Win32Router(const Win32Router&) = delete;
    Win32Router& operator=(const Win32Router&) = delete;

    // The window RouterMessage is posted to, once it exists; null once it is gone.
    void setWindow(HWND window);
    std::uint32_t requestMapping(std::uint16_t port, RouterWatcher* watcher) override;
    void removeMapping() override;
    // Hands the oldest waiting answer to its watcher and returns true, or false when none is
    // waiting (or it answers a request given up since).
    bool deliverNext();

  private:
    static DWORD WINAPI threadMain(void* router);
    RouterCommand waitForCommand(unsigned timeoutMs) override;
    void answer(const RouterAnswer& answer) override;
    bool globalAddress6(std::uint8_t (&address)[16]) override;
    long long nowMs() override;
    void send(const RouterCommand& command);

    RouterWork work_;
    RouterTimes times_;
    CRITICAL_SECTION lock_;
    CONDITION_VARIABLE commandsWaiting_;
    std::deque<RouterCommand> commands_;
    std::deque<RouterAnswer> answers_;
    HWND window_ = nullptr; // read by the thread under lock_
    HANDLE thread_ = nullptr;
    // Touched by the window's thread alone.
    RouterRequests requests_;
};
