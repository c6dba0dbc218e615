// The replay file's layout, written and read field by field in little-endian order; the same
// layout is described for other programs in docs/replay-format.md.
#include "game/replay_file.h"

#include <cstdio>
#include <cstring>

namespace {

// EndKind stands where an event's kind byte would, so it must differ from the ReplayEventKind
// values, which start at 1. The mode bytes are the file's own numbers: writeStart and readStart
// map them to PlayMode, so reordering PlayMode leaves existing files readable.
enum : std::uint8_t { EndKind = 0, ModeSingle = 1, ModeVersus = 2 };
// The game's own keys, which name the actions in a file, are the first ten.
enum : int { GameKeys = 10, FlowCommands = 5, LinkSteps = 10, MaxLinkEvents = 8 };
enum : int { MaxMarks = WellColumns * WellRows, MaxClearTimer = 8, MaxFloor = 60 };

// Appends to out and checks nothing, so limits are the callers' matter. Its methods have
// counterparts in Reader, and the two must change together.
class Writer {
  public:
    void byte(std::uint8_t value) { out.push_back(value); }
    void u32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
    // Seven bits a byte, lowest first, with the top bit set on every byte but the last. 300 is
    // 0x12C: its low seven bits, 0x2C, with the top bit give 0xAC, then 300 >> 7 leaves 2, so the
    // bytes are AC 02. Zero still takes one byte.
    void varint(std::uint32_t value) {
        while (value >= 0x80u) {
            out.push_back(static_cast<std::uint8_t>(value | 0x80u));
            value >>= 7;
        }
        out.push_back(static_cast<std::uint8_t>(value));
    }
    void bytes(const std::uint8_t* data, std::size_t count) {
        out.insert(out.end(), data, data + count);
    }

    std::vector<std::uint8_t> out;
};

// Reads forward; the first fault sticks and every later read gives 0.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t count) : data_(data), count_(count) {}

