/*
 * Checks the conversions between Windows-1252 bytes and UTF-8 in both directions, and the folding
 * of one accented byte to plain capital letters. utf8ToAnsi answers text it cannot convert with an
 * empty optional, while ansi puts "?" in place of the character and keeps the rest.
 */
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

TEST(Ansi, AccentedLettersFoldToTheirPlainLetters) {
    const struct {
        std::uint8_t byte;
        std::string_view plain;
    } cases[] = {
        {0xC9, "E"}, {0xE9, "E"}, {0x8C, "OE"}, {0x9C, "OE"}, {0xDF, "SS"}, {0xC6, "AE"},
        {0x8A, "S"}, {0x9E, "Z"}, {0x9F, "Y"},  {0xFF, "Y"},  {0xDE, "TH"}, {0xD7, ""},
        {0xF7, ""},  {'A', ""},   {'e', ""},    {0x80, ""},   {0xAB, ""},
    };
    for (const auto& c : cases) {
        // Small letters fold to capitals too, one byte may give two letters (DF gives "SS"), and
        // an unaccented letter gives an empty text. The int cast prints the byte as a number,
        // since a uint8_t is streamed as a character.
        EXPECT_EQ(plainLetters(c.byte), c.plain) << int(c.byte);
    }
}
