// The system's socket addresses (sockaddr_in, sockaddr_in6) and the game's NetAddress, both
// ways, and the system's lookup of a host for both families: shared by the POSIX and the Windows
// socket layers, whose socket interfaces name them alike.
#pragma once

#include "seam/address.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
typedef int SystemAddressLength;
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
typedef socklen_t SystemAddressLength;
#endif

#include <cstring>

namespace socket_addresses {

// The system's address as the game holds it; false for a family it does not know.
inline bool addressOf(const sockaddr* system, NetAddress* address) {
    *address = NetAddress{};
    if (system->sa_family == AF_INET) {
        const sockaddr_in* v4 = reinterpret_cast<const sockaddr_in*>(system);
        std::memcpy(address->bytes, &v4->sin_addr, 4);
        address->port = ntohs(v4->sin_port);
        return true;
    }
    if (system->sa_family == AF_INET6) {
        const sockaddr_in6* v6 = reinterpret_cast<const sockaddr_in6*>(system);
        address->family = AddressFamily::IPv6;
        std::memcpy(address->bytes, &v6->sin6_addr, 16);
        address->port = ntohs(v6->sin6_port);
        return true;
    }
    return false;
}

// The address as a socket of the family takes it: an IPv6 socket reaches an IPv4 address as its
// IPv4-mapped address (::ffff:a.b.c.d). The length, or 0 for an IPv6 address and an IPv4 socket.
inline SystemAddressLength systemAddressOf(const NetAddress& address, int family,
                                           sockaddr_storage* system) {
    *system = sockaddr_storage{};
    if (family == AF_INET) {
        if (address.family != AddressFamily::IPv4) {
            return 0;
        }
        sockaddr_in* v4 = reinterpret_cast<sockaddr_in*>(system);
        v4->sin_family = AF_INET;
        std::memcpy(&v4->sin_addr, address.bytes, 4);
        v4->sin_port = htons(address.port);
        return sizeof *v4;
    }
    sockaddr_in6* v6 = reinterpret_cast<sockaddr_in6*>(system);
    v6->sin6_family = AF_INET6;
    if (address.family == AddressFamily::IPv4) {
        v6->sin6_addr.s6_addr[10] = 0xFF;
        v6->sin6_addr.s6_addr[11] = 0xFF;
        std::memcpy(&v6->sin6_addr.s6_addr[12], address.bytes, 4);
    } else {
        std::memcpy(&v6->sin6_addr, address.bytes, 16);
    }
    v6->sin6_port = htons(address.port);
    return sizeof *v6;
}

// Every address of the family (0.0.0.0, ::) or its loopback address (127.0.0.1, ::1) on the port,
// as a bind takes it; the length.
inline SystemAddressLength localAddressOf(int family, bool loopback, std::uint16_t port,
                                          sockaddr_storage* system) {
    const std::uint16_t last = loopback ? 1 : 0;
    const NetAddress address = family == AF_INET6 ? ipv6Address({0, 0, 0, 0, 0, 0, 0, last}, port)
                               : loopback         ? ipv4Address(127, 0, 0, 1, port)
                                                  : ipv4Address(0, 0, 0, 0, port);
    return systemAddressOf(address, family, system);
}

// The host's addresses of both families, in the system's order of preference; numericOnly looks
// at addresses alone and asks no resolver.
inline bool addressesOf(const char* hostText, bool numericOnly, HostAddresses* found) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    addrinfo* answer = nullptr;
    if (getaddrinfo(hostText, nullptr, &hints, &answer) != 0 || answer == nullptr) {
        return false;
    }
    *found = HostAddresses{};
    for (addrinfo* item = answer; item != nullptr; item = item->ai_next) {
        NetAddress address;
        if (item->ai_addr != nullptr && addressOf(item->ai_addr, &address)) {
            address.port = 0;
            found->add(address);
        }
    }
    freeaddrinfo(answer);
    return found->count > 0;
}

// Whether the connected socket's two ends are one address and port: a connect to a port in the
// system's range of local ports, where nothing listens, can meet itself.
template <typename Socket> bool connectedToItself(Socket socket) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    SystemAddressLength localLength = sizeof local;
    SystemAddressLength peerLength = sizeof peer;
    NetAddress localAddress;
    NetAddress peerAddress;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        !addressOf(reinterpret_cast<sockaddr*>(&local), &localAddress) ||
        !addressOf(reinterpret_cast<sockaddr*>(&peer), &peerAddress)) {
        return false;
    }
    return localAddress == peerAddress;
}

} // namespace socket_addresses
