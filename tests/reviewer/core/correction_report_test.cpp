#include "correction_report.h"
#include "recording_printer.h"
#include "review_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using namespace talora;
using namespace talora::testing;
using samples::Question;
using samples::ticks;

namespace {

using Lines = std::vector<std::string>;

// A review with the given questions in memory and a sheet.
struct ReportFixture {
    // The boxes and files stand before the context because members are initialised in declaration
    // order and the context is built from both.
    RecordingBoxes boxes;
    HostFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    std::unique_ptr<ReviewState> state = std::make_unique<ReviewState>();

    // The answers hold one byte per question, in question order, with the ticked proposals packed
    // into it. A shorter string is allowed: the questions without a byte count as unticked. The
    // help calls stay text, as a sheet carries them, so a test can pass something that is no
    // number.
    ReportFixture(const std::vector<Question>& questions, std::string answers,
                  std::string helpCalls = "0") {
        // The loop below indexes the records without a check, so a list that is too long has to be
        // refused before it.
        if (questions.size() > MaxQuestions) {
            throw std::invalid_argument("more questions than a questionnaire holds");
        }
        const auto bytes = samples::questionnaireFile(questions);
        for (std::size_t i = 0; i < questions.size(); ++i) {
            // Records lie back to back, 1380 bytes each: the third question (i = 2) is copied from
            // byte 2760.
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * 1380), 1380,
                        state->questionnaire.records[i].bytes.begin());
        }
        state->questionnaire.count = static_cast<std::uint8_t>(questions.size());
        state->questionnaire.path = "/c/TALORA/T.QCM";
        state->sheet = {"Anaïs", "T.QCM", "9h00", "9h30", helpCalls, answers};
        // Overwrites the name set just above with its one-byte spelling, where 0xEF stands for ï.
        // The escape ends at the s, which is no hexadecimal digit.
        state->sheet.pupilName = "Ana\xEFs";
    }
    bool print(RecordingPrinter& printer) { return Corrige_Imprime(*state, context, printer); }
};

// n questions of one correct proposal (the first) and one wrong one.
std::vector<Question> simple(int n) {
    return std::vector<Question>(static_cast<std::size_t>(n), {"Q", {{"vrai", true}, {"faux"}}});
}

// Relies on the mark being the last text of a report. The printer must have recorded at least one
// text, since back() on an empty list is undefined.
std::string markOf(const RecordingPrinter& printer) {
    const auto texts = printer.texts();
    return texts.back();
}

} // namespace

// Question 1 ticks proposals 1 and 2 while 1 and 3 are correct, so it yields one good, one bad and
// one forgotten. Text lines below the header advance by 50; a separator is drawn 25 below the
// position reached and the next text starts 25 under it, as in 700, 775, 800. The braces around
// the answers build a string of two bytes, the second being zero.
TEST(CorrectionReport, DrawsEveryLineWhereItBelongs) {
    ReportFixture f(
        {{"Où est Paris ?", {{"en France", true}, {"en Italie"}, {"", true}}}, {"Rien ?", {}}},
        std::string{ticks({1, 2}), 0}, "2");
    RecordingPrinter printer;
    ASSERT_TRUE(f.print(printer));
    const Lines expected = {
        "title Anaïs",
        "begin",
        "fontname Arial",
        "fontsize 14",
        "rect 60 85 2400 420",
        "text 70 100 Questionnaire : T.QCM",
        "text 70 200 Elève : Anaïs",
        "text 70 300 Début du Q.C.M. : 9h00        Fin du Q.C.M. : 9h30",
        "fontsize 10",
        "text 70 450 - Question 1 -",
        "text 70 500 Où est Paris ?",
        "text 70 550 - Réponse(s) proposée(s) -",
        "text 70 600 Bon     : en France",
        "text 70 650 Mauvais : en Italie",
        "text 70 700 Oublis : ", // an empty slot marked correct
        "moveto 70 775",
        "lineto 2410 775",
        // A question without ticks or correct proposals: headings and separator.
        "text 70 800 - Question 2 -",
        "text 70 850 Rien ?",
        "text 70 900 - Réponse(s) proposée(s) -",
        "moveto 70 975",
        "lineto 2410 975",
        "moveto 70 1010", // the second line, 35 below the first
        "lineto 2410 1010",
        "text 70 1060 Nombre de bonne(s) réponse(s) : 1",
        "text 70 1110 Nombre de mauvaise(s) réponse(s) : 1",
        "text 70 1160 Nombre d'oubli(s) : 1",
        "text 70 1210 Nombre d'appels à l'aide : 2",
        // w = 10: 20 - 10 - 5 - 0.5 x 2
        "text 70 1260 Note proposée :  4.00",
        "end",
    };
    EXPECT_EQ(printer.calls, expected);
    EXPECT_EQ(f.state->tally, (Tally{.good = 1, .forgotten = 1, .bad = 1, .helpCalls = 2}));
    EXPECT_TRUE(f.boxes.boxes.empty());
}

