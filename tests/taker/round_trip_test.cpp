// What TALOXE writes, TALOVUE reads: every tick pattern of a question and
// accented names, through the reviewer's --results, --show and --summary.
#include "ansi.h"
#include "class_commands.h"
#include "review_commands.h"
#include "sample_class.h"
#include "stream_boxes.h"
#include "temp_folder.h"
#include "test_session.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <sstream>

using namespace talora;
using namespace talora::taker;
using talora::testing::TempFolder;

namespace {

// Bit k - 1 stands for proposal k, the same layout as the loop's pattern and the answers byte, so
// masks and patterns can be combined directly.
constexpr unsigned CorrectMask = 0x93; // proposals 1, 2, 5 and 8

std::vector<samples::Question> questions() {
    samples::Question first{"Quels mots portent un accent ?", {}};
    const char* words[] = {"été", "forêt", "lac", "mer", "rivière", "col", "mont", "château"};
    for (int k = 1; k <= 8; ++k) {
        // For k = 5, 0x93 >> 4 is 9, whose low bit is 1, so "rivière" is correct.
        first.proposals.push_back({words[k - 1], ((CorrectMask >> (k - 1)) & 1) != 0});
    }
    return {first, {"La Suisse a-t-elle la mer ?", {{"Non", true}, {"Oui"}}}};
}

struct Run {
    int status;
    std::string out;
};

// Takes any command with this signature, each call with its own streams and context. What goes to
// err is dropped, so only the status reports a failure.
template <typename Command> Run run(Command command, const SheetArguments& args) {
    std::ostringstream out, err;
    StreamBoxes boxes(err);
    HostFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    const int status = command(args, context, out, err);
    return {status, out.str()};
}

// Splits each line at its first tab and skips lines without one. emplace keeps the first value
// when a label comes twice.
std::map<std::string, std::string> labels(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos) {
            values.emplace(line.substr(0, tab), line.substr(tab + 1));
        }
    }
    return values;
}

// --show without the answer file's own name.
std::string withoutFileName(std::string show) {
    // The label must be present: if find gives npos, erase throws. The newline stays, so both
    // compared texts keep the same line count.
    const auto at = show.find("Nom_Rpp\t");
    const auto end = show.find('\n', at);
    return show.erase(at, end - at);
}

} // namespace

