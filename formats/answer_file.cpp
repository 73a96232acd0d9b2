/*
 * Reads and writes the six-line answer file and compares the names it holds. In readSheetFile, one
 * DosTextReader goes through readSheetHead, which sets the size limit, then through the
 * questionnaire check, then through readSheetTail, which carries on where the head stopped.
 * Writing passes through unwritableLine before answerFileBytes joins the lines. No state is kept
 * between calls beyond the caller's reader and sheet.
 */
#include "answer_file.h"

#include "ansi.h"
#include "paths.h"

#include <cstdint>

namespace talora {

namespace {

std::string foldedLetter(std::uint8_t c) {
    if (c >= 'a' && c <= 'z') {
        return std::string(1, static_cast<char>(c - 'a' + 'A'));
    }
    const std::string_view plain = plainLetters(c);
    // A byte from 0xC0 up without plain letters folds to nothing; a lower one without them is kept
    // as it is.
    if (!plain.empty() || c >= 0xC0) {
        return std::string(plain);
    }
    return std::string(1, static_cast<char>(c));
}

} // namespace

std::string foldPupilName(std::string_view ansiName) {
    std::string folded;
    bool blank = false;
    for (const char ch : ansiName) {
        const auto c = static_cast<std::uint8_t>(ch);
        if (c == ' ' || c == '\t' || c == 0xA0) {
            blank = true;
            continue;
        }
        // A blank is only noted when met and written before the next byte that is not one, so
        // leading and trailing blanks vanish: " ab \t c " gives "AB C".
        if (blank && !folded.empty()) {
            folded += ' ';
        }
        blank = false;
        folded += foldedLetter(c);
    }
    return folded;
}

bool namesQuestionnaire(std::string_view questionnairePath, std::string_view questionnaireName) {
    const auto hostName = utf8ToAnsi(fileNamePart(questionnairePath));
    // A file name that has no ANSI form matches no questionnaire.
    return hostName && asciiUpper(*hostName) == asciiUpper(questionnaireName);
}

namespace {
bool readInto(DosTextReader& reader, ShortString& field) {
    auto line = reader.readLine();
    // The field is overwritten even when the read fails, so after a false result the sheet may be
    // partly filled.
    field = line.text;
    return line.ok && !reader.overLimit();
}
} // namespace

bool readSheetHead(DosTextReader& reader, AnswerSheet& sheet) {
    // The limit stays on the reader for readSheetTail too, so the head must be read first.
    reader.limitTo(MaxAnswerFileBytes);
    return readInto(reader, sheet.pupilName) && readInto(reader, sheet.questionnaireName);
}

bool readSheetTail(DosTextReader& reader, AnswerSheet& sheet) {
    return readInto(reader, sheet.startText) && readInto(reader, sheet.endText) &&
           readInto(reader, sheet.helpCallsText) && readInto(reader, sheet.answers);
}

std::optional<std::string> answerFileInFolder(std::string_view folder, std::string_view name) {
    std::string full(folder);
    full += name;
    if (!fitsShortString(full)) {
        return std::nullopt;
    }
    return full;
}

SheetRead readSheetFile(FileSystem& files, const std::optional<std::string>& path,
                        std::string_view questionnairePath, AnswerSheet& sheet) {
    // A missing path and a failed opening both leave the file null and end as Unreadable.
    auto file = path ? files.openForReading(*path) : nullptr;
    if (!file) {
        return SheetRead::Unreadable;
    }
    DosTextReader reader(*file);
    if (!readSheetHead(reader, sheet)) {
        file->close();
        return reader.overLimit() ? SheetRead::TooLarge : SheetRead::Unreadable;
    }
    if (!namesQuestionnaire(questionnairePath, sheet.questionnaireName)) {
        file->close();
        return SheetRead::OtherQuestionnaire;
    }
    const bool read = readSheetTail(reader, sheet);
    // Closing a file opened for reading loses nothing: a close that fails
    // after the whole sheet was read does not make it unreadable.
    file->close();
    // Asked before `read`, because passing the limit also makes `read` false and would be reported
    // as Unreadable.
    if (reader.overLimit()) {
        return SheetRead::TooLarge;
    }
    return read ? SheetRead::Read : SheetRead::Unreadable;
}

namespace {

bool holdsLineBreak(std::string_view line) {
    return line.find_first_of(std::string_view("\r\n\x1a", 3)) != std::string_view::npos;
}

// Digits are made lowest first, then written backwards after the zeros: 7 in width 2 gives "07".
// The width is a minimum, so a longer number is written whole; a negative value is written as 0.
void appendNumber(std::string& out, int value, int width) {
    std::array<char, 12> digits{};
    int n = 0;
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits[static_cast<std::size_t>(n++)] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < static_cast<int>(digits.size()));
    for (int i = n; i < width; ++i) {
        out += '0';
    }
    while (n > 0) {
        out += digits[static_cast<std::size_t>(--n)];
    }
}

// Reads exactly `width` digits at pos.
std::optional<int> digitsAt(std::string_view text, std::size_t pos, std::size_t width) {
    int value = 0;
    for (std::size_t i = pos; i < pos + width; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table.
int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

} // namespace

std::optional<int> unwritableLine(const AnswerSheet& sheet) {
    // The array follows the file's order, so index + 1 is the line number: a CR in startText,
    // index 2, returns 3.
    const std::array<std::string_view, 5> lines{
        sheet.pupilName.view(), sheet.questionnaireName.view(), sheet.startText.view(),
        sheet.endText.view(), sheet.helpCallsText.view()};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (holdsLineBreak(lines[i])) {
            return static_cast<int>(i) + 1;
        }
    }
    return std::nullopt;
}

std::optional<std::string> answerFileBytes(const AnswerSheet& sheet) {
    if (unwritableLine(sheet)) {
        return std::nullopt;
    }
    std::string bytes;
    for (const ShortString* line : {&sheet.pupilName, &sheet.questionnaireName, &sheet.startText,
                                    &sheet.endText, &sheet.helpCallsText, &sheet.answers}) {
        bytes += line->view();
        bytes += "\r\n";
    }
    return bytes;
}

std::uint8_t answersByte(const std::array<bool, 8>& ticked) {
    unsigned byte = 0;
    for (std::size_t k = 0; k < ticked.size(); ++k) {
        if (ticked[k]) {
            byte |= 1u << k;
        }
    }
    return static_cast<std::uint8_t>(byte);
}

// The fields are not checked here: a year above 9999 makes the text longer than the 19 characters
// parseSheetTime accepts.
std::string sheetTimeText(const SheetTime& time) {
    std::string text;
    appendNumber(text, time.day, 2);
    text += '/';
    appendNumber(text, time.month, 2);
    text += '/';
    appendNumber(text, time.year, 4);
    text += ' ';
    appendNumber(text, time.hour, 2);
    text += ':';
    appendNumber(text, time.minute, 2);
    text += ':';
    appendNumber(text, time.second, 2);
    return text;
}

std::optional<SheetTime> parseSheetTime(std::string_view text) {
    // JJ/MM/AAAA HH:MM:SS
    if (text.size() != 19 || text[2] != '/' || text[5] != '/' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto day = digitsAt(text, 0, 2);
    const auto month = digitsAt(text, 3, 2);
    const auto year = digitsAt(text, 6, 4);
    const auto hour = digitsAt(text, 11, 2);
    const auto minute = digitsAt(text, 14, 2);
    const auto second = digitsAt(text, 17, 2);
    if (!day || !month || !year || !hour || !minute || !second) {
        return std::nullopt;
    }
    // The month is tested before daysInMonth uses it. digitsAt never gives a negative number, so
    // the time needs upper bounds only; second 60 is let through, as in a leap second.
    if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    return SheetTime{*year, *month, *day, *hour, *minute, *second};
}

} // namespace talora
