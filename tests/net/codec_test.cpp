// The wire codec on bytes alone: each kind's exact bytes, and the reader's whole messages from a
// stream cut anyhow, with the tail it keeps and what it drops.
#include "net/codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian 32-bit fields, written out by hand.
Bytes fields(std::initializer_list<std::int64_t> values) {
    Bytes bytes;
    for (std::int64_t value : values) {
        // Negative values wrap modulo 2^32, so -7 becomes 0xFFFFFFF9 and is written as F9 FF FF
        // FF.
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        // The low byte goes first: 1234 is 0x4D2 and comes out as D2 04 00 00.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
    }
    return bytes;
}

Bytes encoded(const Message& message) {
    // The buffer has 8 bytes more than the largest message and is filled with 0xEE, so out[count]
    // can be read even after the longest one and shows whether encode wrote one byte too many.
    std::uint8_t out[MaxMessageBytes + 8];
    std::memset(out, 0xEE, sizeof out);
    std::size_t count = encode(message, out);
    EXPECT_EQ(out[count], 0xEE) << "nothing is written past the message";
    return Bytes(out, out + count);
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The list is new on each call, so the result is only what this read completed. The unfinished
// tail stays in the reader, which the caller passes again for the next read.
std::vector<Message> readAll(MessageReader& reader, const Bytes& bytes) {
    std::vector<Message> out;
    reader.feed(bytes.data(), bytes.size(), out);
    return out;
}

struct KindCase {
    const char* name;
    Message message;
    Bytes bytes;
};

// The order matters to the stream test too, which lays these bytes end to end: 8 + 8 + 8 + 12 + 36
// = 72 bytes.
const KindCase kindCases[] = {
    {"back to select", backToSelectMessage(1234), fields({4, 1234})},
    {"lost", lostMessage(-7), fields({8, -7})},
    {"level chosen", levelChosenMessage(3), fields({32, 3})},
    {"score report", scoreReportMessage(2147483647, 1 << 30), fields({256, 2147483647, 1 << 30})},
    {"heights", heightsMessage({0, 1, 2, 3, 13, 12, 11, 10}),
     fields({1024, 0, 1, 2, 3, 13, 12, 11, 10})},
};

TEST(Codec, EachKindIsItsExactLittleEndianBytes) {
    for (const KindCase& c : kindCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoded(c.message), c.bytes);
        // The size counts the four bytes of the kind itself, so a one-value message is 8 bytes and
        // the heights are 36.
        EXPECT_EQ(messageBytes(static_cast<std::int32_t>(c.message.kind)),
                  static_cast<int>(c.bytes.size()));
        MessageReader reader;
        EXPECT_EQ(readAll(reader, c.bytes), std::vector<Message>{c.message}) << "and back";
        EXPECT_EQ(reader.held(), 0);
    }
    // An attack goes out as its kind alone: the 5 and the 6 set here leave no trace in the bytes.
    // Its size is given as 0, the same answer as for 16, which is no kind in the table above.
    EXPECT_EQ(encoded(Message{MessageKind::Attack, 5, 6, {}}), fields({512}));
    EXPECT_EQ(messageBytes(512), 0);
    EXPECT_EQ(messageBytes(16), 0);
}

// Every kind in one stream, cut into two reads at every byte, then fed one byte per read.
TEST(MessageReader, AStreamCutAnywhereGivesTheSameMessagesInOrder) {
    Bytes stream;
    std::vector<Message> expected;
    for (const KindCase& c : kindCases) {
        stream.insert(stream.end(), c.bytes.begin(), c.bytes.end());
        expected.push_back(c.message);
    }
    // The cut runs from 0 to the full size inclusive, so an empty first read and an empty second
    // read are both covered.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        MessageReader reader;
        std::vector<Message> got;
        reader.feed(stream.data(), cut, got);
        reader.feed(stream.data() + cut, stream.size() - cut, got);
        ASSERT_EQ(got, expected) << "cut at " << cut;
        ASSERT_EQ(reader.held(), 0);
    }
    MessageReader reader;
    std::vector<Message> got;
    // feed adds to the list it is given, so one list gathers the messages of all these reads in
    // order.
    for (std::uint8_t byte : stream) {
        reader.feed(&byte, 1, got);
    }
    EXPECT_EQ(got, expected);
}

