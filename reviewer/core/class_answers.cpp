/*
 * Turns the answer bytes of one sheet into texts and verdicts for display. Bit k-1 of a byte
 * stands for proposal k, both in the ticks and in the correct mask they are compared with.
 */
#include "class_answers.h"

#include "marking/tally.h"

namespace talora {

std::string tickedNumbers(std::uint8_t ticks) {
    std::string text;
    for (int k = 1; k <= ProposalCount; ++k) {
        if ((ticks >> (k - 1)) & 1u) {
            if (!text.empty()) {
                text += ' ';
            }
            // One character per number, so this holds for proposals 1 to 9: 0x0A gives "2 4".
            text += static_cast<char>('0' + k);
        }
    }
    return text;
}

std::vector<AnswerCell> answerCells(const Questionnaire& questionnaire, std::string_view answers) {
    std::vector<AnswerCell> cells;
    for (int q = 1; q <= questionnaire.count; ++q) {
        const QuestionRecord& record = questionnaire.records[static_cast<std::size_t>(q - 1)];
        const std::uint8_t correct = record.correctTicks();
        const std::uint8_t ticks = answerByte(answers, q);
        AnswerCell cell;
        cell.ticked = tickedNumbers(ticks);
        // Equality is tested first: a question without a correct proposal, left unticked, is
        // AllRight and not NothingTicked.
        cell.verdict = ticks == correct ? AnswerVerdict::AllRight
                       : ticks == 0     ? AnswerVerdict::NothingTicked
                                        : AnswerVerdict::SomeWrong;
        cells.push_back(std::move(cell));
    }
    return cells;
}

} // namespace talora
