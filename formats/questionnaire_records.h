#pragma once
// The questionnaire file (*.QCM): a plain sequence of 1380-byte records, no
// header, no trailer, no count. Record 0 is question 1.

#include "byte_stream.h"
#include "short_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace talora {

inline constexpr std::size_t QuestionRecordSize = 1380;
inline constexpr std::size_t MaxQuestions = 20;
inline constexpr int ProposalCount = 8;

// Offsets within a record.
inline constexpr std::size_t QuestionTextOffset = 0;
inline constexpr std::size_t ProposalsOffset = 474;
inline constexpr std::size_t ProposalEntrySize = 110;
inline constexpr std::size_t ProposalTextCapacity = 108;

// One 1380-byte record of a questionnaire file, kept as its bytes.
//   0     questionText  ShortString of capacity 255 (256 bytes)
//   256   opaqueA       218 bytes, not interpreted
//   474   proposals     8 entries of 110 bytes: proposalText, ShortString of
//                       capacity 108 (109 bytes), then isCorrect (1 byte, 0 = no)
//   1354  opaqueB       26 bytes, not interpreted
struct QuestionRecord {
    std::array<std::uint8_t, QuestionRecordSize> bytes{};

    [[nodiscard]] ShortString questionText() const;
    // Proposal k counts from 1 to 8.
    [[nodiscard]] BasicShortString<108> proposalText(int k) const;
    [[nodiscard]] bool isCorrect(int k) const;
};

enum class RecordsRead {
    Read,      // every record of the file (up to the room given) was read whole
    Empty,     // the file holds no byte
    Unreadable // a read failed, or the last record is short
};

struct RecordsResult {
    RecordsRead outcome = RecordsRead::Empty;
    std::size_t count = 0; // records read whole; meaningful when Read
};

// Reads records from the file into `records` until the end or until the room
// is full (the rest of a longer file is not read). A short last record makes
// the whole read Unreadable.
RecordsResult readQuestionRecords(ReadableFile& file, std::span<QuestionRecord> records);

} // namespace talora
