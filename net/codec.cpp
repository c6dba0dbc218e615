// The wire messages' bytes, and the receive buffer that cuts a byte stream into whole messages.
#include "net/codec.h"

#include <algorithm>
#include <cstring>

namespace {

// Messages become runs of four-byte fields and back, with the kind in field 0 and its values from
// field 1 on. encode and decode must agree on that order, and messageBytes gives the size by which
// MessageReader cuts the stream. The reader keeps an incomplete tail at the front of its buffer,
// so a caller fills readSpace() first and then calls received() with the count.
enum : int { FieldBytes = 4, KindAndValueBytes = 8, ScoreReportBytes = 12 };

// Written and read byte by byte so that neither the host's byte order nor its layout matters.
void putField(std::uint8_t* message, int index, std::int32_t value) {
    // Lowest byte first: 258 is written as 2, 1, 0, 0, and -1 as four bytes of 255.
    std::uint32_t bits = static_cast<std::uint32_t>(value);
    std::uint8_t* at = message + index * FieldBytes;
    at[0] = static_cast<std::uint8_t>(bits);
    at[1] = static_cast<std::uint8_t>(bits >> 8);
    at[2] = static_cast<std::uint8_t>(bits >> 16);
    at[3] = static_cast<std::uint8_t>(bits >> 24);
}

std::int32_t fieldOf(const std::uint8_t* message, int index) {
    const std::uint8_t* at = message + index * FieldBytes;
    // Each byte is widened to unsigned before its shift, so a top byte of 128 or more never goes
    // through a signed int.
    std::uint32_t bits =
        static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
        (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(bits);
}

// Checks no length, so the caller must hold all the bytes of the kind. Fields the kind does not
// carry keep their zero defaults.
Message decode(MessageKind kind, const std::uint8_t* bytes) {
    Message message;
    message.kind = kind;
    switch (kind) {
    case MessageKind::BackToSelect:
    case MessageKind::Lost:
    case MessageKind::LevelChosen:
        message.value = fieldOf(bytes, 1);
        break;
    case MessageKind::ScoreReport:
        message.value = fieldOf(bytes, 1);
        message.chain = fieldOf(bytes, 2);
        break;
    case MessageKind::Heights:
        for (int c = 0; c < HeightFields; ++c) {
            message.heights[c] = fieldOf(bytes, 1 + c);
        }
        break;
    case MessageKind::Attack:
        break;
    }
    return message;
}

} // namespace

Message backToSelectMessage(std::int32_t score) {
    return {MessageKind::BackToSelect, score, 0, {}};
}

Message lostMessage(std::int32_t score) {
    return {MessageKind::Lost, score, 0, {}};
}

Message levelChosenMessage(std::int32_t level) {
    return {MessageKind::LevelChosen, level, 0, {}};
}

Message scoreReportMessage(std::int32_t score, std::int32_t chain) {
    return {MessageKind::ScoreReport, score, chain, {}};
}

Message heightsMessage(const std::array<std::int32_t, HeightFields>& heights) {
    return {MessageKind::Heights, 0, 0, heights};
}

int messageBytes(std::int32_t kind) {
    // The enum has a fixed underlying type, so casting an unknown number is well defined; it
    // matches no case and ends at 0.
    switch (static_cast<MessageKind>(kind)) {
    case MessageKind::BackToSelect:
    case MessageKind::Lost:
    case MessageKind::LevelChosen:
        return KindAndValueBytes;
    case MessageKind::ScoreReport:
        return ScoreReportBytes;
    case MessageKind::Heights:
        return MaxMessageBytes;
    case MessageKind::Attack:
        break;
    }
    return 0;
}

std::size_t encode(const Message& message, std::uint8_t* out) {
    putField(out, 0, static_cast<std::int32_t>(message.kind));
    switch (message.kind) {
    case MessageKind::BackToSelect:
    case MessageKind::Lost:
    case MessageKind::LevelChosen:
        putField(out, 1, message.value);
        break;
    case MessageKind::ScoreReport:
        putField(out, 1, message.value);
        putField(out, 2, message.chain);
        break;
    case MessageKind::Heights:
        for (int c = 0; c < HeightFields; ++c) {
            putField(out, 1 + c, message.heights[c]);
        }
        break;
    case MessageKind::Attack:
        // Returned here because messageBytes gives 0 for Attack, although four bytes were written.
        return FieldBytes;
    }
    return static_cast<std::size_t>(messageBytes(static_cast<std::int32_t>(message.kind)));
}

void MessageReader::received(int count, std::vector<Message>& out) {
    // A negative count adds nothing. The tail left by an earlier call is at most 35 bytes, so a
    // full read of 1024 still fits the 1060-byte buffer.
    held_ += std::clamp(count, 0, static_cast<int>(ReadBytes));
    int offset = 0;
    while (held_ - offset >= FieldBytes) {
        const std::uint8_t* message = bytes_ + offset;
        std::int32_t kind = fieldOf(message, 0);
        int size = messageBytes(kind);
        if (size == 0) {
            if (static_cast<MessageKind>(kind) == MessageKind::Attack) {
                out.push_back(decode(MessageKind::Attack, message));
            }
            // The next read then lands at the start of the buffer, and its first four bytes are
            // taken as a kind.
            held_ = 0;
            return;
        }
        // With 18 bytes held, an 8-byte Lost is taken and 10 bytes of a 12-byte ScoreReport wait
        // for the next read.
        if (held_ - offset < size) {
            break;
        }
        out.push_back(decode(static_cast<MessageKind>(kind), message));
        offset += size;
    }
    held_ -= offset;
    // With offset 0 the tail is already in front. Otherwise source and target can overlap, which
    // memmove allows and memcpy does not.
    if (held_ > 0 && offset > 0) {
        std::memmove(bytes_, bytes_ + offset, static_cast<std::size_t>(held_));
    }
}

void MessageReader::feed(const std::uint8_t* bytes, std::size_t count, std::vector<Message>& out) {
    while (count > 0) {
        std::size_t piece = std::min(count, static_cast<std::size_t>(ReadBytes));
        // readSpace() is asked again for each piece because received() changes the tail; 2500
        // bytes go in as 1024, 1024 and 452.
        std::memcpy(readSpace(), bytes, piece);
        received(static_cast<int>(piece), out);
        bytes += piece;
        count -= piece;
    }
}
