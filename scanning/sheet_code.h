#pragma once
// What a sheet's code holds: the questionnaire's name, a fingerprint of its
// questions and keys, the sheet's number and, on a sheet printed from a class
// list, the pupil's name. A scanned sheet needs nothing else to be read.
//
// The code's text is UTF-8, one field a line:
//   TALORA-FEUILLE 1
//   Q <questionnaire's file name, the host's bytes>
//   E <fingerprint: 16 small hexadecimal digits>
//   N <sheet number, 1 to 9999>
//   P <pupil's name>            (only on a sheet printed from a class list)

#include "questionnaire_records.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace talora::scanning {

inline constexpr int MaxSheetNumber = 9999;
// More than any sheet of ours holds: a longer code is refused unread.
inline constexpr std::size_t MaxCodeLength = 1024;

struct SheetCode {
    std::string questionnaire; // file name, as the host spells it (UTF-8 on Linux)
    std::string fingerprint;
    int sheet = 0;
    std::string pupil; // Windows-1252; empty on a numbered sheet
    friend bool operator==(const SheetCode&, const SheetCode&) = default;
};

// The fingerprint of the questions: every question's text, its proposals'
// texts and keys, in order. Another text or another key gives another one.
std::string questionsFingerprint(std::span<const QuestionRecord> records);

std::string codeText(const SheetCode& code);
// The code of a text that a reader found; nullopt for anything that is not
// exactly a code of ours (another code, a damaged one, a name that is not
// Windows-1252, a number out of range).
std::optional<SheetCode> parseCodeText(std::string_view text);

} // namespace talora::scanning