// All 256 sittings hand in to one folder, so their sheets pile up for the summary at the end.
TEST(RoundTrip, EveryTickPatternReadsBackInTheReviewer) {
    TempFolder folder;
    const std::string qcm = folder.write("CLASSE/GÉO.QCM", samples::questionnaireFile(questions()));
    folder.write("CLASSE/GÉO.BAR", "1&0~-1#-0.5\r\n");
    const char* names[] = {"Élodie Œuvray", "François Müller", "Zoë N'Diaye", "Ægir Ødegård"};
    // The time never moves and each name serves 64 sittings, so sheets must get distinct file
    // names without help from either; the final row count depends on it.
    FixedClock clock{SheetTime{2027, 3, 9, 14, 5, 0}, 7};
    HostAnswerOutput output;
    std::vector<std::string> cutShort;
    for (int pattern = 0; pattern < 256; ++pattern) {
        auto test = openTest(qcm);
        ASSERT_TRUE(std::holds_alternative<TestFile>(test));
        // No journal: the file is what this test is about (and 256 journals
        // would cost thousands of waits for the disk).
        TestSession session(std::get<TestFile>(std::move(test)), TakerPorts{clock, output, {}});
        const std::string name = names[pattern % 4];
        session.start(ansi(name));
        for (int k = 1; k <= 8; ++k) {
            // Questions count from 0 but proposals from 1: pattern 13 (binary 1101) ticks
            // proposals 1, 3 and 4 of question 0.
            if ((pattern >> (k - 1)) & 1) {
                session.toggle(0, k);
            }
        }
        session.goTo(1);
        // Ticks "Non", the right answer, which adds the + 1 to the good count below.
        session.toggle(1, 1);
        for (int h = 0; h < pattern % 3; ++h) {
            session.callForHelp();
        }
        const auto handIn = session.handIn();
        ASSERT_TRUE(handIn.handedIn) << handIn.message;

        const auto results = run(runResults, {qcm, handIn.fileName});
        ASSERT_EQ(results.status, 0) << pattern;
        const auto values = labels(results.out);
        // 13 is the carriage return code. When the line stops there, the second question's answer
        // is lost too, so nothing counts as good or bad and all 4 + 1 correct proposals are
        // forgotten.
        const bool ends = pattern == 13 || pattern == 26; // the line stops at question 1
        const auto p = static_cast<unsigned>(pattern);
        // Pattern 7 ticks 1, 2 and 3: good is 2 + 1 = 3, bad is 1 and forgotten is 2 (proposals 5
        // and 8).
        const int good = ends ? 0 : std::popcount(p & CorrectMask) + 1;
        // The 0xFF drops the high bits that ~ sets, leaving the eight proposals.
        const int bad = ends ? 0 : std::popcount(p & ~CorrectMask & 0xFF);
        const int forgotten =
            ends ? std::popcount(CorrectMask) + 1 : std::popcount(CorrectMask & ~p);
        EXPECT_EQ(values.at("B"), std::to_string(good)) << pattern;
        EXPECT_EQ(values.at("M"), std::to_string(bad)) << pattern;
        EXPECT_EQ(values.at("O"), std::to_string(forgotten)) << pattern;
        EXPECT_EQ(values.at("A"), std::to_string(pattern % 3)) << pattern;

        const auto show = run(runShow, {qcm, handIn.fileName});
        ASSERT_EQ(show.status, 0);
        const auto shown = labels(show.out);
        EXPECT_EQ(shown.at("Nom"), name);
        EXPECT_EQ(shown.at("Nom_Qcm"), "GÉO.QCM");
        EXPECT_EQ(shown.at("Nom_Rpp"), handIn.fileName);

        // The same sheet made by the fixture maker reads the same, cell for cell.
        samples::Sheet reference;
        reference.pupil = name;
        reference.questionnaire = "GÉO.QCM";
        reference.start = session.pass().startText;
        reference.end = *session.pass().endText;
        reference.helpCalls = std::to_string(pattern % 3);
        // The list of chars keeps both bytes even for pattern 0, where a C string would end at
        // once.
        reference.answers = {static_cast<char>(pattern), '\x01'};
        folder.write("CLASSE/REFERENCE.TXT", samples::answerFile(reference));
        EXPECT_EQ(run(runResults, {qcm, "REFERENCE.TXT"}).out, results.out) << pattern;
        EXPECT_EQ(withoutFileName(run(runShow, {qcm, "REFERENCE.TXT"}).out),
                  withoutFileName(show.out))
            << pattern;
        if (ends) {
            cutShort.push_back(handIn.fileName);
        }
    }
    ASSERT_EQ(cutShort.size(), 2u);

    // The class tools flag exactly those two sheets.
    std::filesystem::remove(folder.path() / "CLASSE" / "REFERENCE.TXT");
    // REFERENCE.TXT had to go first, or it would count as a 257th sheet.
    std::ostringstream out, err;
    StreamBoxes boxes(err);
    HostFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    ASSERT_EQ(runSummary(qcm, TableFormat::Csv, context, out, err), 0);
    std::istringstream rows(out.str());
    std::vector<std::string> flagged;
    int sheets = 0;
    // getline leaves the "\r" of a "\r\n" ending, so a blank row reads as "\r" and ends the table.
    for (std::string row; std::getline(rows, row) && row != "\r";) {
        // Every sheet bears the same name: the remark flags that too.
        if (row.find("réponses incomplètes à partir de la question 1") != std::string::npos) {
            flagged.push_back(row.substr(0, row.find(',')));
        }
        ++sheets;
    }
    EXPECT_EQ(sheets, 257); // the header and 256 sheets
    // Order counts too: cutShort holds pattern 13's sheet before pattern 26's, and the rows must
    // follow suit.
    EXPECT_EQ(flagged, cutShort);
}
