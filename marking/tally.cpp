/*
 * Compares an answer sheet's ticks with the questionnaire's solutions, proposal by proposal, and
 * counts the outcome. The grid and the plain count take the ticks from answerByte and pass each
 * proposal through verdictOf and countVerdict, so their figures agree. BuildSheetView adds the
 * labels and leaves the tally in the review state, so questionnaire and sheet must be in place
 * before it is called. spokenCells works the other way and reads the marks back from the bytes of
 * two finished cells.
 */
#include "marking/tally.h"

#include "ansi.h"
#include "numbers.h"
#include "paths.h"

#include <limits>
#include <string>

namespace talora {

std::uint8_t answerByte(const AnswerSheet& sheet, int q) {
    return answerByte(sheet.answers.view(), q);
}

std::uint8_t answerByte(std::string_view answers, int q) {
    // For q = 0 the cast wraps to a huge index, which fails the bound test just as a question past
    // the end of a short line does.
    const auto index = static_cast<std::size_t>(q - 1);
    return index < answers.size() ? static_cast<std::uint8_t>(answers[index]) : 0;
}

std::int16_t helpCallsOf(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return 0;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // One plus sign is taken off here and the next character must then be a digit: " +12 " gives
    // 12, while "+-3" and "-3" give 0.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return 0;
    }
    if (text.front() < '0' || text.front() > '9') {
        return 0; // no second sign, no "-"
    }
    // Digits beyond the range give the largest count.
    const auto parsed = parseInteger<std::int16_t>(text);
    return parsed.status == NumberStatus::NotANumber ? std::int16_t{0} : parsed.value;
}

// Good and forgotten together make up the correct proposals; a wrong one left unticked gives None
// and is counted nowhere.
Verdict verdictOf(bool ticked, bool correct) {
    if (ticked) {
        return correct ? Verdict::Good : Verdict::Bad;
    }
    return correct ? Verdict::Forgotten : Verdict::None;
}

void countVerdict(Tally& tally, Verdict verdict) {
    switch (verdict) {
    case Verdict::Good:
        ++tally.good;
        break;
    case Verdict::Bad:
        ++tally.bad;
        break;
    case Verdict::Forgotten:
        ++tally.forgotten;
        break;
    case Verdict::None:
        break;
    }
}

namespace {
// spokenCells tests for these same bytes, the space after the tick included, so the two places
// must change together.
const std::string TickMark = "\xAE ";    // "® "
const std::string SolutionMark = "\xAB"; // "«"
} // namespace

GridCells BuildAnswerGrid(const Questionnaire& questionnaire, const AnswerSheet& sheet,
                          Tally& tally) {
    GridCells cells{};
    cells[0][0] = ansi("Questions posées");
    // The tally belongs to the caller and may still hold the previous sheet's counts.
    tally.good = tally.forgotten = tally.bad = 0;
    tally.helpCalls = helpCallsOf(sheet.helpCallsText);
    cells[0][1] = ansi("® = Réponse proposée");
    cells[0][2] = "Solutions";
    for (int q = 1; q <= questionnaire.count; ++q) {
        const QuestionRecord& record = questionnaire.records[static_cast<std::size_t>(q - 1)];
        // Row 0 is the header, so question 1 starts at row 1, question 2 at row 9 and question 20
        // at row 153. Only this first row carries the question's text.
        const auto first = static_cast<std::size_t>(8 * (q - 1) + 1);
        cells[first][0] = ShortString(integerText(q)) + "-" + record.questionText().view();
        const std::uint8_t ticks = answerByte(sheet, q);
        for (int k = 1; k <= ProposalCount; ++k) {
            const auto row = static_cast<std::size_t>(8 * (q - 1) + k);
            const auto text = record.proposalText(k);
            // An empty proposal shows as two spaces; spokenCells trims them and so finds it empty
            // again.
            const std::string_view shown = text.empty() ? std::string_view("  ") : text.view();
            // Proposal 1 is the lowest bit: a byte of 5 ticks proposals 1 and 3.
            const bool ticked = (ticks >> (k - 1)) & 1;
            const bool correct = record.isCorrect(k);
            cells[row][1] = ticked ? ShortString(TickMark) + shown : ShortString(shown);
            countVerdict(tally, verdictOf(ticked, correct));
            cells[row][2] = correct ? SolutionMark : " ";
        }
    }
    return cells;
}

// Walks the questions and proposals as BuildAnswerGrid does, but on a fresh tally and without
// building any cell.
Tally CountSheet(const Questionnaire& questionnaire, const AnswerSheet& sheet) {
    Tally tally;
    tally.helpCalls = helpCallsOf(sheet.helpCallsText);
    for (int q = 1; q <= questionnaire.count; ++q) {
        const QuestionRecord& record = questionnaire.records[static_cast<std::size_t>(q - 1)];
        const std::uint8_t ticks = answerByte(sheet, q);
        for (int k = 1; k <= ProposalCount; ++k) {
            countVerdict(tally, verdictOf((ticks >> (k - 1)) & 1, record.isCorrect(k)));
        }
    }
    return tally;
}

SheetView BuildSheetView(ReviewState& state) {
    SheetView view;
    view.nomRpp = state.answerFileName;
    view.nomQcm = ShortString(fileNamePart(state.questionnaire.path.view()));
    view.nom = state.sheet.pupilName;
    view.debut = state.sheet.startText;
    view.fin = state.sheet.endText;
    view.grid = BuildAnswerGrid(state.questionnaire, state.sheet, state.tally);
    return view;
}

SpokenCells spokenCells(std::string_view proposalCell, std::string_view solutionCell) {
    const bool ticked = proposalCell.starts_with("\xAE ");
    const bool solution = solutionCell == "\xAB";
    std::string text = ansiToUtf8(ticked ? proposalCell.substr(2) : proposalCell);
    text.erase(0, text.find_first_not_of(' '));
    // On an empty text npos + 1 wraps to 0, so this erases nothing and stays in range.
    text.erase(text.find_last_not_of(' ') + 1);
    // A row with a tick or a solution mark is spoken even when its text is empty, as "proposition
    // vide".
    if (!ticked && !solution && text.empty()) {
        return {}; // no proposal here
    }
    return {std::string(ticked ? "coché : " : "non coché : ") +
                (text.empty() ? "proposition vide" : text),
            solution ? (ticked ? "solution, bonne réponse" : "solution, oubli")
                     : (ticked ? "mauvaise réponse" : "pas une solution")};
}

} // namespace talora