    // Says whether count more bytes are there and records Truncated if not. It does not move at_;
    // the caller does that after a true.
    bool take(std::size_t count) {
        if (fault != ReplayFault::None) {
            return false;
        }
        // at_ never passes count_, so this subtraction cannot wrap, whereas at_ + count could for
        // a huge count.
        if (count_ - at_ < count) {
            fault = ReplayFault::Truncated;
            return false;
        }
        return true;
    }
    std::uint8_t byte() {
        if (!take(1)) {
            return 0;
        }
        return data_[at_++];
    }
    std::uint32_t u32() {
        if (!take(4)) {
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<std::uint32_t>(data_[at_++]) << (8 * i);
        }
        return value;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // At most five bytes, holding at most 32 bits.
    std::uint32_t varint() {
        std::uint32_t value = 0;
        for (int i = 0; i < 5; ++i) {
            std::uint8_t part = byte();
            // Four bytes have given 28 bits, so the fifth has room for four more. A value above
            // 0x0F would either overflow 32 bits or ask for a sixth byte.
            if (i == 4 && part > 0x0Fu) {
                bad();
                return 0;
            }
            value |= static_cast<std::uint32_t>(part & 0x7Fu) << (7 * i);
            if ((part & 0x80u) == 0) {
                return value;
            }
        }
        bad();
        return 0;
    }
    // On a fault into is left as it was; otherwise its old contents are replaced. take runs before
    // the assign, so a false length in the file cannot cause a large allocation.
    void bytes(std::size_t count, std::vector<std::uint8_t>& into) {
        if (!take(count)) {
            return;
        }
        into.assign(data_ + at_, data_ + at_ + count);
        at_ += count;
    }
    // Keeps the first fault. After a Truncated read the zeros handed out can fail a range check
    // too, and the file is still reported as cut short.
    void bad() {
        if (fault == ReplayFault::None) {
            fault = ReplayFault::BadValue;
        }
    }
    bool atEnd() const { return at_ == count_; }

    ReplayFault fault = ReplayFault::None;

  private:
    const std::uint8_t* data_;
    std::size_t count_;
    std::size_t at_ = 0;
};

void writeStart(Writer& w, const ReplayStart& start) {
    // The length goes into one byte, so a longer version text is cut to its first 255 bytes.
    std::size_t length = start.programVersion.size() > 255 ? 255 : start.programVersion.size();
    w.byte(static_cast<std::uint8_t>(length));
    w.bytes(reinterpret_cast<const std::uint8_t*>(start.programVersion.data()), length);
    const bool versus = start.mode == PlayMode::Server || start.mode == PlayMode::Client;
    // Mode and side are two bytes: a single game gives 1 0, the server's side 2 1 and the client's
    // side 2 2. readStart refuses other pairs.
    w.byte(versus ? ModeVersus : ModeSingle);
    w.byte(start.mode == PlayMode::Server ? 1 : (start.mode == PlayMode::Client ? 2 : 0));
    w.i32(start.level);
    w.u32(start.seed);
    w.i32(start.opponentLevel);
    w.i32(start.chain);
    w.i32(start.clearTimer);
    w.i32(start.falling);
    w.i32(start.minRiseInterval);
    w.byte(static_cast<std::uint8_t>(start.marks.size()));
    for (const ReplayMark& mark : start.marks) {
        w.byte(mark.column);
        w.byte(mark.row);
        w.i32(mark.value);
    }
    w.varint(static_cast<std::uint32_t>(start.startRead.size()));
    w.bytes(start.startRead.data(), start.startRead.size());
}

void readStart(Reader& r, ReplayStart& start) {
    std::vector<std::uint8_t> version;
    r.bytes(r.byte(), version);
    start.programVersion.assign(version.begin(), version.end());
    const std::uint8_t mode = r.byte();
    const std::uint8_t side = r.byte();
    if (mode == ModeSingle && side == 0) {
        start.mode = PlayMode::Single;
    } else if (mode == ModeVersus && (side == 1 || side == 2)) {
        start.mode = side == 1 ? PlayMode::Server : PlayMode::Client;
    } else {
        r.bad();
    }
    start.level = r.i32();
    start.seed = r.u32();
    start.opponentLevel = r.i32();
    start.chain = r.i32();
    start.clearTimer = r.i32();
    start.falling = r.i32();
    start.minRiseInterval = r.i32();
    // What a game before can have left: a level of the menu or a row of the well, a chain that
    // doubled up to its bound, a clear animation's tick, a flag, a level's floor.
    if (start.level < 0 || start.level > OverflowRow || start.chain < 0 ||
        start.chain > MaxDoublingChain || start.clearTimer < 0 ||
        start.clearTimer > MaxClearTimer || (start.falling != 0 && start.falling != 1) ||
        start.minRiseInterval < 0 || start.minRiseInterval > MaxFloor) {
        r.bad();
    }
    const std::uint8_t marks = r.byte();
    if (marks > MaxMarks) {
        r.bad();
    }
    start.marks.clear();
    // A count over MaxMarks has set the fault by now, so the loop then reads no marks. The same
    // test ends it after the first bad mark.
    for (int i = 0; i < marks && r.fault == ReplayFault::None; ++i) {
        ReplayMark mark;
        mark.column = r.byte();
        mark.row = r.byte();
        mark.value = r.i32();
        // A mark is 1, or the anchor of a group: ten points for each of its blocks.
        if (mark.column >= WellColumns || mark.row >= WellRows || mark.value < 1 ||
            mark.value > MaxMarks * 10) {
            r.bad();
        }
        start.marks.push_back(mark);
    }
    const std::uint32_t startRead = r.varint();
    if (startRead > MaxReplayBytes) {
        r.bad();
    }
    r.bytes(startRead, start.startRead);
}

// Writes just the event's own data; writeReplay has put its kind and tick before it. No overall
// length is stored, so readEvent must take exactly the same bytes for each kind, or the events
// after it are misread.
void writeEvent(Writer& w, const ReplayEvent& event) {
    switch (event.kind) {
    case ReplayEventKind::Key:
        w.byte(static_cast<std::uint8_t>(event.key));
        break;
    case ReplayEventKind::Received:
        w.varint(static_cast<std::uint32_t>(event.bytes.size()));
        w.bytes(event.bytes.data(), event.bytes.size());
        break;
    case ReplayEventKind::Connection:
        w.byte(static_cast<std::uint8_t>(event.link.size()));
        for (const ReplayLinkEvent& link : event.link) {
            w.byte(static_cast<std::uint8_t>(link.kind));
            w.byte(link.side);
            w.byte(link.step);
            w.i32(link.code);
        }
        break;
    case ReplayEventKind::Command:
        w.byte(static_cast<std::uint8_t>(event.command));
        break;
    case ReplayEventKind::PeerLost:
        w.varint(event.sendIndex);
        break;
    case ReplayEventKind::TakeControl:
        break;
    }
}

// event.kind must be set before the call, as it picks the layout, and event.link must be empty,
// since links are appended. A value out of range is still stored, but the fault is set and
// readReplay stops after this event.
void readEvent(Reader& r, ReplayEvent& event) {
    switch (event.kind) {
    case ReplayEventKind::Key: {
        const std::uint8_t key = r.byte();
        if (key >= GameKeys) {
            r.bad();
        }
        event.key = static_cast<Key>(key);
        break;
    }
    case ReplayEventKind::Received: {
        const std::uint32_t count = r.varint();
        if (count == 0 || count > MaxReplayBytes) {
            r.bad();
        }
        r.bytes(count, event.bytes);
        break;
    }
    case ReplayEventKind::Connection: {
        const std::uint8_t count = r.byte();
        if (count == 0 || count > MaxLinkEvents) {
            r.bad();
        }
        for (int i = 0; i < count && r.fault == ReplayFault::None; ++i) {
            ReplayLinkEvent link;
            const std::uint8_t kind = r.byte();
            link.side = r.byte();
            link.step = r.byte();
            link.code = r.i32();
            if (kind < 1 || kind > static_cast<std::uint8_t>(ReplayLinkKind::Connecting) ||
                link.side > 1 || link.step >= LinkSteps) {
                r.bad();
            }
            link.kind = static_cast<ReplayLinkKind>(kind);
            event.link.push_back(link);
        }
        break;
    }
    case ReplayEventKind::Command: {
        const std::uint8_t command = r.byte();
        if (command >= FlowCommands) {
            r.bad();
        }
        event.command = static_cast<Command>(command);
        break;
    }
    case ReplayEventKind::PeerLost:
        event.sendIndex = r.varint();
        break;
    case ReplayEventKind::TakeControl:
        break;
    }
}

} // namespace

