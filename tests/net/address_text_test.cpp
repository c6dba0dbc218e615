// The text an address and its port are logged as: dotted IPv4, or IPv6 in its shortest form in
// brackets, cut to the room given.
#include "seam/address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(AddressText, IsWrittenAsAPlayerWritesIt) {
    const struct {
        NetAddress address;
        const char* text;
    } cases[] = {
        {ipv4Address(127, 0, 0, 1, 50000), "127.0.0.1:50000"},
        {ipv4Address(255, 255, 255, 255, 65535), "255.255.255.255:65535"},
        {ipv4Address(0, 0, 0, 0), "0.0.0.0:0"},
        {ipv6Address({0, 0, 0, 0, 0, 0, 0, 1}, 50000), "[::1]:50000"},
        {ipv6Address({0, 0, 0, 0, 0, 0, 0, 0}, 1), "[::]:1"},
        {ipv6Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}, 80), "[2001:db8::1]:80"},
        {ipv6Address({0xfd00, 0, 0, 0, 0, 0, 0, 0}, 2), "[fd00::]:2"},
        // The longest run of zero groups is the one left out; of equal runs, the first.
        {ipv6Address({1, 0, 0, 2, 0, 0, 0, 3}, 4), "[1:0:0:2::3]:4"},
        {ipv6Address({1, 0, 0, 2, 0, 0, 3, 4}, 5), "[1::2:0:0:3:4]:5"},
        // A single zero group is written out.
        {ipv6Address({1, 0, 2, 3, 4, 5, 6, 7}, 6), "[1:0:2:3:4:5:6:7]:6"},
        {ipv6Address({0xABCD, 0xEF01, 0x2345, 0x6789, 0xABCD, 0xEF01, 0x2345, 0x6789}, 65535),
         "[abcd:ef01:2345:6789:abcd:ef01:2345:6789]:65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char text[64];
        EXPECT_EQ(addressText(c.address, text, sizeof text), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
    }
}

TEST(AddressText, IsCutToTheRoomGiven) {
    char text[8] = "xxxxxxx";
    EXPECT_EQ(addressText(ipv6Address({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}, 80), text, 6), 5);
    EXPECT_STREQ(text, "[2001");
    EXPECT_EQ(addressText(ipv4Address(10, 0, 0, 1), text, 0), 0);
    EXPECT_STREQ(text, "[2001") << "no room: nothing written";
}

} // namespace
