// A fake peer for the versus link's tests: raw loopback sockets that speak the wire format byte
// by byte, and helpers that run the copy under the headless front end until something holds.
// Every wait is bounded.
#pragma once

#include "net/codec.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

typedef std::vector<std::uint8_t> Bytes;

// The kinds as plain numbers, for messages built by hand.
enum : std::int32_t {
    BackToSelect = static_cast<std::int32_t>(MessageKind::BackToSelect),
    Lost = static_cast<std::int32_t>(MessageKind::Lost),
    LevelChosen = static_cast<std::int32_t>(MessageKind::LevelChosen),
    ScoreReport = static_cast<std::int32_t>(MessageKind::ScoreReport),
    Attack = static_cast<std::int32_t>(MessageKind::Attack),
    Heights = static_cast<std::int32_t>(MessageKind::Heights),
};

// A message as its 32-bit little-endian fields.
Bytes wireMessage(std::initializer_list<std::int32_t> fields);
Bytes joined(std::initializer_list<Bytes> parts);

// A descriptor closed when it goes out of scope.
struct RawSocket {
    int fd = -1;
    RawSocket() = default;
    explicit RawSocket(int descriptor) : fd(descriptor) {}
    RawSocket(RawSocket&& other) noexcept : fd(other.fd) { other.fd = -1; }
    RawSocket& operator=(RawSocket&& other) noexcept;
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    ~RawSocket();
    void close();
};

// A listener on 127.0.0.1 at a port the system picks.
RawSocket rawListen(std::uint16_t* port);
// A socket bound to a free loopback port that does not listen: connections to it are refused.
RawSocket rawRefusingPort(std::uint16_t* port);
// A port that was free a moment ago.
std::uint16_t freePort();
RawSocket rawAccept(const RawSocket& listener, int timeoutMs);
RawSocket rawConnect(std::uint16_t port);

void rawSend(const RawSocket& socket, const Bytes& bytes);
// Reads exactly count bytes, or what came before the time ran out.
Bytes rawReceive(const RawSocket& socket, std::size_t count, int timeoutMs);
// Whatever arrives within the time, up to the peer's close.
Bytes rawReceiveAll(const RawSocket& socket, int timeoutMs);
// True when the peer closed the connection within the time.
bool rawSeesClose(const RawSocket& socket, int timeoutMs);
// Waits until the descriptor has something to read.
bool waitReadable(int fd, int timeoutMs);

// Pumps the copy's sockets until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs);
// The event log's lines, oldest first.
std::vector<std::string> logLines();
bool logHas(const std::string& line);
long long monotonicMs();
