/*
 * Runs the class commands (summary, stats, answers and export) on questionnaires and answer sheets
 * written into a temporary folder, and compares the figures, tables and messages they give. Some
 * tests call CollectClassResults and analyse its result directly; others run a whole command and
 * read its output back as rows. ClassFixture and ItemClass supply small classes whose marks can be
 * worked out by hand from a scale file beside the questionnaire. Rows and cells are mostly
 * addressed by position, so a change to a table's layout has to be followed here.
 */
#include "class_commands.h"
#include "class_results.h"
#include "review_commands.h"
#include "review_fixture.h"
#include "stream_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

using namespace talora;
using namespace talora::testing;
using samples::ticks;

namespace {

struct Output {
    int status;
    std::string out, err;
};

// Runs the summary on the host's files. The boxes write to the same stream as the command's own
// errors, so err holds both, in the order they came.
Output summary(const std::string& qcm, TableFormat format) {
    std::ostringstream out, err;
    StreamBoxes boxes(err);
    HostFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    const int status = runSummary(qcm, format, context, out, err);
    return {status, out.str(), err.str()};
}

// Splits output into rows and drops the CR that CSV has before its line feed, so the same checks
// suit both formats. Blank rows between two tables stay in the list and count in the row numbers
// the tests use.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') {
            l.pop_back();
        }
        out.push_back(l);
    }
    return out;
}

// Two questions: 1 (proposal 1 right, 2 wrong), 2 (proposals 1 and 2 right, 3 wrong).
struct ClassFixture : ReviewFixture {
    ClassFixture() {
        putQuestionnaire(
            "T.QCM", {{"Un", {{"a", true}, {"b"}}}, {"Deux", {{"a", true}, {"b", true}, {"c"}}}});
        // By this scale a right tick counts 1, a forgotten one 0, a wrong one -1 and a call for
        // help -0.5, as the marks expected below bear out.
        put("T.BAR", "1&0~-1#-0.5\r\n");
    }
    std::string qcm() { return folder.prefix() + "T.QCM"; }
};

} // namespace

TEST(ClassResults, CountsMarksAndLeftOutFilesInTheChoosersOrder) {
    ClassFixture f;
    f.putSheet("b.rep", {.pupil = "Bob",
                         .questionnaire = "T.QCM",
                         .answers = {ticks({1}), ticks({1, 2})}}); // all right
    f.putSheet("A.REP", {.pupil = "Ana",
                         .questionnaire = "t.qcm",
                         .helpCalls = "2",
                         .answers = {ticks({2}), ticks({1, 3})}}); // 1 good, 2 bad, 2 forgotten
    f.putSheet("C.REP", {.pupil = "Cyd", .questionnaire = "AUTRE.QCM"});
    // A folder with the name of an answer file is listed like the files and then fails to open,
    // which must cost one line among the sheets left out and not the whole class.
    std::filesystem::create_directory(f.folder.path() / "D.REP");
    f.putSheet("E.REP", {.pupil = "Eve", .questionnaire = "T.QCM "}); // a blank is another name
    const auto results = CollectClassResults(*f.state, f.context, f.qcm());
    ASSERT_TRUE(results);
    ASSERT_EQ(results->pupils.size(), 2u);
    EXPECT_EQ(results->pupils[0].answerFile(), "A.REP");
    EXPECT_EQ(results->pupils[0].tally,
              (Tally{.good = 1, .forgotten = 2, .bad = 2, .helpCalls = 2}));
    // One right tick, two wrong ones at -1 and two calls for help at -0.5 make -2, and a mark does
    // not go below 0.
    EXPECT_EQ(results->pupils[0].proposedMark.toExtended(), 0.0L); // 1 - 2 - 1 < 0
    EXPECT_EQ(results->pupils[1].answerFile(), "b.rep");
    // Three right proposals at 1 point each. The report's mark is out of 20, whatever the scale
    // gives.
    EXPECT_EQ(results->pupils[1].proposedMark.toExtended(), 3.0L);
    EXPECT_EQ(results->pupils[1].reportMark.toExtended(), 20.0L);
    ASSERT_EQ(results->leftOut.size(), 3u);
    EXPECT_EQ(results->leftOut[0].answerFile, "C.REP");
    EXPECT_EQ(results->leftOut[0].reason, "appartient à « AUTRE.QCM »");
    EXPECT_EQ(results->leftOut[1].reason, "ne peut pas être ouvert");
    // One of the two blanks before the closing quotation mark belongs to the name in the sheet,
    // the other to the French punctuation.
    EXPECT_EQ(results->leftOut[2].reason, "appartient à « T.QCM  »");
    EXPECT_TRUE(f.boxes.boxes.empty()); // no box per pupil
}

