#pragma once
// The whole class at once: every answer file of a questionnaire's folder that
// belongs to it, with the same counts and marks as the view, the results
// dialog and the printed report show for each pupil; and the figures per
// question.

#include "grading_scale.h"
#include "item_figure_texts.h"
#include "marking/item_statistics.h"
#include "marking/marks.h"
#include "marking/review_state.h"
#include "real48.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talora {

// What the class's tables show of a sheet: the name of its answer file (the
// host's, no folder) and the sheet's lines 1, 3, 4, 5 and 6 (Windows-1252
// bytes), all in one block sized to them. A whole AnswerSheet takes 1.5 KB,
// six strings 200 bytes and five allocations: a class of 100,000 sheets
// keeps one small block a pupil.
class PupilSheet {
public:
    PupilSheet() = default;
    PupilSheet(std::string_view answerFile, std::string_view pupilName, std::string_view startText,
               std::string_view endText, std::string_view helpCallsText, std::string_view answers);
    PupilSheet(const PupilSheet& other);
    PupilSheet& operator=(const PupilSheet& other);
    PupilSheet(PupilSheet&&) noexcept = default;
    PupilSheet& operator=(PupilSheet&&) noexcept = default;
    ~PupilSheet() = default;

    [[nodiscard]] std::string_view answerFile() const { return field(0); }
    [[nodiscard]] std::string_view pupilName() const { return field(1); }
    [[nodiscard]] std::string_view startText() const { return field(2); }
    [[nodiscard]] std::string_view endText() const { return field(3); }
    [[nodiscard]] std::string_view helpCallsText() const { return field(4); }
    // Byte q - 1 holds the ticks of question q.
    [[nodiscard]] std::string_view answers() const { return field(5); }

private:
    static constexpr std::size_t Fields = 6;
    [[nodiscard]] std::string_view field(std::size_t n) const;

    // The end of each text (std::uint32_t each), then the texts end to end.
    std::unique_ptr<char[]> block_;
};

struct PupilResult {
    PupilSheet sheet;
    [[nodiscard]] std::string_view answerFile() const { return sheet.answerFile(); }
    Tally tally;
    Real48 proposedMark; // the results dialog's, from the grading scale
    Real48 reportMark;   // the printed report's, on 20 points
    // The first question (from 1) that the answers line holds no byte for
    // (a byte 13 or 26 ends the line early); 0 when it holds them all.
    int incompleteFrom = 0;
    // The sheets of the class under this pupil's name, folded as the class
    // list folds it: more than 1 when the pupil handed in more than once.
    int sheetsForName = 1;
};

// The names of the class tools' columns, the same words in every view (in
// lower case in the CSV tables).
namespace heading {
inline constexpr std::string_view HelpCalls = "Appels à l'aide";
inline constexpr std::string_view ScaleMark = "Note du barème";            // from the grading scale
inline constexpr std::string_view ReportMark = "Note du rapport (sur 20)"; // the printed one
inline constexpr std::string_view Remark = "Remarque";
} // namespace heading

// "2 feuilles pour ce nom": the pupil handed in more than once.
std::string sheetsForNameText(int sheets);
// The remarks of a sheet, joined by "; ": its duplicates, its missing answers.
std::string pupilRemarks(const PupilResult& pupil);

// "réponses incomplètes à partir de la question 7": the sheet must be checked by
// hand.
std::string incompleteAnswersText(int question);
// The first question with no byte in the answers line, or 0.
int firstQuestionWithoutByte(const AnswerSheet& sheet, int questionCount);

struct LeftOutFile {
    std::string answerFile;
    std::string reason; // UTF-8, French
};

struct ClassResults {
    std::vector<PupilResult> pupils; // in the chooser's order
    std::vector<LeftOutFile> leftOut;
    // The spelling of CLASSE.TXT in the folder, from the same reading of it
    // as the answer files; empty when the folder holds none.
    std::string classListName;
    // The questionnaire's grading scale, when its file could be opened.
    std::optional<GradingScale> scale;
};

// Loads the questionnaire (its messages as the loader shows them) and reads
// every answer file of its folder; nullopt when the questionnaire cannot be
// loaded. The grading scale is read once, its messages shown once.
std::optional<ClassResults> CollectClassResults(ReviewState& state, const ReviewContext& context,
                                                const std::string& questionnairePath);

struct MarkFigures {
    int count = 0;
    long double mean = 0, median = 0, lowest = 0, highest = 0;
};
// Mean, median (the mean of the two middle marks for an even count), lowest
// and highest; all 0 for no mark.
MarkFigures markFigures(std::vector<long double> marks);

// The class's figures of its proposed marks and of its marks on 20.
struct ClassMarkFigures {
    MarkFigures proposed, report;
};
ClassMarkFigures classMarkFigures(const ClassResults& results);

struct ProposalFigures {
    bool correct = false;
    double tickedShare = 0; // share of pupils who ticked it
};

struct QuestionFigures {
    int question = 0;           // from 1
    double fullyRightShare = 0; // every correct proposal ticked, no wrong one
    std::array<ProposalFigures, ProposalCount> proposals{};
    // Share fully right in the upper 27 % of the class by proposed mark less
    // the share in the lower 27 % ("écart haut-bas (27 %)").
    double upperLowerGap = 0;
    // A wrong proposal was ticked by more pupils than any correct one.
    bool misleading = false;
    // From the question's marks (see questionMarks).
    ItemFigures item;
};

struct ItemAnalysis {
    int sheets = 0;
    bool indicative = false; // fewer than 10 sheets
    std::vector<QuestionFigures> questions;
    // The marks of the questions came from the grading scale (else from the
    // printed report's rule); the most a sheet's total can be.
    bool byScale = false;
    double maximum = 0;
    TestFigures test; // of the sheets' totals of the question marks
};

ItemAnalysis AnalyseItems(const Questionnaire& questionnaire, const ClassResults& results);

// Every sheet's mark of every question, help calls left out. With a grading
// scale: good x coefGood + forgotten x coefForgotten + bad x coefBad (in that
// order, in double), out of (correct proposals) x coefGood. Without: the
// printed report's rule, question by question, w = 20 / count as the report
// rounds it: (w - w x bad) - 0.5 x w x forgotten, out of w.
QuestionMarks questionMarks(const Questionnaire& questionnaire, const ClassResults& results);

// What the item figures are computed from: "notes des questions selon le
// barème du questionnaire, total sur 12.00, sans les appels à l'aide", or the
// printed report's rule.
std::string itemMarksBasisText(const ItemAnalysis& analysis);

} // namespace talora
