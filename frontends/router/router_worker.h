// The home router asked to forward a TCP port, by UPnP-IGD (libminiupnpc) and NAT-PMP (libnatpmp)
// at once, in blocking calls that each end within their timeouts: the work of a router thread,
// shared by the front ends. Each front end runs it on a thread of its own and gives it the
// thread's channel: the commands from the loop, a place for the answers, and the machine's global
// IPv6 address. The declarations need neither library.
#pragma once

#include "seam/router.h"

#include <cstdint>

struct RouterCommand {
    enum class Kind : std::uint8_t { None, Map, Unmap, Stop } kind = Kind::None;
    std::uint32_t request = 0;
    std::uint16_t port = 0;
};

class RouterChannel {
  public:
    // The next command, waiting at most timeoutMs for one; Kind::None when none came.
    virtual RouterCommand waitForCommand(unsigned timeoutMs) = 0;
    // Hands an answer to the loop, which delivers it to the watcher.
    virtual void answer(const RouterAnswer& answer) = 0;
    // The machine's global IPv6 address; false when it has none.
    virtual bool globalAddress6(std::uint8_t (&address)[16]) = 0;
    // Milliseconds of a clock that never goes back.
    virtual long long nowMs() = 0;

  protected:
    ~RouterChannel() = default;
};

struct RouterTimes {
    // How long UPnP's discovery listens for routers; NAT-PMP's answer is awaited as long again
    // beyond it at most.
    unsigned discoveryMs = 2000;
    // The lease the mapping is asked for; it is renewed when half of it has passed, so that a
    // program that ends without removing it (a crash) leaves it to lapse.
    unsigned leaseSeconds = 600;
};

// The work of a router thread: runs the commands of the channel until Stop.
typedef void (*RouterWork)(RouterChannel& channel, const RouterTimes& times);

// The work over the libraries (vorlix_router_worker): a Map removes a mapping held before and
// answers once; an Unmap removes what is held, as Stop does before it returns.
void runRouterWorker(RouterChannel& channel, const RouterTimes& times);

// The loop's side of a router thread, the same on every front end: the request whose answer is
// wanted and its watcher, the commands that requesting and removing send, and which answers reach
// the watcher.
class RouterRequests {
  public:
    // The Map command of a new request, which becomes the one wanted.
    RouterCommand request(std::uint16_t port, RouterWatcher* watcher) {
        current_ = ++requests_;
        watcher_ = watcher;
        return RouterCommand{RouterCommand::Kind::Map, current_, port};
    }
    // Gives the wanted request up; whether an Unmap is to be sent (false when none was held).
    bool remove() {
        const bool held = current_ != 0;
        current_ = 0;
        watcher_ = nullptr;
        return held;
    }
    // Hands the answer to the watcher if it answers the request wanted; whether it did.
    bool deliver(const RouterAnswer& answer) {
        if (current_ == 0 || answer.request != current_ || watcher_ == nullptr) {
            return false;
        }
        watcher_->onRouterAnswer(answer);
        return true;
    }

  private:
    std::uint32_t requests_ = 0;
    std::uint32_t current_ = 0;
    RouterWatcher* watcher_ = nullptr;
};