TEST(ClassResults, MedianOfAnEvenCountIsTheMeanOfTheTwoMiddleMarks) {
    // The marks come unsorted: 4, 1, 3, 2 has 2 and 3 in the middle, hence 2.5.
    EXPECT_EQ(markFigures({4, 1, 3, 2}).median, 2.5L);
    EXPECT_EQ(markFigures({5, 5, 1, 9}).median, 5.0L); // a tie in the middle
    EXPECT_EQ(markFigures({7, 1, 3}).median, 3.0L);
    const MarkFigures f = markFigures({2, 4, 9});
    EXPECT_EQ(f.mean, 5.0L);
    EXPECT_EQ(f.lowest, 2.0L);
    EXPECT_EQ(f.highest, 9.0L);
    EXPECT_EQ(markFigures({}).count, 0);
}

TEST(Summary, EveryFigureAgreesWithTheResultsOfEachPupil) {
    const TempFolder folder;
    samples::writeSampleClass(folder.path());
    const auto out = summary(folder.prefix() + "GEO.QCM", TableFormat::Csv);
    ASSERT_EQ(out.status, 0);
    const auto rows = lines(out.out);
    ASSERT_GE(rows.size(), 9u);
    // Row 0 is the header and rows 1 to 8 are the pupils. The split at commas knows nothing of
    // quotes, so it holds as long as no cell of the sample class has a comma in it.
    for (std::size_t i = 1; i <= 8; ++i) {
        std::vector<std::string> cells;
        std::istringstream row(rows[i]);
        for (std::string cell; std::getline(row, cell, ',');) {
            cells.push_back(cell);
        }
        // The remark closes the row; getline drops it when it is empty.
        ASSERT_TRUE(cells.size() == 10u || cells.size() == 11u) << rows[i];
        std::ostringstream resultOut, err;
        StreamBoxes boxes(err);
        HostFileSystem files;
        ReviewContext context{boxes, files, "talovue"};
        // The same sheet goes through the results command, so the two ways of counting have to
        // agree. That command prints the good, bad and forgotten ticks and then the calls for
        // help, whereas the CSV has the calls for help first.
        ASSERT_EQ(runResults({folder.prefix() + "GEO.QCM", cells[0]}, context, resultOut, err), 0);
        const auto r = lines(resultOut.str());
        EXPECT_EQ("B\t" + cells[5], r[0]) << cells[0];
        EXPECT_EQ("M\t" + cells[6], r[1]) << cells[0];
        EXPECT_EQ("O\t" + cells[7], r[2]) << cells[0];
        EXPECT_EQ("A\t" + cells[4], r[3]) << cells[0];
        // The mark comes after seven bytes of label and perhaps some blanks of padding, neither of
        // which the CSV cell has.
        std::string note = r[4].substr(7);
        note.erase(0, note.find_first_not_of(' '));
        EXPECT_EQ(note, cells[8]) << cells[0];
    }
    // After the pupils come a blank row, the table of the sheets left out, and then the figures of
    // the class, with one column for each of the two marks.
    EXPECT_EQ(rows[9], "");
    EXPECT_EQ(rows[10], "fichier écarté,raison");
    EXPECT_EQ(rows[11], "EMMA.REP,appartient à « HIST.QCM »");
    EXPECT_EQ(rows[14], "feuilles,8,8");
    EXPECT_EQ(rows[16], "médiane,13.25,14.25");
}

TEST(Summary, HostileNamesStayInsideTheirCsvCell) {
    ClassFixture f;
    // A 0 among the answers is a question with nothing ticked; the sheet is still complete, unlike
    // one whose list stops early.
    f.putSheet("A.REP",
               {.pupil = "Dupont, \"Jo\"", .questionnaire = "T.QCM", .answers = {ticks({1}), 0}});
    f.putSheet("B.REP", {.pupil = "=HYPERLINK(\"http://x\")",
                         .questionnaire = "T.QCM",
                         .answers = {ticks({1}), 0}});
    const auto out = summary(f.qcm(), TableFormat::Csv);
    const auto rows = lines(out.out);
    EXPECT_EQ(rows[1].substr(0, 23), "A.REP,\"Dupont, \"\"Jo\"\"\",");
    // The apostrophe before a leading equals sign makes a spreadsheet show the text instead of
    // working it out as a formula.
    EXPECT_EQ(rows[2].substr(0, 34), "B.REP,\"'=HYPERLINK(\"\"http://x\"\")\",");
    // With false as second argument a negative number stays as it is, since an apostrophe would
    // turn it into text.
    EXPECT_EQ(csvField("-1", false), "-1");
    EXPECT_EQ(csvField("a\nb"), "\"a\nb\"");
}

