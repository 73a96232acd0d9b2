#pragma once
// The answer file (*.REP): six text lines written by the test-taking program,
// read with the DOS text rules.

#include "dos_text_reader.h"
#include "review_state.h"

#include <optional>
#include <string>

namespace talora {

// The answer file's full name: the questionnaire's folder followed by
// answerFileName; nullopt when it would not fit a ShortString (such a name is
// refused, never cut: a cut name would name another file).
std::optional<std::string> answerFilePath(const ReviewState& state);

// Line 2 names the open questionnaire: the file-name part of `path`, taken
// into the ANSI code page, equals the line after folding a-z to A-Z.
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

// Reads the current answer file into the sheet; true when all of it was read
// and it belongs to the open questionnaire. Shows its own messages.
bool ReadAnswerSheet(ReviewState& state, const ReviewContext& context);

} // namespace talora
