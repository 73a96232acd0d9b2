/*
 * Checks that answer sheets, tick bytes and sheet times survive being written and read back. Most
 * sheet tests start from one sample sheet, turn it into bytes with answerFileBytes, store them in
 * a temporary folder and load them through readSheetFile, the path the reviewer takes. The first
 * five lines are plain text and must not hold a line-ending byte; the sixth holds raw tick bytes,
 * where such a byte is written but shortens what is read back. The time tests cover the text used
 * for the start and end lines.
 */
#include "answer_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace talora;
using namespace talora::testing;

namespace {

AnswerSheet sampleSheet(std::string answers) {
    AnswerSheet sheet;
    // Names are single-byte code page text, not UTF-8. A hex escape runs on through every hex
    // digit after it, so a name where \xC9 is followed by a letter from A to F would need its
    // literal split.
    sheet.pupilName = "MARTIN \xC9lodie"; // É in the code page
    sheet.questionnaireName = "G\xC9O.QCM";
    sheet.startText = "05/01/2027 09:00:07";
    sheet.endText = "05/01/2027 09:31:59";
    sheet.helpCallsText = "2";
    sheet.answers = std::move(answers);
    return sheet;
}

// Writes the bytes to a file and reads it back as the reviewer does.
AnswerSheet readBack(const TempFolder& folder, const std::string& bytes,
                     const std::string& questionnairePath = "/c/GÉO.QCM") {
    HostFileSystem files;
    AnswerSheet read;
    // A failed read is reported but does not stop the helper, so the caller still gets a sheet and
    // its own comparisons may then fail too.
    EXPECT_EQ(readSheetFile(files, folder.write("A.REP", bytes), questionnairePath, read),
              SheetRead::Read);
    return read;
}

} // namespace

namespace talora {
// GoogleTest finds this by argument-dependent lookup, which is why it sits in talora and not in
// the unnamed namespace. Each line is printed in brackets, so blanks at its ends show up in a
// failure message.
void PrintTo(const AnswerSheet& s, std::ostream* out) {
    for (const ShortString* line : {&s.pupilName, &s.questionnaireName, &s.startText, &s.endText,
                                    &s.helpCallsText, &s.answers}) {
        *out << '[' << ::testing::PrintToString(line->str()) << ']';
    }
}
} // namespace talora

TEST(AnswerFileWriter, SixLinesEndingInCrLfByteForByte) {
    // The length 3 is given because the middle byte is zero and would otherwise end the string
    // after \x05.
    const auto bytes = answerFileBytes(sampleSheet(std::string("\x05\x00\xFF", 3)));
    ASSERT_TRUE(bytes);
    constexpr char expected[] = "MARTIN \xC9lodie\r\nG\xC9O.QCM\r\n05/01/2027 09:00:07\r\n"
                                "05/01/2027 09:31:59\r\n2\r\n\x05\x00\xFF\r\n";
    // sizeof counts the whole array, inner zero included; the minus one drops the terminator the
    // compiler adds.
    EXPECT_EQ(*bytes, std::string(expected, sizeof expected - 1));
}

TEST(AnswerFileWriter, EveryTickPatternComesBackExceptTheTwoThatEndTheLine) {
    TempFolder folder;
    for (int b = 0; b < 256; ++b) {
        // The pattern under test as question 2 of three.
        const std::string answers{'\x01', static_cast<char>(b), '\x02'};
        const auto read = readBack(folder, *answerFileBytes(sampleSheet(answers)));
        EXPECT_EQ(read.pupilName, "MARTIN \xC9lodie");
        EXPECT_EQ(read.helpCallsText, "2");
        if (b == 13 || b == 26) {
            // The line ends at the byte: question 1 alone is readable.
            EXPECT_EQ(read.answers, std::string("\x01")) << b;
        } else {
            EXPECT_EQ(read.answers, answers) << b;
        }
    }
}

TEST(AnswerFileWriter, AWrittenSheetReadsBackWhole) {
    TempFolder folder;
    std::string twenty;
    for (int q = 0; q < 20; ++q) {
        // Values run 1, 11, 21 up to 191, so each one fits a byte and ends in the digit 1.
        twenty += static_cast<char>(q * 10 + 1); // never 13 or 26
    }
    const AnswerSheet sheet = sampleSheet(twenty);
    EXPECT_EQ(readBack(folder, *answerFileBytes(sheet)), sheet);
    // Names of 255 bytes, blanks at both ends, an empty line 5.
    AnswerSheet edges = sheet;
    edges.pupilName = std::string(255, '\xE9');
    edges.startText = "  x  ";
    edges.helpCallsText = "";
    EXPECT_EQ(readBack(folder, *answerFileBytes(edges)), edges);
}

TEST(AnswerFileWriter, RefusesLineBreaksInTheFirstFiveLines) {
    for (const char bad : {'\r', '\n', '\x1a'}) {
        for (int line = 1; line <= 5; ++line) {
            AnswerSheet sheet = sampleSheet("\x01");
            ShortString* fields[] = {&sheet.pupilName, &sheet.questionnaireName, &sheet.startText,
                                     &sheet.endText, &sheet.helpCallsText};
            *fields[line - 1] += bad;
            EXPECT_EQ(unwritableLine(sheet), line) << int(bad);
            EXPECT_FALSE(answerFileBytes(sheet));
        }
    }
    // The answers line takes every byte.
    EXPECT_FALSE(unwritableLine(sampleSheet("\r\n\x1a")));
}

TEST(AnswerFileWriter, AnswersByteSetsBitKMinusOneForProposalK) {
    EXPECT_EQ(answersByte({}), 0);
    EXPECT_EQ(answersByte({true, false, true}), 5);
    EXPECT_EQ(answersByte({true, false, true, true}), 13);
    // Proposals 2, 4 and 5 give 2 + 8 + 16 = 26, and 1, 3 and 4 above give 1 + 4 + 8 = 13:
    // ordinary ticks can produce the two bytes that cut the answers line on reading.
    EXPECT_EQ(answersByte({false, true, false, true, true}), 26);
    EXPECT_EQ(answersByte({true, true, true, true, true, true, true, true}), 255);
    EXPECT_EQ(answersByte({false, false, false, false, false, false, false, true}), 128);
}

TEST(SheetTime, WrittenWithLeadingZerosAndReadBack) {
    // The fields go from year down to second, while the text puts the day first.
    const SheetTime t{2027, 1, 5, 9, 0, 7};
    EXPECT_EQ(sheetTimeText(t), "05/01/2027 09:00:07");
    EXPECT_EQ(parseSheetTime("05/01/2027 09:00:07"), t);
    EXPECT_EQ(sheetTimeText({2026, 12, 31, 23, 59, 59}), "31/12/2026 23:59:59");
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"29/02/2024 12:00:00", true},  {"29/02/2023 12:00:00", false},
        {"31/04/2027 12:00:00", false}, {"00/01/2027 12:00:00", false},
        {"01/13/2027 12:00:00", false}, {"01/01/2027 24:00:00", false},
        {"01/01/2027 12:60:00", false}, {"1/01/2027 12:00:00", false},
        {"01-01-2027 12:00:00", false}, {"01/01/2027 12:00:00 ", false},
        {"01/01/2027 +2:00:00", false}, {"", false},
    };
    // Refusals cover dates missing from the calendar, such as 29 February in a year that is not a
    // leap year, and also shape: one-digit days, other separators, a trailing blank or a sign in
    // place of a digit.
    for (const auto& c : cases) {
        EXPECT_EQ(parseSheetTime(c.text).has_value(), c.valid) << c.text;
    }
}
