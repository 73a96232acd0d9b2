#pragma once
// The answer file (*.REP): six text lines written by the test-taking program,
// read with the DOS text rules (a line ends at CR, an LF right after it is
// part of the line end, Ctrl-Z ends the readable text).

#include "byte_stream.h"
#include "dos_text_reader.h"
#include "short_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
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
// The name under which two spellings of a pupil meet: letters in upper case,
// the accented letters of Windows-1252 as their plain letters ("é" and "É"
// as "E", "œ" as "OE"), blanks (space, tab, no-break space) around removed
// and runs of them inside made one blank.
std::string foldPupilName(std::string_view ansiName);

bool namesQuestionnaire(std::string_view questionnairePath, std::string_view questionnaireName);

// The largest answer file: six lines of 255 bytes, each with its CR LF. A
// file whose six lines have not ended by then is no answer file; it is not
// read further (a huge or sparse file would take minutes to skip through).
inline constexpr std::size_t MaxAnswerFileBytes = 6 * (255 + 2);

// Reads lines 1 and 2 into the sheet. False when a read failed or the lines
// run past MaxAnswerFileBytes (reader.overLimit() then tells).
bool readSheetHead(DosTextReader& reader, AnswerSheet& sheet);
// Reads lines 3 to 6 into the sheet. False as readSheetHead.
bool readSheetTail(DosTextReader& reader, AnswerSheet& sheet);

enum class SheetRead { Read, OtherQuestionnaire, Unreadable, TooLarge };

// The full name of the answer file `name` in `folder` (a host folder ending
// in "/"); nullopt when it would not fit a ShortString (such a name is
// refused, never cut: a cut name would name another file).
std::optional<std::string> answerFileInFolder(std::string_view folder, std::string_view name);

// Reads the answer file at path (nullopt: a name too long to hold) into the
// sheet, lines 1 and 2 first, lines 3 to 6 only when line 2 names the
// questionnaire; the file is closed on every way out.
SheetRead readSheetFile(FileSystem& files, const std::optional<std::string>& path,
                        std::string_view questionnairePath, AnswerSheet& sheet);

// The writer. Lines 1 to 5 are free text that must come back as written:
// a CR, an LF or a Ctrl-Z in them would end or shift a line for every reader,
// so such a sheet is refused. Line 6 is written as its bytes, whatever they
// are: a byte 13 or 26 ends it early for a reader, but what the pupil ticked
// up to there stays readable.

// The first of lines 1 to 5 (counting from 1) that holds a CR, an LF or a
// Ctrl-Z; nullopt when the sheet can be written.
std::optional<int> unwritableLine(const AnswerSheet& sheet);

// The file's bytes: the six lines, each followed by CR LF; nullopt when
// unwritableLine names a line.
std::optional<std::string> answerFileBytes(const AnswerSheet& sheet);

// The answers byte of one question: bit k - 1 set when proposal k is ticked.
std::uint8_t answersByte(const std::array<bool, 8>& ticked);

// A moment in local time, as lines 3 and 4 hold it: "JJ/MM/AAAA HH:MM:SS",
// digits only, whatever the user's locale.
struct SheetTime {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend bool operator==(const SheetTime&, const SheetTime&) = default;
};
std::string sheetTimeText(const SheetTime& time);
// The reverse, for a text of exactly that form with a real date; nullopt
// otherwise.
std::optional<SheetTime> parseSheetTime(std::string_view text);

} // namespace talora
