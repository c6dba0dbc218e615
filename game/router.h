// The addresses of the router's answer as the player reads them: whether an IPv4 address is one
// that the internet routes to, and the texts of IPv4 and IPv6 addresses.
#pragma once

#include <cstddef>
#include <cstdint>

// False for the reserved ranges: this network, private (10/8, 172.16/12, 192.168/16), shared
// (100.64/10, carrier-grade NAT), loopback, link-local, the IETF's 192.0.0/24, documentation
// (192.0.2/24, 198.51.100/24, 203.0.113/24), benchmarking (198.18/15), multicast and the rest
// above 240/4. The address is in network byte order.
bool isPublicAddress(const std::uint8_t (&address)[4]);
// Whether any byte of the IPv6 address is set.
bool hasAddress6(const std::uint8_t (&address)[16]);
// "198.51.100.7"; the IPv6 address in its shortest form ("2001:db8::7"), the longest run of two
// or more zero groups written "::". Both write at most capacity - 1 bytes and a terminator and
// return the length written.
std::size_t formatAddress4(const std::uint8_t (&address)[4], char* text, std::size_t capacity);
std::size_t formatAddress6(const std::uint8_t (&address)[16], char* text, std::size_t capacity);