// Event ticks must not fall, and endTick must not lie before the last event: the differences are
// unsigned, and a negative one would wrap to a huge number that readReplay refuses.
std::vector<std::uint8_t> writeReplay(const Replay& replay) {
    Writer w;
    w.bytes(reinterpret_cast<const std::uint8_t*>(ReplayMagic), sizeof ReplayMagic);
    w.byte(ReplayFormatVersion);
    writeStart(w, replay.start);
    std::uint32_t tick = 0;
    for (const ReplayEvent& event : replay.events) {
        w.byte(static_cast<std::uint8_t>(event.kind));
        // Ticks are stored as the distance from the event before. Events at ticks 40, 40 and 100
        // with the end at 130 are stored as 40, 0, 60 and 30; a distance below 128 takes one byte.
        w.varint(event.tick - tick);
        tick = event.tick;
        writeEvent(w, event);
    }
    // No event count is stored; this byte is what ends the list for the reader.
    w.byte(EndKind);
    w.varint(replay.endTick - tick);
    w.byte(static_cast<std::uint8_t>(replay.ending));
    w.i32(replay.finalScore);
    return w.out;
}

ReplayReadResult readReplay(const std::uint8_t* bytes, std::size_t count, Replay& replay) {
    ReplayReadResult result;
    if (count > MaxReplayBytes) {
        result.fault = ReplayFault::TooLarge;
        return result;
    }
    // Compares only the bytes that are there. A file of just "VX" passes and is then reported as
    // Truncated, while one that starts with other letters is NotAReplay. With a count of 0 memcmp
    // is not called, so bytes may then be null.
    const std::size_t magicBytes = count < sizeof ReplayMagic ? count : sizeof ReplayMagic;
    if (magicBytes > 0 && std::memcmp(bytes, ReplayMagic, magicBytes) != 0) {
        result.fault = ReplayFault::NotAReplay;
        return result;
    }
    Reader r(bytes, count);
    for (std::size_t i = 0; i < sizeof ReplayMagic; ++i) {
        r.byte();
    }
    result.version = r.byte();
    // Without the fault test, a file that ends before its version byte would give 0 and be called
    // an older version.
    if (r.fault == ReplayFault::None && result.version != ReplayFormatVersion) {
        result.fault = result.version > ReplayFormatVersion ? ReplayFault::FutureVersion
                                                            : ReplayFault::OlderVersion;
        return result;
    }
    // Clears what an earlier read left, since the loop below appends its events. The returns above
    // leave replay untouched.
    replay = Replay{};
    readStart(r, replay.start);
    std::uint32_t tick = 0;
    // Ends at the end record or at a fault. When the bytes run out, the kind reads as 0, which is
    // EndKind, so the end branch is taken and Truncated is kept.
    while (r.fault == ReplayFault::None) {
        const std::uint8_t kind = r.byte();
        const std::uint32_t delta = r.varint();
        // tick never exceeds MaxReplayTicks, so the subtraction cannot wrap, and testing before
        // adding keeps tick from overflowing. MaxReplayTicks is 864000: at tick 863000 a distance
        // of 1000 passes and 1001 is refused.
        if (delta > MaxReplayTicks - tick) {
            r.bad();
            break;
        }
        tick += delta;
        if (kind == EndKind) {
            const std::uint8_t ending = r.byte();
            replay.endTick = tick;
            replay.finalScore = r.i32();
            if (ending < static_cast<std::uint8_t>(ReplayEnding::ToppedOut) ||
                ending > static_cast<std::uint8_t>(ReplayEnding::TooLong)) {
                r.bad();
            }
            replay.ending = static_cast<ReplayEnding>(ending);
            if (r.fault == ReplayFault::None && !r.atEnd()) {
                // Whatever follows the end is no part of the game.
                r.bad();
            }
            break;
        }
        if (kind > static_cast<std::uint8_t>(ReplayEventKind::TakeControl)) {
            r.bad();
            break;
        }
        ReplayEvent event;
        event.kind = static_cast<ReplayEventKind>(kind);
        event.tick = tick;
        readEvent(r, event);
        replay.events.push_back(std::move(event));
    }
    result.fault = r.fault;
    return result;
}

// Takes the whole result because the two version texts name the file's version. PlaysPastItsEnd
// and EndsOtherwise come from checkReplayPlays, not from readReplay.
std::string replayFaultText(const ReplayReadResult& result) {
    char text[128];
    switch (result.fault) {
    case ReplayFault::None:
        return "no fault";
    case ReplayFault::NotAReplay:
        return "it is not a replay file";
    case ReplayFault::OlderVersion:
    case ReplayFault::FutureVersion:
        std::snprintf(text, sizeof text,
                      result.fault == ReplayFault::FutureVersion
                          ? "it is in format version %u, newer than this program reads (%u)"
                          : "it is in format version %u, which this program does not read (%u)",
                      static_cast<unsigned>(result.version),
                      static_cast<unsigned>(ReplayFormatVersion));
        return text;
    case ReplayFault::Truncated:
        return "the file is cut short";
    case ReplayFault::BadValue:
        return "the file holds a value no game gives";
    case ReplayFault::TooLarge:
        return "the file is too large to be a replay";
    case ReplayFault::PlaysPastItsEnd:
        return "the file goes on after its game has ended";
    case ReplayFault::EndsOtherwise:
        return "the game does not end as the file says";
    }
    return "unknown fault";
}