// A question weighs 20 / n points. A bad tick costs the full weight, a forgotten proposal half of
// it, a help call half a point. With 16 questions the weight is 1.25, so 3 bad and 1 forgotten
// give 20 - 3.75 - 0.625 = 15.625, printed as 15.63. With 4 questions and a single answer byte,
// three proposals are forgotten: 20 - 3 x 2.5 = 12.50. A wrong tick alone, ticks({2}), counts
// twice, as bad and as forgotten.
TEST(CorrectionReport, MarkOnTwentyPoints) {
    struct Case {
        const char* what;
        int questions;
        std::string answers; // over simple(n): ticks({1}) right, ticks({2}) wrong, 0 forgotten
        std::string helpCalls;
        const char* mark;
    } cases[] = {
        {"everything right", 20, std::string(20, ticks({1})), "0", "Note proposée : 20.00"},
        {"20 questions: 2 bad, 3 forgotten", 20,
         std::string(15, ticks({1})) + std::string(2, ticks({1, 2})) + std::string(3, '\0'), "0",
         "Note proposée : 16.50"},
        {"10 questions: 3 bad, 2 forgotten", 10,
         std::string(5, ticks({1})) + std::string(3, ticks({1, 2})) + std::string(2, '\0'), "0",
         "Note proposée : 12.00"},
        {"16 questions: 3 bad, 1 forgotten", 16,
         std::string(12, ticks({1})) + std::string(3, ticks({1, 2})) + std::string(1, '\0'), "0",
         "Note proposée : 15.63"},
        {"no good tick at all", 10, std::string(10, ticks({2})), "0", "Note proposée :  0.00"},
        {"penalties past 20", 3, std::string{ticks({1}), ticks({2}), ticks({2})}, "0",
         "Note proposée :  0.00"},
        {"a help-call line that is no number", 10, std::string(10, ticks({1})), "beaucoup",
         "Note proposée : 20.00"},
        {"help calls", 10, std::string(10, ticks({1})), "3", "Note proposée : 18.50"},
        {"missing answers bytes count as nothing ticked", 4, std::string(1, ticks({1})), "0",
         "Note proposée : 12.50"},
    };
    for (const auto& c : cases) {
        ReportFixture f(simple(c.questions), c.answers, c.helpCalls);
        // A page this tall keeps page breaks out of a test that is about marks.
        RecordingPrinter printer(2480, 100000);
        ASSERT_TRUE(f.print(printer)) << c.what;
        EXPECT_EQ(markOf(printer), c.mark) << c.what;
        const auto texts = printer.texts();
        // The help-call line repeats the sheet's text as it stands, even "beaucoup", which the
        // mark counts as zero calls.
        EXPECT_EQ(texts[texts.size() - 2], "Nombre d'appels à l'aide : " + c.helpCalls) << c.what;
    }
}

TEST(CorrectionReport, PageBreakOnlyAfterATextLineAtTheBottomReserve) {
    // The 51st line after the header stands at y = 2950. With H = 3300 the
    // position then reaches H - 300 and the next line starts a page at 100;
    // with H = 3301 it stays on the page at 3000.
    struct Case {
        int height;
        std::string after2950;
    } cases[] = {{3300, "newpage"}, {3301, "text 70 3000"}};
    for (const auto& c : cases) {
        // Questions of one forgotten proposal: 4 lines and a separator, 250
        // dots each; question 11's heading is at 450 + 10 x 250 = 2950.
        std::vector<Question> questions(20, {"Q", {{"oui", true}}});
        ReportFixture f(questions, "");
        RecordingPrinter printer(2480, c.height);
        ASSERT_TRUE(f.print(printer));
        // rfind with position 0 can match only at the start, so this is a prefix test. The space
        // after 2950 ends the coordinate, so a longer number beginning with the same digits does
        // not match.
        const auto at =
            std::find_if(printer.calls.begin(), printer.calls.end(),
                         [](const std::string& s) { return s.rfind("text 70 2950 ", 0) == 0; });
        // Has to stop the test here, because the checks below dereference the entries after this
        // one.
        ASSERT_NE(at, printer.calls.end()) << c.height;
        EXPECT_EQ((at + 1)->substr(0, c.after2950.size()), c.after2950) << c.height;
        if (c.height == 3300) {
            EXPECT_EQ((at + 2)->substr(0, 12), "text 70 100 ");
        }
    }
}

