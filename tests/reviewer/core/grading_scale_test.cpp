/*
 * Follows a grading scale from the questionnaire's path to its four coefficients: the file name is
 * built, the first line is cut into fields, and each field is parsed or left at its default with a
 * message. The last tests look names up on disk without regard to case, both for the scale beside
 * a questionnaire and for the questionnaire that an answer file names.
 */
#include "marking/grading_scale_file.h"
#include "review_fixture.h"
#include "start_file.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace talora;
using namespace talora::testing;

namespace {
using Fields = std::array<std::string, 4>;
// The expected coefficients are exact in binary (0.5, 0.125, 2.5), so the tests can compare with
// EXPECT_EQ and need no tolerance.
long double value(Real48 r) {
    return r.toExtended();
}
} // namespace

// The last three characters are replaced by BAR, whatever they are: "/c/X.Q" loses "X.Q" and
// becomes "/c/BAR".
TEST(GradingScale, FileNameByPositionAlone) {
    EXPECT_EQ(gradingScalePath("A:\\GEO1.QCM"), "A:\\GEO1.BAR");
    EXPECT_EQ(gradingScalePath("/c/TALORA/geo.qcm"), "/c/TALORA/geo.BAR");
    EXPECT_EQ(gradingScalePath("/c/X.Q"), "/c/BAR");
}

