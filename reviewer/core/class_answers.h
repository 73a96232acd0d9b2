#pragma once
// The class's answers question by question: for each sheet and each question,
// the numbers of the ticked proposals and whether the question is all right,
// partly wrong or left without a tick.

#include "class_results.h"

#include <string>
#include <vector>

namespace talora {

enum class AnswerVerdict {
    AllRight,     // exactly the correct proposals ticked
    SomeWrong,    // a wrong proposal ticked or a correct one left out
    NothingTicked // no tick, though the question has a correct proposal
};

struct AnswerCell {
    std::string ticked; // "1 3"; empty when nothing is ticked
    AnswerVerdict verdict = AnswerVerdict::NothingTicked;
};

// The numbers of the proposals a byte of the answers line ticks, in order,
// one blank between them: 0x05 gives "1 3".
std::string tickedNumbers(std::uint8_t ticks);

// One cell per question of the questionnaire, from the sheet's answers line
// (line 6); a question the line holds no byte for is counted as the grid
// counts it (nothing ticked).
std::vector<AnswerCell> answerCells(const Questionnaire& questionnaire, std::string_view answers);

} // namespace talora
