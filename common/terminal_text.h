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

} // namespace talora