TEST(Summary, WithoutAScaleOneWarningForTheWholeClass) {
    ClassFixture f;
    std::filesystem::remove(f.folder.path() / "T.BAR");
    for (const char* name : {"A.REP", "B.REP", "C.REP"}) {
        f.putSheet(name, {.pupil = name, .questionnaire = "T.QCM", .answers = {ticks({1}), 0}});
    }
    const auto out = summary(f.qcm(), TableFormat::Text);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(lines(out.err).size(), 1u);
    EXPECT_NE(out.err.find("Application du bareme par défaut."), std::string::npos);
}

TEST(Stats, SharesDiscriminationAndMisleadingProposals) {
    ClassFixture f;
    // Ten pupils; question 1: the wrong proposal 2 attracts 6 of them.
    for (int i = 0; i < 10; ++i) {
        // P0 to P3 answer everything right; P4 to P9 tick the wrong proposal of question 1 and
        // just one of the two right ones of question 2. They share the name P and still count as
        // ten pupils.
        const bool strong = i < 4;
        f.putSheet(
            "P" + std::to_string(i) + ".REP",
            {.pupil = "P",
             .questionnaire = "T.QCM",
             .answers = {strong ? ticks({1}) : ticks({2}), strong ? ticks({1, 2}) : ticks({1})}});
    }
    const auto results = CollectClassResults(*f.state, f.context, f.qcm());
    ASSERT_TRUE(results);
    const ItemAnalysis a = AnalyseItems(f.state->questionnaire, *results);
    EXPECT_FALSE(a.indicative);
    ASSERT_EQ(a.questions.size(), 2u);
    const auto& q1 = a.questions[0];
    EXPECT_DOUBLE_EQ(q1.fullyRightShare, 0.4);
    EXPECT_TRUE(q1.proposals[0].correct);
    EXPECT_DOUBLE_EQ(q1.proposals[0].tickedShare, 0.4);
    EXPECT_DOUBLE_EQ(q1.proposals[1].tickedShare, 0.6);
    // The wrong proposal is ticked by 6 of 10, against 4 for the right one. In question 2 no one
    // ticks the wrong proposal, so that question does not mislead.
    EXPECT_TRUE(q1.misleading);
    // Groups of 3 (27 % of 10): the strong pupils are on top, all right there.
    EXPECT_DOUBLE_EQ(q1.upperLowerGap, 1.0);
    EXPECT_FALSE(a.questions[1].misleading);
}

// A pupil's name and a file name are data: on the terminal their control
// bytes are shown escaped, so nothing clears or retitles it and no line feed
// breaks the table; CSV keeps them, inside quotes, all but NUL.
TEST(Summary, ControlBytesEscapedOnTheTerminalQuotedInCsv) {
    ClassFixture f;
    const std::string hostile = "\x1b]0;titre\x07\x1b[2J\xc2\x81Jo"; // U+0081 is ANSI 0x81
    f.putSheet("A\nB.REP",
               {.pupil = hostile, .questionnaire = "T.QCM", .answers = {ticks({1}), 0}});
    // The length 6 is given because the text would otherwise end at its zero byte.
    f.putSheet("C.REP", {.pupil = std::string("Nul\0le", 6) + "\tx",
                         .questionnaire = "T.QCM",
                         .answers = {ticks({1}), 0}});
    const auto text = summary(f.qcm(), TableFormat::Text);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.out.find('\x07'), std::string::npos);
    EXPECT_EQ(text.out.find('\0'), std::string::npos);
    const auto rows = lines(text.out);
    ASSERT_GE(rows.size(), 3u);
    // The escaped file name is 10 characters wide and sets the width of the column; with a gap of
    // two, C.REP is followed by seven blanks. U+0081 is shown as one character, not as its two
    // UTF-8 bytes.
    EXPECT_EQ(rows[1].substr(0, 47), "A\\x0AB.REP  \\x1B]0;titre\\x07\\x1B[2J\\u0081Jo  22");
    EXPECT_EQ(rows[2].substr(0, 31), "C.REP       Nul\\x00le\\x09x     ");
    EXPECT_EQ(rows[3], ""); // the table still has its two rows

    const auto csv = summary(f.qcm(), TableFormat::Csv);
    // The escape bytes and the line feed stay in the cells here; the quotes keep the line feed
    // from ending the row.
    EXPECT_NE(
        csv.out.find("\"A\nB.REP\",\"" + std::string("\x1b]0;titre\x07\x1b[2J\xc2\x81Jo") + "\","),
        std::string::npos);
    EXPECT_NE(csv.out.find("C.REP,\"Nul\\x00le\tx\","), std::string::npos);
    // The literal is cut in two because a hexadecimal escape takes in every hex digit that
    // follows, and b is one.
    EXPECT_EQ(csvField(std::string("a\x1b"
                                   "b")),
              "\"a\x1b"
              "b\"");
}

