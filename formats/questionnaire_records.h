#pragma once
// The questionnaire file (*.QCM): a plain sequence of 1380-byte records, no
// header, no trailer, no count. Record 0 is question 1.

#include "atomic_save.h"
#include "byte_stream.h"
#include "short_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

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
    // The correct proposals as an answer byte holds ticks: bit k - 1 for
    // proposal k.
    [[nodiscard]] std::uint8_t correctTicks() const;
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

// The writer.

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

// Saves the records as the questionnaire file at path (a host path), whole
// or not at all, the previous file kept as its backup.
SaveOutcome saveQuestionnaireFile(const std::string& path, std::span<const QuestionRecord> records);

} // namespace talora
