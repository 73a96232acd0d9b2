/*
 * Lays texts and keys out in the fixed bytes of a question record. Both ways of making a record
 * check every size with fits before putText writes a byte, since putText does no check of its own;
 * one starts from zeros, the other from a copy of the original.
 */
#include "questionnaire_writer.h"

#include <algorithm>

namespace talora {
namespace {

// Within a slot, byte 0 is the length, bytes 1 to 108 the characters and byte 109 the flag. Slot k
// = 2 starts at 474 + 220 = 694.
constexpr std::size_t ProposalsAt = 474;
constexpr std::size_t ProposalSize = 110;
constexpr std::size_t ProposalCapacity = 108;

std::size_t proposalAt(int k) {
    return ProposalsAt + ProposalSize * static_cast<std::size_t>(k);
}

void putText(QuestionRecord& record, std::size_t at, const std::string& text) {
    record.bytes[at] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), record.bytes.begin() + static_cast<long>(at) + 1);
}

bool fits(const QuestionContent& content) {
    // 255 is the most a length byte can say.
    return content.questionText.size() <= 255 &&
           std::all_of(content.proposalTexts.begin(), content.proposalTexts.end(),
                       [](const std::string& t) { return t.size() <= ProposalCapacity; });
}

} // namespace

std::optional<QuestionRecord> newQuestionRecord(const QuestionContent& content) {
    if (!fits(content)) {
        return std::nullopt;
    }
    QuestionRecord record; // all bytes 0
    putText(record, 0, content.questionText);
    for (int k = 0; k < ProposalCount; ++k) {
        const std::size_t at = proposalAt(k);
        putText(record, at, content.proposalTexts[static_cast<std::size_t>(k)]);
        record.bytes[at + 109] = content.correct[static_cast<std::size_t>(k)] ? 1 : 0;
    }
    return record;
}

std::optional<QuestionRecord> updatedQuestionRecord(const QuestionRecord& original,
                                                    const QuestionContent& content) {
    if (!fits(content)) {
        return std::nullopt;
    }
    QuestionRecord record = original;
    if (original.questionText() != content.questionText) {
        putText(record, 0, content.questionText);
    }
    for (int k = 0; k < ProposalCount; ++k) {
        const std::size_t at = proposalAt(k);
        const auto slot = static_cast<std::size_t>(k);
        // Slots count from 0 here and from 1 in the record's own methods, hence k + 1. Text and
        // flag are compared apart, so a change to one leaves the other's bytes alone.
        if (original.proposalText(k + 1) != content.proposalTexts[slot]) {
            putText(record, at, content.proposalTexts[slot]);
        }
        if (original.isCorrect(k + 1) != content.correct[slot]) {
            record.bytes[at + 109] = content.correct[slot] ? 1 : 0;
        }
    }
    return record;
}

std::string questionnaireBytes(std::span<const QuestionRecord> records) {
    std::string bytes;
    bytes.reserve(records.size() * QuestionRecordSize);
    for (const auto& r : records) {
        bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    }
    return bytes;
}

} // namespace talora
