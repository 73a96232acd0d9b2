#pragma once
// The answer file (*.REP): six text lines written by the test-taking program,
// read with the DOS text rules (a line ends at CR, an LF right after it is
// part of the line end, Ctrl-Z ends the readable text).

#include "byte_stream.h"
#include "dos_text_reader.h"
#include "short_string.h"

#include <optional>
#include <string>
#include <string_view>

namespace talora {

// The six lines of an answer file, as read, without their line ends.
// Windows-1252 bytes.
struct AnswerSheet {
    ShortString pupilName;
    ShortString questionnaireName;
    ShortString startText;
    ShortString endText;
    ShortString helpCallsText;
    ShortString answers; // byte q - 1 holds the ticks of question q (bit k - 1: proposal k)
    friend bool operator==(const AnswerSheet&, const AnswerSheet&) = default;
};

// Line 2 names the open questionnaire: the file-name part of the host path,
// taken into the ANSI code page, equals the line after folding a-z to A-Z.
bool namesQuestionnaire(std::string_view questionnairePath, std::string_view questionnaireName);

// Reads lines 1 and 2 into the sheet. False when a read failed.
bool readSheetHead(DosTextReader& reader, AnswerSheet& sheet);
// Reads lines 3 to 6 into the sheet. False when a read failed.
bool readSheetTail(DosTextReader& reader, AnswerSheet& sheet);

enum class SheetRead { Read, OtherQuestionnaire, Unreadable };

// Reads the answer file at path (nullopt: a name too long to hold) into the
// sheet, lines 1 and 2 first, lines 3 to 6 only when line 2 names the
// questionnaire; the file is closed on every way out.
SheetRead readSheetFile(FileSystem& files, const std::optional<std::string>& path,
                        std::string_view questionnairePath, AnswerSheet& sheet);

} // namespace talora