TEST(MessageReader, KeepsAnIncompleteTailUntilItsRestComes) {
    MessageReader reader;
    Bytes heights = fields({1024, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(readAll(reader, Bytes(heights.begin(), heights.begin() + 3)).empty());
    EXPECT_EQ(reader.held(), 3) << "not even a whole kind yet";
    // All but the last of the 36 bytes have come, which makes the tail 35 bytes long.
    EXPECT_TRUE(readAll(reader, Bytes(heights.begin() + 3, heights.end() - 1)).empty());
    EXPECT_EQ(reader.held(), 35);
    // The largest tail and a whole read behind it fit.
    Bytes rest(1, heights.back());
    Bytes full(MessageReader::ReadBytes - 1, 0);
    // Each message carries its own offset as its value, 0, 8, 16 and so on, so a lost, repeated or
    // shifted one shows in the checks below.
    for (std::size_t i = 0; i < full.size(); i += 8) {
        // The last message is cut off by the end of the read.
        Bytes lost = fields({8, static_cast<std::int64_t>(i)});
        std::size_t room = std::min<std::size_t>(8, full.size() - i);
        std::copy(lost.begin(), lost.begin() + static_cast<std::ptrdiff_t>(room),
                  full.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The bytes are put straight into the reader's own space, behind the 35 it holds, and received
    // is then told how many there are. The first byte completes the heights.
    std::memcpy(reader.readSpace(), rest.data(), 1);
    std::memcpy(reader.readSpace() + 1, full.data(), full.size());
    std::vector<Message> got;
    reader.received(MessageReader::ReadBytes, got);
    ASSERT_EQ(got.size(), 1u + (MessageReader::ReadBytes - 1) / 8);
    EXPECT_EQ(got[0], heightsMessage({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(got[1], lostMessage(0));
    // got[0] is the heights, so got[k] carries 8 * (k - 1), and for the last one k is size - 1.
    EXPECT_EQ(got.back(), lostMessage(static_cast<std::int32_t>(8 * (got.size() - 2))));
    EXPECT_EQ(reader.held(), static_cast<int>((MessageReader::ReadBytes - 1) % 8));
}

// A kind with no known size leaves no way to the next message: what is held after it goes.
TEST(MessageReader, AKindWithoutKnownSizeDropsEverythingHeldAfterIt) {
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Message> messages;
    };
    // What follows the unknown 7 would read as a second lostMessage(1) if the reader skipped just
    // the kind and went on.
    const Case cases[] = {
        {"an attack is yielded from its kind alone",
         joined({fields({32, 2}), fields({512, 9, 9}), fields({8, 1})}),
         {levelChosenMessage(2), Message{MessageKind::Attack, 0, 0, {}}}},
        {"an unknown kind yields nothing",
         joined({fields({8, 1}), fields({7, 8, 1})}),
         {lostMessage(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageReader reader;
        EXPECT_EQ(readAll(reader, c.stream), c.messages);
        EXPECT_EQ(reader.held(), 0);
        EXPECT_EQ(readAll(reader, fields({4, 3})), std::vector<Message>{backToSelectMessage(3)})
            << "the next read starts afresh";
    }
}

TEST(MessageReader, ClearForgetsTheTailAndReadsOfNothingChangeNothing) {
    MessageReader reader;
    Bytes score = fields({256, 10, 4});
    std::vector<Message> got;
    // Six bytes are the kind and half of the first value.
    reader.feed(score.data(), 6, got);
    reader.received(0, got);
    EXPECT_EQ(reader.held(), 6);
    reader.clear();
    EXPECT_EQ(reader.held(), 0);
    // Six bytes left over from before the clear would shift every field of this message. The list
    // also holds what the earlier reads gave, so one message in it means they gave none.
    reader.feed(score.data(), score.size(), got);
    EXPECT_EQ(got, std::vector<Message>{scoreReportMessage(10, 4)});
}

} // namespace