// The text table pads by columns on the terminal, not by bytes: an accented
// name (two bytes a letter in UTF-8) and an escaped one line up with a plain
// one.
TEST(Summary, TextColumnsLineUpWhateverTheBytesOfTheirCells) {
    ClassFixture f;
    f.putSheet("A.REP", {.pupil = "Éloïse", .questionnaire = "T.QCM", .answers = {ticks({1}), 0}});
    f.putSheet("B.REP", {.pupil = "Bob", .questionnaire = "T.QCM", .answers = {ticks({1}), 0}});
    f.putSheet("C.REP", {.pupil = "L\x1bo", .questionnaire = "T.QCM", .answers = {ticks({1}), 0}});
    const auto text = summary(f.qcm(), TableFormat::Text);
    EXPECT_EQ(text.status, 0);
    const auto rows = lines(text.out);
    ASSERT_GE(rows.size(), 4u);
    // Éloïse takes 8 bytes but 6 columns, and the third name is counted with its escape written
    // out, also 6. Both are therefore followed by two blanks, and Bob by five.
    const std::vector<std::string> starts = {"Fichier  Élève   Début", "A.REP    Éloïse  22/",
                                             "B.REP    Bob     22/", "C.REP    L\\x1Bo  22/"};
    for (std::size_t r = 0; r < starts.size(); ++r) {
        EXPECT_EQ(rows[r].substr(0, starts[r].size()), starts[r]);
    }
}

TEST(HeadlessBoxes, OneLineEachWithControlsEscaped) {
    std::ostringstream err;
    StreamBoxes boxes(err);
    // The title becomes a prefix. The escape byte and the line feed are written out as text, while
    // the carriage return turns into a blank.
    boxes.show({BoxIcon::Error, "TALOVUE", "Fichier \x1b[2JA\nB.REP\rillisible"});
    EXPECT_EQ(err.str(), "TALOVUE: Fichier \\x1B[2JA\\x0AB.REP illisible\n");
}

TEST(Answers, OneRowPerSheetOneColumnPerQuestionInCsvAndText) {
    ClassFixture f;
    f.putSheet("A.REP", {.pupil = "=1+1", .questionnaire = "T.QCM", .answers = {ticks({1}), 0}});
    f.putSheet("B.REP",
               {.pupil = "Bob", .questionnaire = "T.QCM", .answers = {ticks({2}), ticks({1, 2})}});
    std::ostringstream out, err;
    StreamBoxes boxes(err);
    HostFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    ASSERT_EQ(runAnswers(f.qcm(), TableFormat::Csv, context, out, err), 0);
    // A question with nothing ticked gives an empty cell, and several ticks are parted by blanks.
    // The last row is the share of sheets fully right: one of two for each question, A.REP on the
    // first and B.REP on the second.
    EXPECT_EQ(out.str(), "fichier,élève,q1,q2\r\n"
                         "A.REP,'=1+1,1,\r\n"
                         "B.REP,Bob,2,1 2\r\n"
                         "entièrement juste,,0.500,0.500\r\n");
    std::ostringstream text;
    ASSERT_EQ(runAnswers(f.qcm(), TableFormat::Text, context, text, err), 0);
    const auto rows = lines(text.str());
    ASSERT_EQ(rows.size(), 4u);
    // The text table puts no apostrophe before the equals sign. It marks each answer as right or
    // wrong and shows a dot where nothing is ticked.
    EXPECT_EQ(rows[1], "A.REP              =1+1    1 ✓      ·");
    EXPECT_EQ(rows[2], "B.REP              Bob     2 ✗  1 2 ✓");
    EXPECT_EQ(rows[3], "Entièrement juste         50 %   50 %");
}

