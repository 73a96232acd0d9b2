// The three question-bank readers (GIFT, Aiken, Moodle XML) over any bytes,
// then each writer on what was read, read back again.
//
// Input: one byte choosing the format (its value modulo 3: GIFT, Aiken,
// Moodle XML), then the file.
//
// Oracles:
// - what was taken fits a record whole: at most 20 questions, texts within
//   their fields, no control character, the proposals filled from the first
//   slot on, no empty one; every question left out has a line of the file and
//   a reason;
// - export then import gives the same questionnaire: every question a writer
//   does not leave out comes back with the same texts and keys, in order,
//   with nothing left out and no note; Aiken may leave a question out,
//   and only one whose correct proposals are not exactly one or whose texts
//   the format cannot say, or one without a correct proposal, which Moodle
//   could not grade; every question taken has at least two proposals.
#include "fuzz_support.h"
#include "question_bank.h"
#include "questionnaire_records.h"

#include <algorithm>

using namespace talora;
using namespace talora::editor;

namespace {

std::size_t correctCount(const EditedQuestion& q) {
    return static_cast<std::size_t>(std::count_if(
        q.proposals.begin(), q.proposals.end(), [](const EditedProposal& p) { return p.correct; }));
}

void checkTaken(const BankImport& r, std::size_t lines) {
    FUZZ_CHECK(r.questionnaire.questions.size() <= MaxQuestions);
    for (const auto& q : r.questionnaire.questions) {
        FUZZ_CHECK(q.text.size() <= QuestionTextCapacity);
        FUZZ_CHECK(!q.original);
        bool ended = false;
        int filled = 0;
        for (const auto& p : q.proposals) {
            FUZZ_CHECK(p.text.size() <= ProposalTextCapacity);
            if (p.text.empty()) {
                FUZZ_CHECK(!p.correct);
                ended = true;
            } else {
                FUZZ_CHECK(!ended);
                ++filled;
            }
            for (const char c : p.text) {
                FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
            }
        }
        FUZZ_CHECK(filled >= 2);
        for (const char c : q.text) {
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        }
        // Nothing cut: the record takes the texts as they are.
        QuestionContent content;
        content.questionText = q.text;
        for (std::size_t k = 0; k < 8; ++k) {
            content.proposalTexts[k] = q.proposals[k].text;
        }
        const auto record = newQuestionRecord(content);
        FUZZ_CHECK(record && record->questionText() == q.text);
    }
    for (const auto& l : r.leftOut) {
        FUZZ_CHECK(l.line >= 1 && static_cast<std::size_t>(l.line) <= lines + 1);
        FUZZ_CHECK(!l.reason.empty());
    }
    for (const auto& n : r.notes) {
        FUZZ_CHECK(n.line >= 1 && static_cast<std::size_t>(n.line) <= lines + 1);
    }
}

void checkRoundTrip(const EditedQuestionnaire& q, BankFormat format) {
    const BankExport e = exportQuestionBank(q, format);
    std::vector<bool> leftOut(q.questions.size(), false);
    for (const auto& l : e.leftOut) {
        FUZZ_CHECK(l.line >= 1 && static_cast<std::size_t>(l.line) <= q.questions.size());
        leftOut[static_cast<std::size_t>(l.line - 1)] = true;
        // An import takes no question of fewer than two answers; only a
        // question without a key, which Moodle could not grade, or Aiken's
        // limits leave one out of the export.
        FUZZ_CHECK(format == BankFormat::Aiken ||
                   correctCount(q.questions[static_cast<std::size_t>(l.line - 1)]) == 0);
    }
    const BankImport back = importQuestionBank(e.bytes, format);
    FUZZ_CHECK(back.leftOut.empty());
    FUZZ_CHECK(back.notes.empty());
    FUZZ_CHECK(!back.readAsWindows1252);
    std::size_t next = 0;
    for (std::size_t i = 0; i < q.questions.size(); ++i) {
        if (leftOut[i]) {
            continue;
        }
        FUZZ_CHECK(format != BankFormat::Aiken || correctCount(q.questions[i]) == 1);
        FUZZ_CHECK(next < back.questionnaire.questions.size());
        FUZZ_CHECK(back.questionnaire.questions[next].sameContent(q.questions[i]));
        ++next;
    }
    FUZZ_CHECK(next == back.questionnaire.questions.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const BankFormat format = static_cast<BankFormat>(data[0] % 3);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    (void)detectBankFormat("banque.txt", bytes);

    const BankImport r = importQuestionBank(bytes, format);
    const std::size_t lines =
        static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n') +
                                 std::count(bytes.begin(), bytes.end(), '\r')) +
        1;
    checkTaken(r, lines);
    for (const auto out : {BankFormat::Gift, BankFormat::Aiken, BankFormat::MoodleXml}) {
        checkRoundTrip(r.questionnaire, out);
    }
    return 0;
}
