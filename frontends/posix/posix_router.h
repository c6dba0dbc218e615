// The Router on POSIX: a thread of its own does the router's work (runRouterWorker: UPnP-IGD and
// NAT-PMP at once), and its answers come back through a descriptor that the front end's loop
// watches beside the sockets; the loop then hands them to the watcher (deliverNext), from its own
// turn.
#pragma once

#include "frontends/router/router_worker.h"
#include "seam/router.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class PosixRouter final : public Router, private RouterChannel {
  public:
    explicit PosixRouter(RouterWork work, const RouterTimes& times = RouterTimes{});
    // Removes what is held before it returns (within the routers' timeouts).
    ~PosixRouter();
    PosixRouter(const PosixRouter&) = delete;
    PosixRouter& operator=(const PosixRouter&) = delete;

    std::uint32_t requestMapping(std::uint16_t port, RouterWatcher* watcher) override;
    void removeMapping() override;

    // Readable while an answer waits; -1 when none could be made.
    int descriptor() const { return ends_[0]; }
    // Takes what the descriptor announced; hands the oldest waiting answer to its watcher and
    // returns true, or false when none is waiting (or it answers a request given up since).
    bool deliverNext();

  private:
    RouterCommand waitForCommand(unsigned timeoutMs) override;
    void answer(const RouterAnswer& answer) override;
    bool globalAddress6(std::uint8_t (&address)[16]) override;
    long long nowMs() override;
    void send(const RouterCommand& command);

    RouterWork work_;
    RouterTimes times_;
    int ends_[2] = {-1, -1}; // [0] read by the loop, [1] written by the thread
    std::mutex lock_;
    std::condition_variable commandsWaiting_;
    std::deque<RouterCommand> commands_;
    std::deque<RouterAnswer> answers_;
    std::thread thread_;
    // Touched by the loop alone.
    RouterRequests requests_;
};