// A sheet cut before its line 2, or with that line empty, is left out with a
// reason that reads well.
TEST(Summary, ASheetWithoutLineTwoIsLeftOutWithAReadableReason) {
    ClassFixture f;
    f.put("A.REP", "Alice\r\n");
    f.put("B.REP", "Bruno\r\n\r\n22/12/2026\r\n");
    f.put("C.REP", "Chlo\xE9");
    const auto out = summary(f.qcm(), TableFormat::Text);
    EXPECT_EQ(out.status, 0);
    const std::string reason = "ne nomme aucun questionnaire (ligne 2 vide ou absente)";
    for (const char* name : {"A.REP", "B.REP", "C.REP"}) {
        // The eleven blanks are part of the check: they bring the reason to its column after a
        // name of five characters.
        EXPECT_NE(out.out.find(std::string(name) + "           " + reason), std::string::npos)
            << name << "\n"
            << out.out;
    }
    EXPECT_EQ(out.out.find("appartient à \n"), std::string::npos);
}

namespace {

// Splits a CSV row at its commas. getline gives no last cell after a closing comma, so an empty
// one is added: the row "a,b," has three cells, not two. Quotes are not understood, so this suits
// rows without a quoted comma.
std::vector<std::string> fields(const std::string& row) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(row);
    while (std::getline(in, cell, ',')) {
        out.push_back(cell);
    }
    if (!row.empty() && row.back() == ',') {
        out.emplace_back();
    }
    return out;
}

// Three sheets on the two questions of ClassFixture: A ticks 1 / 1 3 (and
// calls for help, which no question mark counts), B 2 / 1 2, C nothing (its
// answers line stops after question 1).
struct ItemClass : ClassFixture {
    // The base class has already written T.BAR, so a null scale has to remove that file and any
    // other scale replaces it.
    explicit ItemClass(const char* scale) {
        if (scale == nullptr) {
            std::filesystem::remove(folder.path() / "T.BAR");
        } else {
            put("T.BAR", std::string(scale) + "\r\n");
        }
        putSheet("A.REP", {.pupil = "Ana",
                           .questionnaire = "T.QCM",
                           .helpCalls = "3",
                           .answers = {ticks({1}), ticks({1, 3})}});
        putSheet(
            "B.REP",
            {.pupil = "Bob", .questionnaire = "T.QCM", .answers = {ticks({2}), ticks({1, 2})}});
        // One answer for two questions: the second is missing from the line and is marked as if
        // nothing were ticked.
        putSheet("C.REP", {.pupil = "Cyd", .questionnaire = "T.QCM", .answers = {0}});
    }
};

// The host's files, until the n-th file opened: there memory runs out.
class MemoryRunsOut final : public FileSystem {
public:
    explicit MemoryRunsOut(int atOpening) : atOpening_(atOpening) {}
    std::unique_ptr<ReadableFile> openForReading(const std::string& path) override {
        // Just the opening with this number fails and later ones work again. A command that
        // carried on after the failure could therefore still write something, which the test would
        // see.
        if (++opened_ == atOpening_) {
            throw std::bad_alloc();
        }
        return host_.openForReading(path);
    }

private:
    HostFileSystem host_;
    int atOpening_;
    int opened_ = 0;
};

} // namespace

