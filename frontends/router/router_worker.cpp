// The router thread's work: UPnP-IGD and NAT-PMP asked at once for the game's TCP port, the
// lease renewed while the mapping is held, and everything removed again.
#include "frontends/router/router_worker.h"

#include "game/router.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#if VORLIX_HAS_NATPMP
#include <natpmp.h>
#endif

#ifndef _WIN32
#include <sys/select.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What the name of the mapping says in the router's list.
const char MappingName[] = "VORLIX K/8";
// A router that allows only permanent leases answers this to a lease it was given.
const int OnlyPermanentLeases = 725;
const char* const GatewayTypes[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1", nullptr};
// NAT-PMP's answer to a removal is waited for this long at most.
const unsigned RemovalAnswerMs = 1000;

struct Held {
    RouterWay way = RouterWay::None;
    std::uint16_t port = 0;
    std::uint16_t externalPort = 0;
    // UPnP: the router's URLs and services, and this machine's address as the router sees it.
    bool upnpKnown = false;
    UPNPUrls urls{};
    IGDdatas data{};
    char lanAddress[64] = "";
    bool permanentLease = false;
    // The IPv6 firewall pinhole of an IGD of version 2.
    bool pinhole = false;
    char pinholeId[16] = "";
#if VORLIX_HAS_NATPMP
    // NAT-PMP: the library's socket, open while its mapping is held.
    bool natpmpOpen = false;
    natpmp_t natpmp{};
#endif
};

bool parseDotted(const char* text, std::uint8_t (&address)[4]) {
    unsigned parts[4];
    char end = '\0';
    if (std::sscanf(text, "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &end) != 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (parts[i] > 255) {
            return false;
        }
        address[i] = static_cast<std::uint8_t>(parts[i]);
    }
    return true;
}

#if VORLIX_HAS_NATPMP
// NAT-PMP's answer to the request sent last, read until the deadline (the library sends it
// again on its own schedule meanwhile).
bool readNatPmp(RouterChannel& channel, natpmp_t& natpmp, natpmpresp_t& response,
                long long deadlineMs) {
    for (;;) {
        const int result = readnatpmpresponseorretry(&natpmp, &response);
        if (result != NATPMP_TRYAGAIN) {
            return result >= 0;
        }
        const long long now = channel.nowMs();
        if (now >= deadlineMs) {
            return false;
        }
        timeval wait{};
        getnatpmprequesttimeout(&natpmp, &wait);
        const long long leftUs = (deadlineMs - now) * 1000;
        const long long waitUs = static_cast<long long>(wait.tv_sec) * 1000000 + wait.tv_usec;
        if (waitUs > leftUs || waitUs < 0) {
            wait.tv_sec = static_cast<decltype(wait.tv_sec)>(leftUs / 1000000);
            wait.tv_usec = static_cast<decltype(wait.tv_usec)>(leftUs % 1000000);
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(natpmp.s, &readable);
        select(natpmp.s + 1, &readable, nullptr, nullptr, &wait);
    }
}

void closeNatPmp(Held& held) {
    if (held.natpmpOpen) {
        closenatpmp(&held.natpmp);
        held.natpmpOpen = false;
    }
}
#endif

bool addUpnpMapping(Held& held, unsigned leaseSeconds) {
    char port[8];
    std::snprintf(port, sizeof port, "%u", held.port);
    char lease[16];
    std::snprintf(lease, sizeof lease, "%u", held.permanentLease ? 0u : leaseSeconds);
    int result = UPNP_AddPortMapping(held.urls.controlURL, held.data.first.servicetype, port, port,
                                     held.lanAddress, MappingName, "TCP", nullptr, lease);
    if (result == OnlyPermanentLeases && !held.permanentLease) {
        // Removed when the server stops; a crash leaves it until the router restarts.
        held.permanentLease = true;
        result = UPNP_AddPortMapping(held.urls.controlURL, held.data.first.servicetype, port, port,
                                     held.lanAddress, MappingName, "TCP", nullptr, "0");
    }
    return result == UPNPCOMMAND_SUCCESS;
}

void openPinhole(Held& held, const std::uint8_t (&address6)[16], unsigned leaseSeconds) {
    if (held.data.IPv6FC.controlurl[0] == '\0' || !hasAddress6(address6)) {
        return;
    }
    char address[48];
    formatAddress6(address6, address, sizeof address);
    char port[8];
    std::snprintf(port, sizeof port, "%u", held.port);
    char lease[16];
    std::snprintf(lease, sizeof lease, "%u", leaseSeconds);
    held.pinhole =
        UPNP_AddPinhole(held.urls.controlURL_6FC, held.data.IPv6FC.servicetype, "", "0", address,
                        port, "6", lease, held.pinholeId) == UPNPCOMMAND_SUCCESS;
}

void forgetUpnp(Held& held) {
    if (held.upnpKnown) {
        FreeUPNPUrls(&held.urls);
        held.upnpKnown = false;
    }
}

void unmap(RouterChannel& channel, Held& held) {
    char port[8];
    std::snprintf(port, sizeof port, "%u", held.externalPort);
    if (held.pinhole) {
        UPNP_DeletePinhole(held.urls.controlURL_6FC, held.data.IPv6FC.servicetype, held.pinholeId);
    }
    if (held.way == RouterWay::Upnp) {
        UPNP_DeletePortMapping(held.urls.controlURL, held.data.first.servicetype, port, "TCP",
                               nullptr);
    }
#if VORLIX_HAS_NATPMP
    if (held.way == RouterWay::NatPmp &&
        sendnewportmappingrequest(&held.natpmp, NATPMP_PROTOCOL_TCP, held.port, 0, 0) > 0) {
        natpmpresp_t response{};
        readNatPmp(channel, held.natpmp, response, channel.nowMs() + RemovalAnswerMs);
    }
    closeNatPmp(held);
#else
    (void)channel;
#endif
    forgetUpnp(held);
    held = Held{};
}

void renew(RouterChannel& channel, Held& held, const RouterTimes& times) {
    if (held.way == RouterWay::Upnp) {
        if (!held.permanentLease) {
            addUpnpMapping(held, times.leaseSeconds);
        }
        if (held.pinhole) {
            char lease[16];
            std::snprintf(lease, sizeof lease, "%u", times.leaseSeconds);
            UPNP_UpdatePinhole(held.urls.controlURL_6FC, held.data.IPv6FC.servicetype,
                               held.pinholeId, lease);
        }
    }
#if VORLIX_HAS_NATPMP
    if (held.way == RouterWay::NatPmp &&
        sendnewportmappingrequest(&held.natpmp, NATPMP_PROTOCOL_TCP, held.port, held.externalPort,
                                  times.leaseSeconds) > 0) {
        natpmpresp_t response{};
        readNatPmp(channel, held.natpmp, response, channel.nowMs() + times.discoveryMs);
    }
#else
    (void)channel;
#endif
}

// Asks both ways at once: NAT-PMP's question leaves before UPnP's discovery listens, and its
// answer waits in its socket meanwhile. UPnP's mapping is taken where both answer.
RouterAnswer map(Held& held, RouterChannel& channel, std::uint16_t port, const RouterTimes& times) {
    RouterAnswer answer;
    answer.port = port;
    held.port = port;
    channel.globalAddress6(answer.globalAddress6);

#if VORLIX_HAS_NATPMP
    held.natpmpOpen = initnatpmp(&held.natpmp, 0, 0) == 0;
    const bool natpmpAsked = held.natpmpOpen && sendpublicaddressrequest(&held.natpmp) > 0;
    const long long natpmpDeadline = channel.nowMs() + 2LL * times.discoveryMs;
#endif

    // One search for the gateway device, which routers of both versions answer, listened to once:
    // the library's default list asks four times over, each waiting as long.
    int error = 0;
    UPNPDev* devices = upnpDiscoverDevices(GatewayTypes, static_cast<int>(times.discoveryMs),
                                           nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error, 1);
    if (devices != nullptr) {
        const int found = UPNP_GetValidIGD(devices, &held.urls, &held.data, held.lanAddress,
                                           static_cast<int>(sizeof held.lanAddress));
        freeUPNPDevlist(devices);
        held.upnpKnown = found != 0;
        // 2: an IGD that says it is not connected, as a router behind another may.
        if ((found == 1 || found == 2) && addUpnpMapping(held, times.leaseSeconds)) {
            char external[40] = "";
            UPNP_GetExternalIPAddress(held.urls.controlURL, held.data.first.servicetype, external);
            parseDotted(external, answer.externalAddress);
            held.way = RouterWay::Upnp;
            held.externalPort = port;
            openPinhole(held, answer.globalAddress6, times.leaseSeconds);
            answer.pinholeOpened = held.pinhole;
        }
    }
    if (held.way != RouterWay::Upnp) {
        forgetUpnp(held);
    }
#if VORLIX_HAS_NATPMP
    if (held.way == RouterWay::Upnp) {
        closeNatPmp(held);
    } else {
        natpmpresp_t response{};
        if (natpmpAsked && readNatPmp(channel, held.natpmp, response, natpmpDeadline) &&
            response.type == NATPMP_RESPTYPE_PUBLICADDRESS) {
            std::memcpy(answer.externalAddress, &response.pnu.publicaddress.addr, 4);
            if (sendnewportmappingrequest(&held.natpmp, NATPMP_PROTOCOL_TCP, port, port,
                                          times.leaseSeconds) > 0 &&
                readNatPmp(channel, held.natpmp, response, channel.nowMs() + times.discoveryMs) &&
                response.type == NATPMP_RESPTYPE_TCPPORTMAPPING) {
                held.way = RouterWay::NatPmp;
                held.externalPort = response.pnu.newportmapping.mappedpublicport;
            }
        }
        if (held.way != RouterWay::NatPmp) {
            closeNatPmp(held);
            std::memset(answer.externalAddress, 0, sizeof answer.externalAddress);
        }
    }
#endif
    answer.way = held.way;
    answer.outcome = held.way == RouterWay::None ? RouterOutcome::NoRouter : RouterOutcome::Mapped;
    answer.externalPort = held.externalPort;
    return answer;
}

} // namespace

void runRouterWorker(RouterChannel& channel, const RouterTimes& times) {
    Held held;
    const long long halfLeaseMs = times.leaseSeconds * 500LL;
    long long renewAt = channel.nowMs();
    for (;;) {
        unsigned waitMs = 60000;
        if (held.way != RouterWay::None) {
            const long long left = renewAt - channel.nowMs();
            waitMs = left <= 0 ? 0u : static_cast<unsigned>(left < 60000 ? left : 60000);
        }
        const RouterCommand command = channel.waitForCommand(waitMs);
        switch (command.kind) {
        case RouterCommand::Kind::None:
            if (held.way != RouterWay::None && channel.nowMs() >= renewAt) {
                renew(channel, held, times);
                renewAt = channel.nowMs() + halfLeaseMs;
            }
            break;
        case RouterCommand::Kind::Map: {
            unmap(channel, held);
            RouterAnswer answer = map(held, channel, command.port, times);
            answer.request = command.request;
            renewAt = channel.nowMs() + halfLeaseMs;
            channel.answer(answer);
            break;
        }
        case RouterCommand::Kind::Unmap:
            unmap(channel, held);
            break;
        case RouterCommand::Kind::Stop:
            unmap(channel, held);
            return;
        }
    }
}
