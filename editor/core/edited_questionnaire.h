#pragma once
// The questionnaire as the editor holds it: up to 20 questions, each with its
// text and eight proposals, texts in Windows-1252 bytes. A question read from
// a file keeps its record, so that saving it again changes only the bytes the
// teacher changed.

#include "marking/review_state.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace talora::editor {

inline constexpr std::size_t QuestionTextCapacity = 255;

struct EditedProposal {
    std::string text; // Windows-1252 bytes; empty = an empty slot
    bool correct = false;
    friend bool operator==(const EditedProposal&, const EditedProposal&) = default;
};

struct EditedQuestion {
    std::string text; // Windows-1252 bytes
    std::array<EditedProposal, ProposalCount> proposals{};
    // The record this question was read from; nullopt for a new question.
    std::optional<QuestionRecord> original;

    // The texts and keys alone (the record it came from aside).
    [[nodiscard]] bool sameContent(const EditedQuestion& other) const {
        return text == other.text && proposals == other.proposals;
    }
    // The number of proposals with a text.
    [[nodiscard]] int filledCount() const;
};

struct EditedQuestionnaire {
    std::vector<EditedQuestion> questions; // at most MaxQuestions

    [[nodiscard]] bool sameContent(const EditedQuestionnaire& other) const;
};

// A record's question, keys as the reviewer reads them (any byte but 0 is
// correct).
EditedQuestion questionFromRecord(const QuestionRecord& record);
EditedQuestionnaire questionnaireFromRecords(const QuestionRecord* records, std::size_t count);

// What a question looks like to the teacher who wrote it: the warnings, not
// refusals, of the editor. French, UTF-8.
std::vector<std::string> questionWarnings(const EditedQuestion& question);

// Bytes left for a text of the given capacity (negative when over).
inline int bytesLeft(const std::string& text, std::size_t capacity) {
    return static_cast<int>(capacity) - static_cast<int>(text.size());
}

// Editing commands. Each returns false and changes nothing when it cannot
// be done (no room, no such question, already first or last).
bool addQuestion(EditedQuestionnaire& q, std::size_t at);
bool deleteQuestion(EditedQuestionnaire& q, std::size_t index);
bool duplicateQuestion(EditedQuestionnaire& q, std::size_t index);
bool moveQuestion(EditedQuestionnaire& q, std::size_t index, int by);
// Proposal slots count from 0 here. Adding inserts an empty proposal at slot
// `at`, which needs an empty last slot; deleting moves the following ones up.
bool addProposal(EditedQuestion& question, std::size_t at);
bool deleteProposal(EditedQuestion& question, std::size_t slot);
bool duplicateProposal(EditedQuestion& question, std::size_t slot);
bool moveProposal(EditedQuestion& question, std::size_t slot, int by);

} // namespace talora::editor
