/*
 * Checks that short strings cut an overlong value at their capacity without an error, and that a
 * zero byte is content like another.
 */
#include "short_string.h"

#include <gtest/gtest.h>

using talora::BasicShortString;
using talora::ShortString;

TEST(ShortString, KeepsTheFirstBytesOfAnOverlongResult) {
    const std::string long300(300, 'x');
    EXPECT_EQ(ShortString(long300).size(), 255u);

    ShortString s(std::string(250, 'a'));
    // 250 and 7 bytes make 257, so "gh" is dropped.
    s.append("bcdefgh");
    EXPECT_EQ(s.size(), 255u);
    EXPECT_EQ(s.view().substr(250), "bcdef");

    BasicShortString<108> proposal(std::string(120, 'p'));
    EXPECT_EQ(proposal.size(), 108u);
    // Concatenation takes the capacity of its left side.
    EXPECT_EQ((BasicShortString<4>("ab") + "cdef").view(), "abcd");
}

TEST(ShortString, HoldsAnyByteIncludingZero) {
    // Without the length the string would stop at the zero byte.
    const std::string bytes("a\0\x1A\xFF", 4);
    const ShortString s(bytes);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s.byteAt(1), 0);
    EXPECT_EQ(s.byteAt(3), 255);
}
