#pragma once
// Writing questionnaire records: a record made from scratch, or an existing
// record with only the changed bytes rewritten.

#include "review_state.h"

#include <array>
#include <optional>
#include <span>
#include <string>

namespace talora {

// What a record says: texts in Windows-1252 bytes and the keys.
struct QuestionContent {
    std::string questionText;                   // at most 255 bytes
    std::array<std::string, 8> proposalTexts{}; // at most 108 bytes each
    std::array<bool, 8> correct{};
};

// A new record: the lengths and texts, every other byte 0, the flags 0 or 1.
// nullopt when a text does not fit its field (never cut).
std::optional<QuestionRecord> newQuestionRecord(const QuestionContent& content);

// The original record with the texts and flags that differ from what it says
// rewritten (a text: its length byte and its characters; a flag: 0 or 1), and
// every other byte kept: the opaque areas, the bytes past each text's length,
// a flag that keeps its meaning. nullopt when a text does not fit.
std::optional<QuestionRecord> updatedQuestionRecord(const QuestionRecord& original,
                                                    const QuestionContent& content);

// The file's bytes: the records one after the other.
std::string questionnaireBytes(std::span<const QuestionRecord> records);

} // namespace talora