// The question marks, by hand. Scale 2&-0.5~-1: A 2 and 0.5, B -1.5 and 4,
// C -0.5 and -1, out of 2 and 4. Without a scale, the report's rule with
// w = 10: A 10 and -5, B -5 and 10, C 5 and 0, out of 10 each: every total
// is 5, so the test has no spread and the weights nothing to share.
TEST(Stats, ItemFiguresFromTheQuestionMarksInCsv) {
    // With the scale, question 1 has the marks 2, -1.5 and -0.5. Their mean 0 gives a facility of
    // 0 %, and their deviation 1.80, taken with n - 1, is 90.14 % of the maximum 2. The wanted
    // weight is 2 of 6, or 33.33 %. As there are two questions, the rest of the test is simply the
    // other one, so both have the same discrimination index.
    struct Case {
        const char* scale;
        std::vector<double> marks, maxima;
        std::vector<std::vector<std::string>> figures; // per question, from "facilite"
        // With the scale, the totals are 2.5, 2.5 and -1.5: mean 1.17, deviation 2.31. The
        // kurtosis stays empty because it needs at least four sheets. The consistency is 2 x (1 -
        // 9.83 / 5.33) = -168.75 %, from the variances of the questions and of the total. The
        // error ratio is the root of 1 + 1.6875, or 163.94 %, and multiplied by the deviation it
        // gives the standard error 3.79.
        std::vector<std::string> test;                 // the "valeur" column
    } cases[] = {
        {"2&-0.5~-1#-0.5",
         {2, 0.5, -1.5, 4, -0.5, -1},
         {2, 4},
         {{"0.00", "90.14", "33.33", "32.45", "-48.64", "-48.65"},
          {"29.17", "64.15", "66.67", "67.55", "-48.64", "-48.65"}},
         {"1.17", "2.50", "2.31", "-1.73", "", "-168.75", "163.94", "3.79"}},
        {nullptr,
         {10, -5, -5, 10, 5, 0},
         {10, 10},
         {{"33.33", "76.38", "50.00", "", "-100.00", "-107.69"},
          {"16.67", "76.38", "50.00", "", "-100.00", "-107.69"}},
         {"5.00", "5.00", "0.00", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale ? c.scale : "no scale");
        ItemClass f(c.scale);
        const auto results = CollectClassResults(*f.state, f.context, f.qcm());
        ASSERT_TRUE(results);
        EXPECT_EQ(results->scale.has_value(), c.scale != nullptr);
        const QuestionMarks marks = questionMarks(f.state->questionnaire, *results);
        EXPECT_EQ(marks.sheets, 3);
        // The marks go sheet by sheet, each with its questions in order, so the two marks of A
        // come first.
        EXPECT_EQ(marks.marks, c.marks);
        EXPECT_EQ(marks.maxima, c.maxima);

        std::ostringstream out, err;
        ASSERT_EQ(runStats(f.qcm(), TableFormat::Csv, f.context, out, err), 0);
        const auto rows = lines(out.str());
        ASSERT_GE(rows.size(), 14u) << out.str();
        const auto header = fields(rows[0]);
        const std::vector<std::string> names{"facilite",
                                             "ecart_type",
                                             "poids_voulu",
                                             "poids_effectif",
                                             "indice_discrimination",
                                             "efficacite_discriminante"};
        ASSERT_EQ(header.size(), 26u);
        EXPECT_EQ(header[2], "écart haut-bas (27 %)");
        EXPECT_EQ(std::vector<std::string>(header.begin() + 20, header.end()), names);
        for (std::size_t q = 0; q < 2; ++q) {
            const auto row = fields(rows[q + 1]);
            ASSERT_EQ(row.size(), 26u) << rows[q + 1];
            EXPECT_EQ(std::vector<std::string>(row.begin() + 20, row.end()), c.figures[q]);
        }
        EXPECT_EQ(rows[3], "");
        EXPECT_EQ(rows[4], "mesure,valeur");
        const char* measures[] = {"moyenne",        "mediane",       "ecart_type",
                                  "asymetrie",      "aplatissement", "coherence_interne",
                                  "rapport_erreur", "erreur_type"};
        // Rows 1 and 2 are the questions, row 3 is blank and row 4 the heading, so the measures
        // fill rows 5 to 12. A figure that cannot be worked out leaves its cell empty and is not
        // given as 0.
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(rows[5 + i], std::string(measures[i]) + "," + c.test[i]);
        }
        // Then the sheet whose answers line stops early.
        EXPECT_EQ(rows[13], "");
        EXPECT_EQ(rows[14], "fichier,remarque");
    }
}

