// The home router the game asks to forward the server's TCP port to this machine, so that a
// friend at another home can reach it. Asking takes seconds (a router that answers neither way
// costs its timeouts), so the front end asks off the game's thread and reports the outcome to the
// watcher as a RouterAnswer value, from its loop and never from inside a call of the interface.
#pragma once

#include <cstdint>

// How the mapping was made: UPnP-IGD or NAT-PMP, or not at all.
enum class RouterWay : std::uint8_t { None, Upnp, NatPmp };

// What came of a request. Mapped: the router forwards externalPort of its external address to
// the port of this machine (the external address may be a reserved one, when an outer router
// stands between it and the internet). NoRouter: no router answered either way, or none would
// map the port.
enum class RouterOutcome : std::uint8_t { Mapped, NoRouter };

struct RouterAnswer {
    // The request it answers, as requestMapping returned it.
    std::uint32_t request = 0;
    RouterOutcome outcome = RouterOutcome::NoRouter;
    RouterWay way = RouterWay::None;
    // The port asked for, and the router's external port and IPv4 address (network byte order;
    // all zero when the router gave none).
    std::uint16_t port = 0;
    std::uint16_t externalPort = 0;
    std::uint8_t externalAddress[4] = {};
    // The machine's global IPv6 address (all zero when it has none), and whether the router
    // opened its firewall to the port on it.
    std::uint8_t globalAddress6[16] = {};
    bool pinholeOpened = false;

    bool operator==(const RouterAnswer&) const = default;
};

class RouterWatcher {
  public:
    virtual void onRouterAnswer(const RouterAnswer& answer) = 0;

  protected:
    ~RouterWatcher() = default;
};

class Router {
  public:
    // Asks for the TCP port to be forwarded to this machine, under a lease that is renewed while
    // the mapping is held; a mapping held before is removed first. Returns the request's number
    // (never 0); its one answer reaches the watcher later.
    virtual std::uint32_t requestMapping(std::uint16_t port, RouterWatcher* watcher) = 0;
    // Removes the mapping and the firewall opening (or abandons a request under way: its answer
    // is never delivered). Nothing held does nothing.
    virtual void removeMapping() = 0;

  protected:
    ~Router() = default;
};
