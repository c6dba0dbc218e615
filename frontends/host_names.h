// Host names with a reserved meaning, answered without the system resolver: "localhost" and every
// name under it are the loopback address, so the client's default host works on a machine with no
// hosts file; "invalid" and every name under it never resolve. Letters match in either case and
// one trailing dot is allowed.
#pragma once

#include "seam/address.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace host_names {

// Whether the name is the label or ends in "." followed by the label, ignoring case and one
// trailing dot; the label is lower case.
inline bool isUnderReservedLabel(const char* host, const char* label) {
    std::size_t length = std::strlen(host);
    if (length > 0 && host[length - 1] == '.') {
        --length;
    }
    std::size_t labelLength = std::strlen(label);
    if (length < labelLength || (length > labelLength && host[length - labelLength - 1] != '.')) {
        return false;
    }
    if (length == labelLength + 1) {
        return false; // ".localhost": an empty label before the reserved one
    }
    const char* tail = host + length - labelLength;
    for (std::size_t i = 0; i < labelLength; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != label[i]) {
            return false;
        }
    }
    return true;
}

inline bool isLoopbackName(const char* host) {
    return isUnderReservedLabel(host, "localhost");
}

inline bool isInvalidName(const char* host) {
    return isUnderReservedLabel(host, "invalid");
}

// What a reserved loopback name stands for: ::1, then 127.0.0.1, as a system orders them.
inline HostAddresses loopbackAddresses() {
    HostAddresses found;
    found.add(ipv6Address({0, 0, 0, 0, 0, 0, 0, 1}));
    found.add(ipv4Address(127, 0, 0, 1));
    return found;
}

} // namespace host_names