TEST(Stats, TextNamesEveryFigureAndWarnsOnAWrongKey) {
    ItemClass f("2&-0.5~-1#-0.5");
    std::ostringstream out, err;
    ASSERT_EQ(runStats(f.qcm(), TableFormat::Text, f.context, out, err), 0);
    const std::string text = out.str();
    // The total of 6.00 is 2 + 4, the best marks of the two questions. A figure without a value is
    // a dash here, where the CSV has an empty cell.
    for (const char* expected : {
             "Indices des questions et du test : notes des questions selon le barème du "
             "questionnaire, total sur 6.00, sans les appels à l'aide.\n",
             "  facilité : 0.00 %   écart type : 90.14 %   poids voulu : 33.33 %   poids effectif "
             ": 32.45 %\n"
             "  indice de discrimination : -48.64 %   efficacité discriminante : -48.65 %\n"
             "  attention : indice de discrimination négatif : vérifier la clé de la question\n",
             "\nTest\nMesure                Valeur\nMoyenne                 1.17\n",
             "Aplatissement              —\nCohérence interne  -168.75 %\n",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n---\n" << text;
    }
    // The negative index is the one warning: the low efficiency follows from it.
    EXPECT_EQ(text.find("efficacité discriminante sous"), std::string::npos);

    // Without a scale each question counts for 10, hence the total of 20; all three pupils have
    // the same total, so the effective weight has no value.
    ItemClass none(nullptr);
    std::ostringstream plain;
    ASSERT_EQ(runStats(none.qcm(), TableFormat::Text, none.context, plain, err), 0);
    EXPECT_NE(plain.str().find("sans barème, notes des questions selon la règle du rapport "
                               "imprimé, total sur 20.00"),
              std::string::npos);
    EXPECT_NE(plain.str().find("poids effectif : —"), std::string::npos);
}

// The French man page explains every figure in the words of the dialog's
// tool tips: the text of the page, its roff minus signs read as such.
TEST(Stats, TheManPageExplainsEveryFigureAsTheDialogDoes) {
    std::ifstream page(TALOVUE_MAN_FR);
    ASSERT_TRUE(page) << TALOVUE_MAN_FR;
    std::string text;
    for (std::string line; std::getline(page, line);) {
        // The search starts again from the beginning of the line each time, and it ends because
        // each replacement takes one backslash away.
        for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) {
            line.replace(at, 2, "-");
        }
        text += line + "\n";
    }
    // The gap between the upper and lower groups has a text of its own and is put in by hand. The
    // loops run up to the counts, so that a figure added to an enumeration is checked as well.
    std::vector<FigureText> figures{upperLowerGapText()};
    for (int i = 0; i < QuestionFigureCount; ++i) {
        figures.push_back(figureText(static_cast<QuestionFigure>(i)));
    }
    for (int i = 0; i < TestFigureCount; ++i) {
        figures.push_back(figureText(static_cast<TestFigure>(i)));
    }
    for (const FigureText& f : figures) {
        // The name and its explanation must stand on two neighbouring lines, with the explanation
        // unbroken; wrapping it in the page would make this fail.
        const std::string item = ".B " + std::string(f.name) + "\n" + f.explanation + "\n";
        EXPECT_NE(text.find(item), std::string::npos) << item;
    }
}

TEST(ClassCommands, MemoryRunningOutIsSaidAndNothingIsHalfWritten) {
    ClassFixture f;
    for (const char* name : {"A.REP", "B.REP", "C.REP", "D.REP"}) {
        f.putSheet(name, {.pupil = name, .questionnaire = "T.QCM", .answers = {ticks({1})}});
    }
    // An older workbook lies where export is told to write, and its content has to survive every
    // failed run.
    const std::string workbook = f.put("classe.xlsx", "ancien");
    using Command =
        int (*)(const std::string&, const ReviewContext&, std::ostream&, const std::string&);
    // The commands take different parameters, so lambdas that capture nothing bring them to one
    // function type. The output path matters to export alone.
    const struct {
        const char* name;
        Command run;
    } commands[] = {
        {"summary",
         [](const std::string& q, const ReviewContext& c, std::ostream& out, const std::string&) {
             std::ostringstream err;
             return runSummary(q, TableFormat::Text, c, out, err);
         }},
        {"stats",
         [](const std::string& q, const ReviewContext& c, std::ostream& out, const std::string&) {
             std::ostringstream err;
             return runStats(q, TableFormat::Csv, c, out, err);
         }},
        {"answers",
         [](const std::string& q, const ReviewContext& c, std::ostream& out, const std::string&) {
             std::ostringstream err;
             return runAnswers(q, TableFormat::Csv, c, out, err);
         }},
        {"export", [](const std::string& q, const ReviewContext& c, std::ostream& out,
                      const std::string& output) { return runExport(q, output, c, out); }},
    };
    // The questionnaire, the grading scale, the sheets: memory may run out
    // at any of them.
    for (const auto& command : commands) {
        // Openings 1 and 2 are the questionnaire and the scale, and 3 is the first sheet; 5 fails
        // further on among the sheets, when part of the class has already been read.
        for (const int atOpening : {1, 2, 3, 5}) {
            SCOPED_TRACE(std::string(command.name) + " " + std::to_string(atOpening));
            MemoryRunsOut files(atOpening);
            RecordingBoxes boxes;
            const ReviewContext context{boxes, files, "talovue"};
            std::ostringstream out;
            EXPECT_EQ(command.run(f.qcm(), context, out, workbook), 1);
            // Nothing may have been printed, so a command has to read the whole class before it
            // writes its first row.
            EXPECT_EQ(out.str(), "");
            ASSERT_FALSE(boxes.texts().empty());
            EXPECT_EQ(boxes.texts().back(),
                      "La classe est trop grande pour la mémoire disponible : la commande est "
                      "abandonnée et rien n'a été écrit.");
            EXPECT_EQ(readText(workbook), "ancien");
            // A temporary file left behind would make eight names.
            EXPECT_EQ(namesIn(f.folder.path()).size(), 7u); // T.QCM, T.BAR, 4 sheets, classe.xlsx
        }
    }
}

