/*
 * Checks how ticks are compared with solutions. A sheet's answers hold one byte per question with
 * a tick for each of eight proposals. CountSheet only counts, while BuildAnswerGrid also lays out
 * the cells and hands its counts back through its last argument; the two must agree. Most tests
 * build the questionnaire and sheet in memory, and the last one goes through real files, loading
 * the questionnaire before the sheet.
 */
#include "answer_sheet_file.h"
#include "marking/tally.h"
#include "questionnaire_file.h"
#include "review_fixture.h"

#include <gtest/gtest.h>

using namespace talora;
using namespace talora::testing;
using samples::Question;
using samples::ticks;

namespace {

// Fills the records straight from sample bytes, without LoadQuestionnaire and its limits. The list
// must fit in records; the longest one used here has twenty questions.
Questionnaire questionnaireOf(const std::vector<Question>& questions) {
    Questionnaire q;
    const auto bytes = samples::questionnaireFile(questions);
    q.count = static_cast<std::uint8_t>(questions.size());
    for (std::size_t i = 0; i < questions.size(); ++i) {
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * 1380), 1380,
                    q.records[i].bytes.begin());
    }
    return q;
}

// Sets only what counting needs; the sheet's other fields keep their defaults.
AnswerSheet sheetWith(std::string answers, std::string helpCalls = "0") {
    AnswerSheet s;
    s.answers = answers;
    s.helpCallsText = helpCalls;
    return s;
}

} // namespace

TEST(AnswerGrid, CellsOfAQuestion) {
    // Proposal 1 correct and ticked, 2 wrong and ticked, 3 correct left out,
    // 4 an empty slot ticked, 5 an empty slot marked correct, 6-8 empty.
    const Questionnaire q =
        questionnaireOf({{"Où ?", {{"Paris", true}, {"Lyon"}, {"Nice", true}, {""}, {"", true}}}});
    Tally tally;
    // One question needs one answers byte, here with ticks 1, 2 and 4. The grid's texts are
    // expected in Windows-1252, hence \xF9 for the ù of the question.
    const GridCells cells = BuildAnswerGrid(q, sheetWith(std::string(1, ticks({1, 2, 4}))), tally);
    EXPECT_EQ(cells[0][0], "Questions pos\xE9"
                           "es");
    EXPECT_EQ(cells[0][1], "\xAE = R\xE9ponse propos\xE9"
                           "e");
    EXPECT_EQ(cells[0][2], "Solutions");
    EXPECT_EQ(cells[1][0], "1-O\xF9 ?");
    // A ticked proposal starts with \xAE and a blank. An empty slot shows as two blanks, so a
    // ticked empty slot is \xAE and three.
    const std::string col1[] = {"\xAE Paris", "\xAE Lyon", "Nice", "\xAE   ",
                                "  ",         "  ",        "  ",   "  "};
    // \xAB marks a correct proposal, ticked or not; the other rows of the question hold one blank,
    // not an empty cell.
    const std::string col2[] = {"\xAB", " ", "\xAB", " ", "\xAB", " ", " ", " "};
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(cells[static_cast<std::size_t>(k)][1], col1[k - 1]) << k;
        EXPECT_EQ(cells[static_cast<std::size_t>(k)][2], col2[k - 1]) << k;
        if (k > 1) {
            EXPECT_TRUE(cells[static_cast<std::size_t>(k)][0].empty());
        }
    }
    // Empty slots count like the others: slot 4 is a second bad tick beside Lyon, and slot 5 a
    // second forgotten one beside Nice.
    EXPECT_EQ(tally, (Tally{.good = 1, .forgotten = 2, .bad = 2, .helpCalls = 0}));
    for (int row = 9; row < GridRows; ++row) {
        for (const auto& cell : cells[static_cast<std::size_t>(row)]) {
            EXPECT_TRUE(cell.empty()) << row;
        }
    }
}

TEST(AnswerGrid, TwentyQuestionsFillRowsOneTo160) {
    std::vector<Question> questions;
    for (int i = 1; i <= 20; ++i) {
        questions.push_back({"Q" + std::to_string(i), {{"a", true}}});
    }
    Tally tally;
    // Row 0 is the heading and each question takes eight rows, so question n starts at row 8 x (n
    // - 1) + 1: 89 for question 12, 153 for question 20. Its last proposal is on row 160, and the
    // rows after that stay empty.
    const GridCells cells = BuildAnswerGrid(questionnaireOf(questions), sheetWith(""), tally);
    EXPECT_EQ(cells[89][0], "12-Q12"); // question 12, no blank after the hyphen
    EXPECT_EQ(cells[153][0], "20-Q20");
    EXPECT_EQ(cells[160][2], " ");
    EXPECT_TRUE(cells[161][0].empty() && cells[161][1].empty() && cells[161][2].empty());
    EXPECT_EQ(tally.forgotten, 20); // no answers byte at all: nothing ticked
}