TEST(CorrectionReport, SeparatorsAloneNeverBreakAPage) {
    // H = 820 puts the bottom reserve at 520. A text line that brings y to 520
    // or more is directly followed by a new page; a separator, whatever its y,
    // never is.
    ReportFixture f(std::vector<Question>(6, {"Q", {}}), "");
    RecordingPrinter printer(2480, 820);
    ASSERT_TRUE(f.print(printer));
    int pages = 1;
    for (std::size_t i = 0; i + 1 < printer.calls.size(); ++i) {
        const std::string& call = printer.calls[i];
        const bool next = printer.calls[i + 1] == "newpage";
        pages += next;
        if (call.rfind("text 70 ", 0) == 0) {
            // "text 70 " is 8 characters long, so the number read from there is y, and stoi stops
            // at the blank after it. A line at 450 reaches 500 and stays on the page; one at 500
            // reaches 550 and must be followed by a break.
            EXPECT_EQ(next, std::stoi(call.substr(8)) + 50 >= 520) << call;
        } else if (call.rfind("lineto", 0) == 0 || call.rfind("moveto", 0) == 0) {
            EXPECT_FALSE(next) << call;
        }
    }
    // Without this the loop could pass on a report that hardly breaks. The count starts at 1, so
    // more than 3 pages means at least three breaks.
    EXPECT_GT(pages, 3);
}

TEST(CorrectionReport, LinesAreCutTo255AndNotWrapped) {
    ReportFixture f({{std::string(255, 'q'), {{std::string(108, 'p'), true}}}},
                    std::string(1, ticks({1})));
    // The prefix and 250 letters make 268 bytes, so the cut at 255 falls inside the start time and
    // the end time disappears from the line.
    f.state->sheet.startText = std::string(250, 's');
    RecordingPrinter printer;
    ASSERT_TRUE(f.print(printer));
    const auto texts = printer.texts();
    EXPECT_EQ(texts[2], "Début du Q.C.M. : " + std::string(237, 's')); // 18 + 237 = 255 bytes
    EXPECT_EQ(texts[4], std::string(255, 'q'));
    // 10 bytes of label and 108 of proposal make 118, well under the limit, so the longest
    // proposal is printed whole.
    EXPECT_EQ(texts[6], "Bon     : " + std::string(108, 'p'));
}

TEST(CorrectionReport, FailuresEndABegunJobThenShowOneMessage) {
    struct Case {
        const char* what;
        bool refuseBegin;
        int failAtCall;
        int ended;
    } cases[] = {
        {"no usable printer", true, -1, 0},
        {"the font cannot be set", false, 0, 1},
        {"a text line fails", false, 4, 1},
        {"a new page fails", false, 40, 1},
    };
    for (const auto& c : cases) {
        // Half the sheet right, half wrong; the tally still holds the
        // previous pupil's counts.
        std::string answers(10, ticks({1}));
        // These ten wrong ticks also leave the correct proposal unticked, which is why 10 bad and
        // 10 forgotten are expected beside 10 good.
        answers += std::string(10, ticks({2}));
        ReportFixture f(simple(20), answers, "3");
        // Planted counts that differ from the expected ones in each field, so a tally left
        // untouched by the failing print would show.
        f.state->tally = {.good = 1, .forgotten = 2, .bad = 3, .helpCalls = 4};
        RecordingPrinter printer(2480, 3508);
        printer.refuseBegin = c.refuseBegin;
        printer.failAtCall = c.failAtCall;
        EXPECT_FALSE(f.print(printer)) << c.what;
        EXPECT_EQ(printer.ended, c.ended) << c.what;
        // The results shown after it are the whole sheet's, never the
        // questions drawn before the failure nor another pupil's.
        EXPECT_EQ(f.state->tally, (Tally{.good = 10, .forgotten = 10, .bad = 10, .helpCalls = 3}))
            << c.what;
        EXPECT_EQ(f.boxes.boxes,
                  (std::vector<MessageBoxRequest>{
                      {BoxIcon::None, "talovue", "Erreur dans la procédure \"Corrige_Imprime\""}}))
            << c.what;
        // Nothing is drawn after the failing call, but the end.
        const auto failed =
            std::find_if(printer.calls.begin(), printer.calls.end(),
                         [](const std::string& s) { return s.rfind("FAILED", 0) == 0; });
        // A job refused at its beginning may record no failed call, so the order of the last
        // entries is checked only when one is found.
        if (failed != printer.calls.end()) {
            EXPECT_EQ(*(failed + 1), "end") << c.what;
            EXPECT_EQ(failed + 2, printer.calls.end()) << c.what;
        }
    }
}

