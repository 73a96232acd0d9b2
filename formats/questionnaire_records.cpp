/*
 * Decodes, edits and serialises fixed-size questionnaire records directly in their byte arrays.
 * The accessors compute offsets on demand, so a record carries no parsed copy that could drift
 * from its bytes. Rewriting goes through those same accessors: a field is touched only when its
 * decoded value differs from the wanted content, which lets uninterpreted bytes survive a load and
 * save. Text sizes are checked before any byte is written.
 */
#include "questionnaire_records.h"

#include <algorithm>
#include <string_view>

namespace talora {

namespace {
// k must be 1 to 8; 0 would wrap the unsigned offset. Proposal 8 starts at 474 + 110 * 7 = 1244,
// and its flag is at 1244 + 109 = 1353, the last byte before the second opaque area.
std::size_t proposalStart(int k) {
    return ProposalsOffset + ProposalEntrySize * static_cast<std::size_t>(k - 1);
}
} // namespace

ShortString QuestionRecord::questionText() const {
    const std::size_t length = bytes[QuestionTextOffset];
    return ShortString(
        std::string_view(reinterpret_cast<const char*>(&bytes[QuestionTextOffset + 1]), length));
}

BasicShortString<108> QuestionRecord::proposalText(int k) const {
    const std::size_t start = proposalStart(k);
    // A length byte above the capacity reads as the whole field.
    const std::size_t length = std::min<std::size_t>(bytes[start], ProposalTextCapacity);
    return BasicShortString<108>(
        std::string_view(reinterpret_cast<const char*>(&bytes[start + 1]), length));
}

bool QuestionRecord::isCorrect(int k) const {
    return bytes[proposalStart(k) + ProposalTextCapacity + 1] != 0;
}

// Proposals 1 and 3 correct give 1 + 4 = 5.
std::uint8_t QuestionRecord::correctTicks() const {
    std::uint8_t mask = 0;
    for (int k = 1; k <= ProposalCount; ++k) {
        if (isCorrect(k)) {
            mask = static_cast<std::uint8_t>(mask | (1u << (k - 1)));
        }
    }
    return mask;
}

RecordsResult readQuestionRecords(ReadableFile& file, std::span<QuestionRecord> records) {
    std::size_t n = 0;
    while (n < records.size()) {
        const auto got = readFully(file, records[n].bytes);
        // Zero bytes on a record boundary is a normal end; any other short count means a truncated
        // record.
        if (got && *got == 0) {
            break; // end of file
        }
        if (!got || *got != QuestionRecordSize) {
            // Records already read stay in the caller's span, but the count of 0 disowns them.
            return {RecordsRead::Unreadable, 0};
        }
        ++n;
    }
    return {n == 0 ? RecordsRead::Empty : RecordsRead::Read, n};
}

namespace {

// Proposal slot k counting from 0.
std::size_t proposalAt(int k) {
    return proposalStart(k + 1);
}

// The caller must have checked the size: a length of 256 would be stored as 0, and a long text
// would overrun the next field.
void putText(QuestionRecord& record, std::size_t at, const std::string& text) {
    record.bytes[at] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), record.bytes.begin() + static_cast<long>(at) + 1);
}

bool fits(const QuestionContent& content) {
    return content.questionText.size() <= 255 &&
           std::all_of(content.proposalTexts.begin(), content.proposalTexts.end(),
                       [](const std::string& t) { return t.size() <= ProposalTextCapacity; });
}

} // namespace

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
        // Compares decoded texts, so a stored length byte of 200 that reads as 108 characters
        // stays 200 if the text is unchanged.
        if (original.proposalText(k + 1) != content.proposalTexts[slot]) {
            putText(record, at, content.proposalTexts[slot]);
        }
        // Compares meanings, not bytes: a stored 255 stays 255 while the proposal remains correct.
        if (original.isCorrect(k + 1) != content.correct[slot]) {
            record.bytes[at + ProposalTextCapacity + 1] = content.correct[slot] ? 1 : 0;
        }
    }
    return record;
}

std::optional<QuestionRecord> newQuestionRecord(const QuestionContent& content) {
    // Every byte the content does not set stays 0.
    return updatedQuestionRecord(QuestionRecord{}, content);
}

std::string questionnaireBytes(std::span<const QuestionRecord> records) {
    std::string bytes;
    bytes.reserve(records.size() * QuestionRecordSize);
    for (const auto& r : records) {
        bytes.append(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    }
    return bytes;
}

SaveOutcome saveQuestionnaireFile(const std::string& path,
                                  std::span<const QuestionRecord> records) {
    return saveFileAtomically(path, questionnaireBytes(records), true);
}

} // namespace talora
