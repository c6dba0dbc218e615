// A replay file's bytes: one recorded game as a value (how it started, every event in order with
// its tick, and how it ended), written out and read back with every fault named. No file system:
// the bytes come from and go to whoever holds them.
#pragma once

#include "rules/match.h"
#include "seam/input.h"
#include "view/frame_inputs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr char ReplayMagic[4] = {'V', 'X', 'R', 'P'};
// The extension of replay files, which the desktop's file association knows them by.
inline constexpr char ReplayFileExtension[] = ".vxr";
inline constexpr std::uint8_t ReplayFormatVersion = 1;
// The longest game a replay holds: twelve hours of ticks. A longer game is kept up to here.
inline constexpr std::uint32_t MaxReplayTicks = 12u * 60u * 60u * 20u;
// No game comes near this; a larger file is not read.
inline constexpr std::size_t MaxReplayBytes = 16u * 1024u * 1024u;

// A mark left on the well by the game before, which the new game's first ticks settle.
struct ReplayMark {
    std::uint8_t column = 0;
    std::uint8_t row = 0;
    std::int32_t value = 0;

    bool operator==(const ReplayMark&) const = default;
};

// What the Session held at the moment the game started that the start itself does not set.
struct ReplayStart {
    std::string programVersion;
    PlayMode mode = PlayMode::Single; // Single, or the side of a versus game: Server or Client
    std::int32_t level = 0;
    std::uint32_t seed = 1; // the colour generator's state as the game began
    std::int32_t opponentLevel = 0;
    std::int32_t chain = 0;
    std::int32_t clearTimer = 0;
    std::int32_t falling = 0;
    std::int32_t minRiseInterval = 0;
    std::vector<ReplayMark> marks;
    // A game started by a message: the bytes of the messages that came after it in the same read,
    // handled before the game's first frame.
    std::vector<std::uint8_t> startRead;

    bool operator==(const ReplayStart&) const = default;
};

// One non-message report of the link, as the game acts on it: what happened, on which side, at
// which step, with which error code.
enum class ReplayLinkKind : std::uint8_t {
    Accepted = 1,
    SecondClientClosed = 2,
    Connected = 3,
    Closed = 4,
    Failed = 5,
    LookedUp = 6,
    Connecting = 7,
};
struct ReplayLinkEvent {
    ReplayLinkKind kind = ReplayLinkKind::Closed;
    std::uint8_t side = 0; // 0 the server's, 1 the client's
    std::uint8_t step = 0; // the failing step's number, for Failed
    std::int32_t code = 0;

    bool operator==(const ReplayLinkEvent&) const = default;
};

enum class ReplayEventKind : std::uint8_t {
    Key = 1,         // a key release that acted in play, by the game's own key of its action
    Received = 2,    // one read's whole messages, their bytes as they came
    Connection = 3,  // what the link reported of a socket: a connection came, went or failed
    Command = 4,     // a menu command
    PeerLost = 5,    // the peer stopped reading: the send numbered sendIndex found its queue full
    TakeControl = 6, // the replay was taken over here and went on as a single game
};

struct ReplayEvent {
    ReplayEventKind kind = ReplayEventKind::Key;
    std::uint32_t tick = 0; // the game's ticks run before it
    Key key = Key::Left;
    Command command = Command::Single;
    std::uint32_t sendIndex = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<ReplayLinkEvent> link;

    bool operator==(const ReplayEvent&) const = default;
};

enum class ReplayEnding : std::uint8_t {
    ToppedOut = 1,    // the single game's well topped out
    Won = 2,          // versus: the peer lost
    Lost = 3,         // versus: this well topped out
    Left = 4,         // the game was left for another screen (a connection came or failed)
    WindowClosed = 5, // the window closed mid-game
    TooLong = 6,      // the game went on past the longest a replay holds
};

struct Replay {
    ReplayStart start;
    std::vector<ReplayEvent> events;
    ReplayEnding ending = ReplayEnding::WindowClosed;
    std::uint32_t endTick = 0;
    std::int32_t finalScore = 0;

    bool operator==(const Replay&) const = default;
};

enum class ReplayFault : std::uint8_t {
    None,
    NotAReplay,
    OlderVersion,
    FutureVersion,
    Truncated,
    BadValue,
    TooLarge,
    PlaysPastItsEnd,
    EndsOtherwise,
};

struct ReplayReadResult {
    ReplayFault fault = ReplayFault::None;
    std::uint8_t version = 0; // the file's format version, once read
};

std::vector<std::uint8_t> writeReplay(const Replay& replay);
// Reads the bytes into replay; on a fault replay is left in an unspecified state.
ReplayReadResult readReplay(const std::uint8_t* bytes, std::size_t count, Replay& replay);
// The fault in a few words, for the box that names the file: "the file is cut short".
std::string replayFaultText(const ReplayReadResult& result);
