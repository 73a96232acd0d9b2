#pragma once
// The pupil's name as typed, checked for the answer file, and the answer
// file's name made from it.

#include "answer_file_name.h"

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

// The answer file's name made from the pupil's name (shared with the reading
// of paper sheets, which names its files the same way).
using talora::answerFileBase;
using talora::answerFileName;
using talora::MaxBaseLength;

} // namespace talora::taker