TEST(ClassResults, AFileTooLargeForAnAnswerFileIsLeftOutSaidSo) {
    ClassFixture f;
    f.putSheet("A.REP", {.pupil = "Ana", .questionnaire = "T.QCM", .answers = {ticks({1})}});
    // Growing the file to 2 GiB writes no data of its own. The first lines name the right
    // questionnaire, so the size is what gets the sheet refused; it is one more than a signed
    // 32-bit number can hold.
    std::filesystem::resize_file(f.put("HUGE.REP", "Bob\r\nT.QCM\r\n8h\r\n9h\r\n0\r\n"),
                                 std::uint64_t{1} << 31);
    const auto results = CollectClassResults(*f.state, f.context, f.qcm());
    ASSERT_TRUE(results);
    ASSERT_EQ(results->pupils.size(), 1u);
    ASSERT_EQ(results->leftOut.size(), 1u);
    EXPECT_EQ(results->leftOut[0].answerFile, "HUGE.REP");
    EXPECT_EQ(results->leftOut[0].reason,
              "est trop grand pour un fichier de réponses (ses six lignes dépassent 1542 octets)");
}

// The two marks bear their own names, the same in the text table and the CSV
// (in lower case there), in the pupils' table and in the class's figures.
TEST(Summary, TheTwoMarksAreNamedAlikeInEveryTable) {
    ClassFixture f;
    f.putSheet("A.REP", {.pupil = "Ana", .questionnaire = "T.QCM", .answers = {ticks({1}), 0}});
    struct Case {
        TableFormat format;
        std::string pupils, figures;
    };
    // The text table leaves out the remark column when no sheet has a remark, while the CSV keeps
    // it, so that its columns stay the same from one class to the next.
    const Case cases[] = {
        {TableFormat::Text,
         "Fichier  Élève  Début                Fin                  Appels à l'aide  Bonnes  "
         "Mauvaises  Oublis  Note du barème  Note du rapport (sur 20)",
         "Classe      Note du barème  Note du rapport (sur 20)"},
        {TableFormat::Csv,
         "fichier,élève,début,fin,appels à l'aide,bonnes,mauvaises,oublis,note du barème,"
         "note du rapport (sur 20),remarque",
         "classe,note du barème,note du rapport (sur 20)"},
    };
    for (const auto& c : cases) {
        const auto out = summary(f.qcm(), c.format);
        ASSERT_EQ(out.status, 0);
        const auto rows = lines(out.out);
        ASSERT_GE(rows.size(), 6u);
        EXPECT_EQ(rows[0], c.pupils);
        EXPECT_NE(std::find(rows.begin(), rows.end(), c.figures), rows.end()) << out.out;
        EXPECT_EQ(out.out.find("proposée"), std::string::npos) << out.out;
    }
}

// A pupil who handed in twice, whatever the letter case, accents and blanks
// of the name: both sheets are flagged; another pupil is not.
TEST(Summary, EverySheetOfAPupilWhoHandedInTwiceIsFlagged) {
    ClassFixture f;
    f.putSheet("A.REP",
               {.pupil = "Zoé Lambert", .questionnaire = "T.QCM", .answers = {ticks({1})}});
    f.putSheet("B.REP", {.pupil = "Bob", .questionnaire = "T.QCM", .answers = {ticks({1}), 0}});
    f.putSheet("C.REP",
               {.pupil = " ZOE  lambert", .questionnaire = "T.QCM", .answers = {ticks({1}), 0}});
    const auto csv = lines(summary(f.qcm(), TableFormat::Csv).out);
    ASSERT_GE(csv.size(), 4u);
    // The names of A and C differ in case, accent and blanks and still count as one. A has two
    // remarks, joined by a semicolon and put in quotes; the single remark of C has no quotes.
    EXPECT_TRUE(csv[1].ends_with(
        ",\"2 feuilles pour ce nom; réponses incomplètes à partir de la question 2\""))
        << csv[1];
    // Bob's remark is empty, after a report mark of 10 for question 1 and 0 for question 2, where
    // he ticked nothing.
    EXPECT_TRUE(csv[2].ends_with(",10.00,")) << csv[2];
    EXPECT_TRUE(csv[3].ends_with(",2 feuilles pour ce nom")) << csv[3];
    const auto text = lines(summary(f.qcm(), TableFormat::Text).out);
    ASSERT_GE(text.size(), 4u);
    EXPECT_TRUE(text[0].ends_with("Remarque")) << text[0];
    EXPECT_TRUE(text[3].ends_with("  2 feuilles pour ce nom")) << text[3];
}
