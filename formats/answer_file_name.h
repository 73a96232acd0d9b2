#pragma once
// The answer file's name made from the pupil's name, as TALOXE names the
// files it writes and as the reading of paper sheets names its own.

#include <cstddef>
#include <string>
#include <string_view>

namespace talora {

// The answer file's name without extension: the name's letters (accents
// dropped) and digits in upper case, at most MaxBaseLength of them;
// "ELEVE" when none is left.
inline constexpr std::size_t MaxBaseLength = 24;
std::string answerFileBase(std::string_view ansiName);

// The n-th name tried for an answer file: BASE.REP, then BASE2.REP, BASE3.REP...
std::string answerFileName(std::string_view base, int n);

} // namespace talora
