// An address of either family with its port, as a host's lookup finds it and a connect goes to
// it, the list of them a lookup gives, and the address's text form for the event log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum class AddressFamily : std::uint8_t { IPv4, IPv6 };

struct NetAddress {
    AddressFamily family = AddressFamily::IPv4;
    // The address in network byte order: IPv4 in the first four bytes, the rest zero.
    std::uint8_t bytes[16] = {};
    std::uint16_t port = 0; // host byte order

    bool operator==(const NetAddress&) const = default;
};

// The addresses a lookup found, in the system's order of preference; what a host has beyond the
// first MaxHostAddresses is left out.
enum : int { MaxHostAddresses = 8 };
struct HostAddresses {
    NetAddress address[MaxHostAddresses] = {};
    int count = 0;

    bool operator==(const HostAddresses&) const = default;
    // Adds the address unless the list is full or holds it already.
    void add(const NetAddress& found) {
        for (int i = 0; i < count; ++i) {
            if (address[i] == found) {
                return;
            }
        }
        if (count < MaxHostAddresses) {
            address[count++] = found;
        }
    }
};

inline NetAddress ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                              std::uint16_t port = 0) {
    NetAddress address;
    address.bytes[0] = a;
    address.bytes[1] = b;
    address.bytes[2] = c;
    address.bytes[3] = d;
    address.port = port;
    return address;
}

// The IPv6 address from its eight 16-bit groups.
inline NetAddress ipv6Address(const std::uint16_t (&groups)[8], std::uint16_t port = 0) {
    NetAddress address;
    address.family = AddressFamily::IPv6;
    for (int i = 0; i < 8; ++i) {
        address.bytes[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
        address.bytes[2 * i + 1] = static_cast<std::uint8_t>(groups[i] & 0xFF);
    }
    address.port = port;
    return address;
}

// The address and port as a player writes them: "192.0.2.7:50000", or for IPv6 the address in
// its shortest form (the longest run of two or more zero groups written "::", the first of equal
// runs, hex digits in lower case) in brackets, "[2001:db8::1]:50000". Returns the length written,
// cut to fit capacity with its terminator.
inline int addressText(const NetAddress& address, char* text, std::size_t capacity) {
    if (capacity == 0) {
        return 0;
    }
    char written[64];
    int length = 0;
    if (address.family == AddressFamily::IPv4) {
        length = std::snprintf(written, sizeof written, "%u.%u.%u.%u:%u", address.bytes[0],
                               address.bytes[1], address.bytes[2], address.bytes[3],
                               static_cast<unsigned>(address.port));
    } else {
        unsigned groups[8];
        for (int i = 0; i < 8; ++i) {
            groups[i] = static_cast<unsigned>(address.bytes[2 * i] << 8 | address.bytes[2 * i + 1]);
        }
        int runStart = -1;
        int runLength = 1; // a single zero group is written as "0"
        for (int i = 0; i < 8;) {
            int end = i;
            while (end < 8 && groups[end] == 0) {
                ++end;
            }
            if (end - i > runLength) {
                runStart = i;
                runLength = end - i;
            }
            i = end > i ? end : i + 1;
        }
        written[length++] = '[';
        for (int i = 0; i < 8; ++i) {
            if (i == runStart) {
                written[length++] = ':';
                if (i == 0) {
                    written[length++] = ':';
                }
                i += runLength - 1;
                continue;
            }
            length += std::snprintf(written + length, sizeof written - length, "%x", groups[i]);
            if (i < 7) {
                written[length++] = ':';
            }
        }
        length += std::snprintf(written + length, sizeof written - length, "]:%u",
                                static_cast<unsigned>(address.port));
    }
    if (static_cast<std::size_t>(length) >= capacity) {
        length = static_cast<int>(capacity - 1);
    }
    for (int i = 0; i < length; ++i) {
        text[i] = written[i];
    }
    text[length] = '\0';
    return length;
}
