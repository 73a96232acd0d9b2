#include "ansi.h"

#include <gtest/gtest.h>

using namespace talora;

TEST(Ansi, HighBytesAreWindows1252NotLatin1) {
    struct Case {
        std::string ansiBytes;
        std::string utf8;
    } cases[] = {
        {"\xAE", "®"},           {"\xAB", "«"}, {"\x80", "€"}, {"\x9C", "œ"},
        {"\xE9\xE8\xEA", "éèê"}, {"\xC9", "É"}, {"\x92", "’"}, {"\x85", "…"},
        {"\x81", "\xC2\x81"}, // undefined: the C1 control of the same value
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ansiToUtf8(c.ansiBytes), c.utf8) << c.utf8;
        EXPECT_EQ(utf8ToAnsi(c.utf8), c.ansiBytes) << c.utf8;
    }
}

TEST(Ansi, EveryByteSurvivesTheRoundTrip) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToAnsi(ansiToUtf8(one)), one) << b;
    }
}

TEST(Ansi, RefusesWhatTheCodePageCannotHold) {
    EXPECT_FALSE(utf8ToAnsi("日本").has_value());
    EXPECT_FALSE(utf8ToAnsi("\xC3").has_value());     // cut sequence
    EXPECT_FALSE(utf8ToAnsi("\xC0\xAF").has_value()); // overlong "/"
    EXPECT_FALSE(utf8ToAnsi("\xE9").has_value());     // Latin-1 byte, not UTF-8
    EXPECT_EQ(ansi("Elève 日"), "El\xE8ve ?");
}
