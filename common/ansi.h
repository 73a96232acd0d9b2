#pragma once
// The Windows ANSI code page (Windows-1252) both ways. Every text the files
// hold is in this code page; conversion happens only at the edges (widgets,
// paper, terminal, host file names).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talora {

// Each byte becomes its character as UTF-8. 0x80-0x9F are not Latin-1
// ("€" is 0x80); the five bytes the code page leaves undefined map to the C1
// control of the same value, as Windows itself does.
std::string ansiToUtf8(std::string_view ansi);

// UTF-8 to the code page; nullopt when the text is not valid UTF-8 or holds a
// character the code page cannot represent.
std::optional<std::string> utf8ToAnsi(std::string_view utf8);

// For the program's own texts, written as UTF-8 in the source: every character
// is representable; one that is not becomes "?".
std::string ansi(std::string_view utf8);

// Appends a Unicode code point as UTF-8 (1 to 4 bytes).
void appendUtf8(std::string& out, char32_t cp);

// The length of the valid UTF-8 sequence at the start of bytes (1 to 4), 0
// when it does not start with one (a stray byte, an overlong form, a
// surrogate, a value beyond U+10FFFF or a cut sequence). code gets its value.
std::size_t utf8SequenceAt(std::string_view bytes, char32_t& code);

// The Windows ANSI upper case: a to z, and the accented small letters of
// the code page, become their capitals.
std::string AnsiUpperCase(std::string_view text);

// The plain upper-case ASCII letters of an accented letter of the code page
// ("É" and "é" give "E", "Œ" gives "OE", "ß" gives "SS"); empty for every
// other byte, the multiplication and division signs included.
std::string_view plainLetters(std::uint8_t c);

} // namespace talora
