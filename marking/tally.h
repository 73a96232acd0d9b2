#pragma once
// Counting a sheet against the questionnaire, and the text of the answer grid.

#include "marking/review_state.h"

#include <array>
#include <cstdint>

namespace talora {

inline constexpr int GridRows = 162; // header, 8 per question for 20 questions, one spare
inline constexpr int GridColumns = 3;

// The ticks of question q (from 1): byte q of the answers line, or 0 (nothing
// ticked) when the line holds no byte for it.
std::uint8_t answerByte(const AnswerSheet& sheet, int q);
// The same, from the answers line (line 6) alone.
std::uint8_t answerByte(std::string_view answers, int q);

// The help-call count of the sheet's fifth line: a whole number, blanks
// around it allowed, counts (up to 32767); anything else counts 0.
std::int16_t helpCallsOf(std::string_view helpCallsText);

enum class Verdict { Good, Bad, Forgotten, None };
Verdict verdictOf(bool ticked, bool correct);
// Adds one proposal's verdict to the tally.
void countVerdict(Tally& tally, Verdict verdict);

// The grid's cells, Windows-1252 bytes: [row][column].
using GridCells = std::array<std::array<ShortString, GridColumns>, GridRows>;

// Fills the cells of the grid for the sheet and sets good, forgotten and bad
// (from zero) and helpCalls (from the sheet's help-call line).
GridCells BuildAnswerGrid(const Questionnaire& questionnaire, const AnswerSheet& sheet,
                          Tally& tally);

// The counts alone, with the same rule (used by the printed report and the
// class tools).
Tally CountSheet(const Questionnaire& questionnaire, const AnswerSheet& sheet);

// What the view shows of a sheet: the five labels and the grid.
struct SheetView {
    ShortString nomQcm, nomRpp, nom, debut, fin; // labels; nomQcm and nomRpp are host names
    GridCells grid;
};

// The view of the sheet just read: labels and grid; counts the tally.
SheetView BuildSheetView(ReviewState& state);

// What a screen reader says of a proposal row's two cells, from their bytes
// (the tick mark 0xAE, the solution mark 0xAB), UTF-8: "coché : Paris" and
// "solution, bonne réponse"; both empty where the row holds no proposal.
struct SpokenCells {
    std::string proposal, solution;
};
SpokenCells spokenCells(std::string_view proposalCell, std::string_view solutionCell);

} // namespace talora
