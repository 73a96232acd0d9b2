#pragma once
// Text for a terminal. A pupil's name or a file name is data: an ESC
// sequence in it must not clear or retitle the terminal, and a line feed must
// not break a table. Control characters (C0, DEL and the C1 range U+0080 to
// U+009F, which terminals obey too) and bytes that are not UTF-8 are written
// in a visible escaped form: "\x1B" for a control byte or a stray byte,
// "\u009B" for a C1 character. Everything else passes unchanged.

#include <string>
#include <string_view>

namespace talora {

std::string terminalText(std::string_view utf8);

// The length of the valid UTF-8 sequence at the start of bytes (1 to 4), 0
// when it does not start with one (a stray byte, an overlong form, a
// surrogate, a value beyond U+10FFFF or a cut sequence). code gets its value.
std::size_t utf8SequenceAt(std::string_view bytes, char32_t& code);

} // namespace talora
