// The wire messages two copies exchange: each kind to its exact bytes, and a byte stream, cut
// into reads anyhow, back into whole messages. No socket and no game.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Every field is a 32-bit signed integer in little-endian order; the first is the kind.
enum class MessageKind : std::int32_t {
    BackToSelect = 4, // the score; sent twice
    Lost = 8,         // the score; sent twice
    LevelChosen = 32, // the level
    ScoreReport = 256,
    Attack = 512, // a forced rise; no peer of today sends it, and its size is not known
    Heights = 1024,
};

inline constexpr int HeightFields = 8;
inline constexpr int MaxMessageBytes = 4 + 4 * HeightFields;

struct Message {
    MessageKind kind = MessageKind::BackToSelect;
    // BackToSelect, Lost and ScoreReport: the score; LevelChosen: the level.
    std::int32_t value = 0;
    std::int32_t chain = 0;                           // ScoreReport
    std::array<std::int32_t, HeightFields> heights{}; // Heights: one per column, left first

    friend bool operator==(const Message&, const Message&) = default;
};

Message backToSelectMessage(std::int32_t score);
Message lostMessage(std::int32_t score);
Message levelChosenMessage(std::int32_t level);
Message scoreReportMessage(std::int32_t score, std::int32_t chain);
Message heightsMessage(const std::array<std::int32_t, HeightFields>& heights);

// The size a kind fixes: 8, 12 or 36 bytes; 0 for Attack and for a kind the game does not know.
int messageBytes(std::int32_t kind);
// Writes the message's bytes to out, which has room for MaxMessageBytes, and returns their count.
// Attack, whose size is not known, is written as its kind alone.
std::size_t encode(const Message& message, std::uint8_t* out);

// The receive buffer of one connection: each read lands behind the tail the last one left, and
// every whole message is taken out in order. A kind without a known size leaves no way to find
// the next message: an Attack is yielded from its kind alone, an unknown kind is not, and
// everything held after it is dropped.
class MessageReader {
  public:
    static constexpr int ReadBytes = 1024; // what one receive asks for

    // Room for one read of ReadBytes.
    std::uint8_t* readSpace() { return bytes_ + held_; }
    // Takes the count just read into readSpace() and appends every whole message to out.
    void received(int count, std::vector<Message>& out);
    // The same for bytes from anywhere, handed in as reads of at most ReadBytes.
    void feed(const std::uint8_t* bytes, std::size_t count, std::vector<Message>& out);
    // Forgets the tail, as when the connection closes.
    void clear() { held_ = 0; }
    int held() const { return held_; }

  private:
    std::uint8_t bytes_[ReadBytes + MaxMessageBytes] = {};
    int held_ = 0;
};
