#include "questionnaire_records.h"

#include <algorithm>
#include <string_view>

namespace talora {

namespace {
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

RecordsResult readQuestionRecords(ReadableFile& file, std::span<QuestionRecord> records) {
    std::size_t n = 0;
    while (n < records.size()) {
        const auto got = readFully(file, records[n].bytes);
        if (got && *got == 0) {
            break; // end of file
        }
        if (!got || *got != QuestionRecordSize) {
            return {RecordsRead::Unreadable, 0};
        }
        ++n;
    }
    return {n == 0 ? RecordsRead::Empty : RecordsRead::Read, n};
}

} // namespace talora
