#pragma once
// The pupil's name as typed, checked for the answer file, and the answer
// file's name made from it.

#include <string>
#include <string_view>
#include <variant>

namespace talora::taker {

struct NameRefused {
    std::string message; // French, UTF-8, says what is wrong
};

// The name typed (UTF-8) in the code page of the files, blanks at both ends
// removed; refused when empty, longer than 255 bytes in the code page, or
// holding CR, LF, Ctrl-Z, another control character or a character the code
// page cannot hold (the message names it).
std::variant<std::string, NameRefused> checkPupilName(std::string_view typed);

// The answer file's name without extension: the name's letters (accents
// dropped) and digits in upper case, at most MaxBaseLength of them;
// "ELEVE" when none is left.
inline constexpr std::size_t MaxBaseLength = 24;
std::string answerFileBase(std::string_view ansiName);

// The n-th name tried for an answer file: BASE.REP, then BASE2.REP, BASE3.REP...
std::string answerFileName(std::string_view base, int n);

} // namespace talora::taker
