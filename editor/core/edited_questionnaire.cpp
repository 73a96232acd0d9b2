/*
 * Turns stored records into an editable questionnaire, compares contents, lists warnings for the
 * teacher and carries out the editing commands. Questions live in a vector, so they are really
 * inserted and erased, up to MaxQuestions. Proposals live in a fixed array, so adding or deleting
 * one rotates the slots and blanks the one that is freed. The commands check their arguments
 * before they touch the data, and both move commands share one template.
 */
#include "edited_questionnaire.h"

#include "ansi.h"

#include <algorithm>

namespace talora::editor {

int EditedQuestion::filledCount() const {
    return static_cast<int>(std::count_if(proposals.begin(), proposals.end(),
                                          [](const EditedProposal& p) { return !p.text.empty(); }));
}

bool EditedQuestionnaire::sameContent(const EditedQuestionnaire& other) const {
    // The four-iterator form also compares lengths, so questionnaires with different numbers of
    // questions are unequal. Order counts too.
    return std::equal(
        questions.begin(), questions.end(), other.questions.begin(), other.questions.end(),
        [](const EditedQuestion& a, const EditedQuestion& b) { return a.sameContent(b); });
}

EditedQuestion questionFromRecord(const QuestionRecord& record) {
    EditedQuestion question;
    question.text = record.questionText().str();
    // The record numbers its proposals from 1 and the array from 0: proposal 1 goes to slot 0.
    for (int k = 1; k <= ProposalCount; ++k) {
        auto& p = question.proposals[static_cast<std::size_t>(k - 1)];
        p.text = record.proposalText(k).str();
        p.correct = record.isCorrect(k);
    }
    question.original = record;
    return question;
}

EditedQuestionnaire questionnaireFromRecords(const QuestionRecord* records, std::size_t count) {
    EditedQuestionnaire q;
    // Records beyond MaxQuestions are left out, and the caller gets no sign of it.
    for (std::size_t i = 0; i < std::min(count, MaxQuestions); ++i) {
        q.questions.push_back(questionFromRecord(records[i]));
    }
    return q;
}

std::vector<std::string> questionWarnings(const EditedQuestion& question) {
    std::vector<std::string> warnings;
    if (question.text.empty()) {
        warnings.emplace_back("La question n'a pas de texte.");
    }
    // A tick on an empty slot does not count, so a question whose sole tick is there gets this
    // warning and also the one from the last loop.
    const bool anyCorrect =
        std::any_of(question.proposals.begin(), question.proposals.end(),
                    [](const EditedProposal& p) { return p.correct && !p.text.empty(); });
    if (!anyCorrect) {
        warnings.emplace_back("Aucune proposition correcte.");
    }
    // The last filled slot: an empty one before it is a hole the pupil sees.
    int last = -1;
    for (int k = 0; k < ProposalCount; ++k) {
        if (!question.proposals[static_cast<std::size_t>(k)].text.empty()) {
            last = k;
        }
    }
    // With texts in slots 0 and 3 only, last is 3 and proposals 2 and 3 are reported. With no text
    // at all last stays -1 and the loop does not run.
    for (int k = 0; k < last; ++k) {
        if (question.proposals[static_cast<std::size_t>(k)].text.empty()) {
            warnings.push_back("La proposition " + std::to_string(k + 1) +
                               " est vide entre des propositions remplies.");
        }
    }
    for (int k = 0; k < ProposalCount; ++k) {
        const auto& p = question.proposals[static_cast<std::size_t>(k)];
        if (p.text.empty() && p.correct) {
            warnings.push_back("La proposition " + std::to_string(k + 1) +
                               " est vide mais cochée correcte : elle compte comme une bonne "
                               "réponse que l'élève ne peut pas donner.");
        }
    }
    return warnings;
}

bool addQuestion(EditedQuestionnaire& q, std::size_t at) {
    // An index equal to the size is accepted and appends.
    if (q.questions.size() >= MaxQuestions || at > q.questions.size()) {
        return false;
    }
    q.questions.insert(q.questions.begin() + static_cast<std::ptrdiff_t>(at), EditedQuestion{});
    return true;
}

bool deleteQuestion(EditedQuestionnaire& q, std::size_t index) {
    if (index >= q.questions.size()) {
        return false;
    }
    q.questions.erase(q.questions.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool duplicateQuestion(EditedQuestionnaire& q, std::size_t index) {
    if (index >= q.questions.size() || q.questions.size() >= MaxQuestions) {
        return false;
    }
    // The copy is made before the insertion, which may move the vector's elements. It carries the
    // original record along with the texts.
    EditedQuestion copy = q.questions[index];
    q.questions.insert(q.questions.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                       std::move(copy));
    return true;
}

namespace {
template <typename Sequence> bool moveWithin(Sequence& items, std::size_t index, int by) {
    // Signed arithmetic lets a target before the first item show up as a negative number.
    const auto size = static_cast<long>(std::size(items));
    const long to = static_cast<long>(index) + by;
    if (static_cast<long>(index) >= size || to < 0 || to >= size || by == 0) {
        return false;
    }
    auto first = std::begin(items);
    // The item travels to its target and those in between shift by one, keeping their order:
    // moving index 0 by 2 turns A B C into B C A.
    if (by < 0) {
        std::rotate(first + to, first + static_cast<long>(index),
                    first + static_cast<long>(index) + 1);
    } else {
        std::rotate(first + static_cast<long>(index), first + static_cast<long>(index) + 1,
                    first + to + 1);
    }
    return true;
}
} // namespace

bool moveQuestion(EditedQuestionnaire& q, std::size_t index, int by) {
    return moveWithin(q.questions, index, by);
}

bool addProposal(EditedQuestion& question, std::size_t at) {
    auto& p = question.proposals;
    // The last slot is pushed out by the insertion, so it must hold neither a text nor a tick.
    if (at >= p.size() || !p.back().text.empty() || p.back().correct) {
        return false;
    }
    // Brings the empty last slot to position at and shifts the rest down by one.
    std::rotate(p.begin() + static_cast<long>(at), p.end() - 1, p.end());
    p[at] = EditedProposal{};
    return true;
}

bool deleteProposal(EditedQuestion& question, std::size_t slot) {
    auto& p = question.proposals;
    if (slot >= p.size()) {
        return false;
    }
    // Carries the deleted proposal to the last slot, where it is then blanked.
    std::rotate(p.begin() + static_cast<long>(slot), p.begin() + static_cast<long>(slot) + 1,
                p.end());
    p.back() = EditedProposal{};
    return true;
}

bool duplicateProposal(EditedQuestion& question, std::size_t slot) {
    auto& p = question.proposals;
    // The last slot has no room after it, so it cannot be duplicated.
    if (slot + 1 >= p.size() || !p.back().text.empty() || p.back().correct) {
        return false;
    }
    const EditedProposal copy = p[slot];
    std::rotate(p.begin() + static_cast<long>(slot) + 1, p.end() - 1, p.end());
    p[slot + 1] = copy;
    return true;
}

bool moveProposal(EditedQuestion& question, std::size_t slot, int by) {
    return moveWithin(question.proposals, slot, by);
}

} // namespace talora::editor