TEST(AnswerGrid, HeadingCutTo255) {
    Tally tally;
    const GridCells cells =
        BuildAnswerGrid(questionnaireOf({{std::string(255, 'x'), {}}}), sheetWith(""), tally);
    // The limit covers the number as well: "1-" takes two of the 255 characters, which leaves 253
    // for the question.
    EXPECT_EQ(cells[1][0], "1-" + std::string(253, 'x'));
}

TEST(Tally, QuestionsWithoutAnAnswersByteCountAsNothingTicked) {
    const Questionnaire q = questionnaireOf(
        {{"1", {{"a", true}, {"b"}}}, {"2", {{"a", true}, {"b"}}}, {"3", {{"a"}, {"b", true}}}});
    // First a full sheet, then a short one: nothing of the first may remain.
    const Tally full = CountSheet(q, sheetWith(std::string{ticks({1}), ticks({2}), ticks({2})}));
    EXPECT_EQ(full, (Tally{.good = 2, .forgotten = 1, .bad = 1, .helpCalls = 0}));
    // Questions 2 and 3 have no byte here, so the correct proposal of each is forgotten.
    const Tally shortSheet = CountSheet(q, sheetWith(std::string{ticks({1})}));
    EXPECT_EQ(shortSheet, (Tally{.good = 1, .forgotten = 2, .bad = 0, .helpCalls = 0}));
    // The grid and the recount agree.
    Tally fromGrid;
    BuildAnswerGrid(q, sheetWith(std::string{ticks({1})}), fromGrid);
    EXPECT_EQ(fromGrid, shortSheet);
}

TEST(Tally, AllEightTicked) {
    const Questionnaire q = questionnaireOf(
        {{"1", {{"a", true}, {"b"}, {"c", true}, {"d"}, {"e"}, {"f"}, {"g"}, {"h", true}}}});
    // With every proposal ticked, nothing can be forgotten: the three correct ones are good and
    // the other five bad.
    EXPECT_EQ(CountSheet(q, sheetWith("\xFF")),
              (Tally{.good = 3, .forgotten = 0, .bad = 5, .helpCalls = 0}));
}

TEST(HelpCalls, ANumberOnLineFiveCountsAnythingElseCountsZero) {
    struct Case {
        const char* text;
        int count;
    } cases[] = {
        {"3", 3},
        {" 2 ", 2},
        {"+4", 4},
        {"0", 0},
        {"", 0},
        {"aucun", 0},
        {"2 fois", 0},
        {"-1", 0},
        {"1.5", 0},
        {"007", 7},
        {"99999999999999999999", 32767},
        {"\t3", 0},
    };
    // Blanks around the number, a plus sign and leading zeros are accepted, but a tab is not. A
    // number too large is held at 32767, the most a 16-bit count can take.
    for (const auto& c : cases) {
        EXPECT_EQ(helpCallsOf(c.text), c.count) << c.text;
    }
}

TEST(SheetView, LabelsAndCountsOfTheSheetOnView) {
    ReviewFixture f;
    f.putQuestionnaire("GEO.QCM", samples::geographyQuestions());
    // The sheet names its questionnaire in lower case and is still read with GEO.QCM selected.
    f.putSheet("ANA.REP", {.pupil = "Anaïs",
                           .questionnaire = "geo.qcm",
                           .start = "9h",
                           .end = "9h30",
                           .helpCalls = "2",
                           .answers = std::string(1, ticks({2}))});
    f.select("GEO.QCM", "ANA.REP");
    // These stop the test on failure, since the view is built from the state that both reads fill
    // in.
    ASSERT_TRUE(LoadQuestionnaire(*f.state, f.context));
    ASSERT_TRUE(ReadAnswerSheet(*f.state, f.context));
    const SheetView view = BuildSheetView(*f.state);
    EXPECT_EQ(view.nomQcm, "GEO.QCM");
    EXPECT_EQ(view.nomRpp, "ANA.REP");
    EXPECT_EQ(view.nom, "Ana\xEFs");
    EXPECT_EQ(view.debut, "9h");
    EXPECT_EQ(view.fin, "9h30");
    // The single answers byte covers question 1 only, so the correct proposals of the later
    // questions all count as forgotten.
    EXPECT_EQ(f.state->tally, (Tally{.good = 1, .forgotten = 17, .bad = 0, .helpCalls = 2}));
}