// The tally is computed afresh by each print; if it were added to, the second run would double it.
// The five answers give good 1 + 0 + 0 + 1 + 1 = 3, forgotten 0 + 1 + 1 + 0 + 0 = 2 and bad 0 + 1
// + 0 + 1 + 0 = 2.
TEST(CorrectionReport, PrintingTwiceGivesTheSameReportAndTally) {
    ReportFixture f(simple(5), std::string{ticks({1}), ticks({2}), 0, ticks({1, 2}), ticks({1})});
    RecordingPrinter first, second;
    ASSERT_TRUE(f.print(first));
    // A copy, because the second print writes to the same tally.
    const Tally after = f.state->tally;
    ASSERT_TRUE(f.print(second));
    EXPECT_EQ(first.calls, second.calls);
    EXPECT_EQ(f.state->tally, after);
    EXPECT_EQ(after, (Tally{.good = 3, .forgotten = 2, .bad = 2, .helpCalls = 0}));
}

// The teacher's printing choice adds the grading scale's mark after the five
// lines of the totals, when the questionnaire has a scale; without the choice
// the report is drawn call for call as always.
TEST(CorrectionReport, TheScaleMarkLineOnlyWhenChosenAndTheQuestionnaireHasAScale) {
    struct Case {
        const char* what;
        bool chosen;
        std::optional<std::string> scale; // T.BAR's bytes, none without
        std::optional<std::string> lastLine;
    };
    // Two good ticks and a bad one over 2 questions, 2 help calls: the report's mark
    // is 20 - 10 - 1 = 9; 2&0~-0.5#0 gives 4 - 0.5 = 3.5; with the default for
    // its bad coefficient, 4 - 1 = 3.
    const Case cases[] = {
        {"not chosen", false, "2&0~-0.5#0\r\n", std::nullopt},
        {"chosen (the scale spelt t.bar)", true, "2&0~-0.5#0\r\n", "Note du barème :  3.50"},
        {"chosen, the questionnaire has no scale", true, std::nullopt, std::nullopt},
        {"chosen, bad field takes its default without a box", true, "2&0~-0,5#0\r\n",
         "Note du barème :  3.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportFixture f(simple(2), std::string{ticks({1}), ticks({1, 2})}, "2");
        const TempFolder folder;
        f.state->questionnaire.path = folder.prefix() + "T.QCM";
        if (c.scale) {
            std::ofstream(folder.path() / "t.bar", std::ios::binary) << *c.scale;
        }
        f.state->reportScaleMark = c.chosen;
        RecordingPrinter printer;
        ASSERT_TRUE(f.print(printer));
        const auto texts = printer.texts();
        ASSERT_GE(texts.size(), 6u);
        EXPECT_EQ(printer.calls.back(), "end");
        if (c.lastLine) {
            EXPECT_EQ(texts[texts.size() - 2], "Note proposée :  9.00");
            EXPECT_EQ(texts.back(), *c.lastLine);
            EXPECT_TRUE(printer.calls[printer.calls.size() - 2].starts_with("text 70 "))
                << "step L";
        } else {
            EXPECT_EQ(texts.back(), "Note proposée :  9.00");
        }
        EXPECT_TRUE(f.boxes.boxes.empty());
    }
}