// The fields are cut at the first &, ~ and #, found independently, with position 0 for one that is
// absent; a cut of negative length is empty. In "1~2&3#4" they stand at 4, 2 and 6: field 1 is the
// three characters before &, field 2 would end before it starts, field 3 is "2&3" between ~ and #,
// and field 4 is "4".
TEST(GradingScale, FieldExtraction) {
    struct Case {
        const char* line;
        Fields fields;
    } cases[] = {
        {"1&0~-1#-0.5", {"1", "0", "-1", "-0.5"}},
        {"3", {"", "", "", "3"}},
        {"", {"", "", "", ""}},
        {"1&2", {"1", "", "", "1&2"}}, // t = h = 0: field 4 is the whole line
        {"1&2~3", {"1", "2", "", "1&2~3"}},
        {"1~2&3#4", {"1~2", "", "2&3", "4"}}, // separators out of order
        {"#1&2~3", {"#1", "2", "", "1&2~3"}},
        {"1&0~-1#", {"1", "0", "-1", ""}},
        {"&&~~##", {"", "&", "~", "#"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scaleFields(c.line), c.fields) << c.line;
    }
}

// Blanks may come before the number but not after it, and a tab is refused even in front. The
// digits before the point may be missing, those after a point or an exponent letter may not.
TEST(GradingScale, NumberSyntax) {
    struct Case {
        const char* field;
        bool good;
        long double value;
    } cases[] = {
        {"1", true, 1},         {"  2", true, 2},   {"-0.5", true, -0.5}, {"+.5", true, 0.5},
        {".25", true, 0.25},    {"1e1", true, 10},  {"1E+1", true, 10},   {"25e-1", true, 2.5},
        {"0.125", true, 0.125}, {"1 ", false, 0},   {"-0,5", false, 0},   {"\t1", false, 0},
        {"", false, 0},         {"  ", false, 0},   {"-", false, 0},      {".", false, 0},
        {"5.", false, 0},       {"1e", false, 0},   {"1e+", false, 0},    {"--1", false, 0},
        {"1x", false, 0},       {"0x10", false, 0}, {"inf", false, 0},    {"nan", false, 0},
        {"1e39", false, 0}, // beyond the Real48 range
    };
    for (const auto& c : cases) {
        const auto r = parseCoefficient(c.field);
        EXPECT_EQ(r.has_value(), c.good) << '"' << c.field << '"';
        // Skips the value when the field was refused, as reading an empty optional would be
        // undefined; the line above has already recorded the failure.
        if (r && c.good) {
            EXPECT_EQ(value(*r), c.value) << c.field;
        }
    }
}

// A bad field costs one message and keeps its own default, out of 1, 0, -1 and -0.5, while the
// good ones still count. "3" has no separator, so fields 1 to 3 are empty and give three messages,
// and field 4 sets the help coefficient to 3.
TEST(ReadGradingScale, MessagesAndDefaults) {
    struct Case {
        const char* what;
        std::optional<std::string> file; // nullopt: no file
        int notices;
        long double good, forgotten, bad, help;
    } cases[] = {
        {"the default written out", "1&0~-1#-0.5\r\n", 0, 1, 0, -1, -0.5},
        {"blanks in front", "   2&0~-1#-0.5\r\n", 0, 2, 0, -1, -0.5},
        {"a blank after the first number", "1 &0~-1#-0.5\r\n", 1, 1, 0, -1, -0.5},
        {"decimal comma", "1&0~-1#-0,5\r\n", 1, 1, 0, -1, -0.5},
        {"a single number", "3\r\n", 3, 1, 0, -1, 3},
        {"empty file", "", 4, 1, 0, -1, -0.5},
        {"only the first line counts", "2&-0.5~-1#0\r\nxx\r\n", 0, 2, -0.5, -1, 0},
        {"no line end", "2&1~-2#-1", 0, 2, 1, -2, -1},
        {"Ctrl-Z ends it",
         "2&1~-2#-1\x1A"
         "5",
         0, 2, 1, -2, -1},
    };
    // The Ctrl-Z row writes its text as two literals because \x takes every hex digit that
    // follows, and the 5 would become part of the character. The 5 must not be read: the last
    // field stays "-1".
    for (const auto& c : cases) {
        ReviewFixture f;
        if (c.file) {
            f.put("T.BAR", *c.file);
        }
        const GradingScale s = ReadGradingScale(f.folder.prefix() + "T.BAR", f.context);
        EXPECT_EQ(f.boxes.boxes.size(), static_cast<std::size_t>(c.notices)) << c.what;
        for (const auto& box : f.boxes.boxes) {
            EXPECT_EQ(box, (MessageBoxRequest{BoxIcon::None, "talovue",
                                              "Erreur dans le fichier barème..."}));
        }
        EXPECT_EQ(value(s.coefGood), c.good) << c.what;
        EXPECT_EQ(value(s.coefForgotten), c.forgotten) << c.what;
        EXPECT_EQ(value(s.coefBad), c.bad) << c.what;
        EXPECT_EQ(value(s.coefHelp), c.help) << c.what;
        EXPECT_EQ(f.files.opened, f.files.closed) << c.what;
    }
}

TEST(ReadGradingScale, MissingFileIsTheApplicationsInputOutputError) {
    ReviewFixture f;
    const GradingScale s = ReadGradingScale(f.folder.prefix() + "NONE.BAR", f.context);
    // ASSERT rather than EXPECT, so that an empty list ends the test before boxes[0] is read.
    ASSERT_EQ(f.boxes.boxes.size(), 1u);
    EXPECT_EQ(f.boxes.boxes[0], (MessageBoxRequest{BoxIcon::Stop, "TALOVUE pour Windows",
                                                   "Erreur en lecture du fichier barème...\r"
                                                   "Application du bareme par défaut."}));
    // With no file the whole scale is the default one, after a single message instead of one for
    // each field.
    EXPECT_EQ(s, GradingScale{});
}

TEST(ReadGradingScale, AReadFailureKeepsTheTextReadSoFar) {
    ReviewFixture f;
    f.put("T.BAR", "2&1~-2#-1\r\n");
    // The text "2&1~" still gives fields 1 and 2. Without a # field 3 is empty and field 4 is the
    // whole text, which is no number; the two messages are theirs, so the read failure itself adds
    // none.
    f.files.failReadAfter = 4; // "2&1~" then a failure
    const GradingScale s = ReadGradingScale(f.folder.prefix() + "T.BAR", f.context);
    EXPECT_EQ(value(s.coefGood), 2);
    EXPECT_EQ(value(s.coefForgotten), 1);
    EXPECT_EQ(f.boxes.boxes.size(), 2u); // fields 3 and 4 are bad
    EXPECT_EQ(f.files.closed, 1);
}

// Names built from other names are found as the old file system found them:
// the exact spelling first, then, among names that differ only in case, the
// first in byte order (whatever order the folder lists them in).
TEST(NameLookup, ExactSpellingFirstThenFirstInByteOrder) {
    const TempFolder folder;
    const std::string at = folder.prefix();
    // Needs a file system that tells case apart; elsewhere the three names would be one file.
    for (const char* name : {"geo.qcm", "Geo.Qcm", "GEO.qcm"}) {
        folder.write(name, "x");
    }
    EXPECT_EQ(findStartFile(at + "geo.qcm"), at + "geo.qcm");
    // Capitals come before small letters in byte order, so GEO.qcm precedes Geo.Qcm and geo.qcm.
    EXPECT_EQ(findStartFile(at + "GEO.QCM"), at + "GEO.qcm");
    EXPECT_EQ(findStartFile(at + "gEO.QCM"), at + "GEO.qcm");
    EXPECT_EQ(findStartFile(at + "AUTRE.QCM"), std::nullopt);

    HostFileSystem files;
    const std::string sheet = samples::answerFile({.pupil = "Jo", .questionnaire = "GEO.QCM"});
    const std::string answer = folder.write("JO.REP", sheet);
    // The sheet holds a bare name, which is looked up in the answer file's own folder.
    EXPECT_EQ(questionnaireOfAnswerFile(files, answer).path, at + "GEO.qcm");
    folder.write("GEO.QCM", "x");
    EXPECT_EQ(questionnaireOfAnswerFile(files, answer).path, at + "GEO.QCM");

    // Unlike findStartFile, which returns nullopt, this gives a path even when no file matches.
    EXPECT_EQ(gradingScaleFileOf(at + "Geo.Qcm"), at + "Geo.BAR"); // none: the built name
    folder.write("geo.bar", "1&0~-1#0\r\n");
    folder.write("GEO.Bar", "1&0~-1#0\r\n");
    EXPECT_EQ(gradingScaleFileOf(at + "Geo.Qcm"), at + "GEO.Bar");
    // The exact spelling now exists and wins, although GEO.Bar still comes first in byte order.
    folder.write("Geo.BAR", "1&0~-1#0\r\n");
    EXPECT_EQ(gradingScaleFileOf(at + "Geo.Qcm"), at + "Geo.BAR");
}

// An answer file opened with TALOVUE that is far larger than any answer file
// is not read through, and said so.
TEST(NameLookup, AnAnswerFileTooLargeNamesNoQuestionnaire) {
    const TempFolder folder;
    folder.write("GEO.QCM", "x");
    const std::string answer = folder.write("HUGE.REP", "Jo");
    // Stretches the two-byte file to 2 GiB without writing that much text; the shift is done in 64
    // bits because an int cannot hold 2 to the power 31.
    std::filesystem::resize_file(answer, std::uint64_t{1} << 31);
    HostFileSystem files;
    const auto lookup = questionnaireOfAnswerFile(files, answer);
    EXPECT_EQ(lookup.path, std::nullopt);
    EXPECT_EQ(lookup.message,
              "Ce fichier est trop grand pour être un fichier de réponses : il n'a pas été lu.");
}
