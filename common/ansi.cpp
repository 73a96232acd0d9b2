/*
 * Converts text between Windows-1252 bytes and UTF-8, and folds the code page's letters to
 * capitals or plain ASCII. Towards UTF-8, each byte is turned into a code point and then encoded
 * by appendUtf8. The other way, utf8SequenceAt validates and decodes one sequence at a time and
 * byteOf looks for its byte; utf8ToAnsi gives up at the first failure, while ansi writes a
 * question mark and goes on. The case and letter functions work on code page bytes directly, so
 * UTF-8 must be converted before it reaches them.
 */
#include "ansi.h"

#include <array>
#include <cstdint>

namespace talora {
namespace {

// Unicode code points of bytes 0x80 to 0x9F.
constexpr std::array<char32_t, 32> high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80 to 0x9F the code page agrees with Latin-1, where the byte is the code point.
char32_t codePointOf(std::uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F) {
        return high[byte - 0x80];
    }
    return byte;
}

// Code points 0x80 to 0x9F are not passed straight through but looked up like the rest: U+0081 is
// in the table and gives 0x81, U+0080 is not and gives nullopt.
std::optional<char> byteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<char>(cp);
    }
    for (std::size_t i = 0; i < high.size(); ++i) {
        if (high[i] == cp) {
            return static_cast<char>(0x80 + i);
        }
    }
    return std::nullopt;
}

// Decodes one UTF-8 sequence at text[i]; advances i. nullopt when malformed.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i) {
    char32_t cp = 0;
    const std::size_t length = utf8SequenceAt(text.substr(i), cp);
    // i stays where it was, which lets ansi step over a single byte and try again.
    if (length == 0) {
        return std::nullopt;
    }
    i += length;
    return cp;
}

} // namespace

std::string ansiToUtf8(std::string_view ansiText) {
    std::string out;
    // Two bytes per character is an estimate; a text full of euro signs, three bytes each, just
    // makes the string grow.
    out.reserve(ansiText.size() * 2);
    for (char c : ansiText) {
        appendUtf8(out, codePointOf(static_cast<std::uint8_t>(c)));
    }
    return out;
}

std::optional<std::string> utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const auto cp = nextCodePoint(utf8, i);
        if (!cp) {
            return std::nullopt;
        }
        const auto byte = byteOf(*cp);
        if (!byte) {
            return std::nullopt;
        }
        out += *byte;
    }
    return out;
}

std::string ansi(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto cp = nextCodePoint(utf8, i);
        if (!cp) {
            out += '?';
            // Skips one byte, not a whole sequence, so a cut E2 82 gives two question marks, while
            // a valid character outside the code page gives one.
            ++i;
            continue;
        }
        out += byteOf(*cp).value_or('?');
    }
    return out;
}

std::string_view plainLetters(std::uint8_t c) {
    // Indexed from 0xC0: É is 0xC9, entry 9, "E". The two empty entries are the signs 0xD7 and
    // 0xF7.
    static constexpr std::array<const char*, 64> accented = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
        "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "SS",
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
        "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "Y"};
    switch (c) {
    case 0x8A: // Š
    case 0x9A: // š
        return "S";
    case 0x8C: // Œ
    case 0x9C: // œ
        return "OE";
    case 0x8E: // Ž
    case 0x9E: // ž
        return "Z";
    case 0x9F: // Ÿ
        return "Y";
    default:
        return c >= 0xC0 ? std::string_view(accented[c - 0xC0]) : std::string_view();
    }
}

// Does not check cp for surrogates or range. U+20AC takes the three-byte branch and gives E2 82
// AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::size_t utf8SequenceAt(std::string_view bytes, char32_t& code) {
    if (bytes.empty()) {
        return 0;
    }
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this length; anything below it is an overlong form, as C0 80
    // is for 0.
    char32_t least = 0;
    if (b0 < 0x80) {
        code = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, value = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, value = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, value = b0 & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (b & 0x3F);
    }
    // Also stops lead bytes F5 to F7, which pass the test above but always give a value beyond
    // U+10FFFF.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    // Set only on success; after a return of 0 the caller's code is unchanged.
    code = value;
    return length;
}

std::string AnsiUpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // 0xF7 is the division sign; without the exception it would become 0xD7, the
        // multiplication sign.
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) {
            c = static_cast<char>(b - 0x20);
        } else if (b == 0x9A || b == 0x9C || b == 0x9E) { // š œ ž
            c = static_cast<char>(b - 0x10);
        } else if (b == 0xFF) { // ÿ
            // Subtracting 0x20 here would give 0xDF, which is ß; the capital Ÿ lies at 0x9F.
            c = static_cast<char>(0x9F);
        }
    }
    return out;
}

} // namespace talora
