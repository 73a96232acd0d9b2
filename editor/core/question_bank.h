#pragma once
// Moodle's question-bank text formats in and out: GIFT, Aiken and Moodle XML.
// An import keeps every multiple-choice question that a questionnaire record
// can hold whole, and lists every other one with its line and the reason;
// nothing is ever cut to fit.

#include "edited_questionnaire.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talora::editor {

enum class BankFormat { Gift, Aiken, MoodleXml };

// "gift", "aiken", "moodle-xml" (any letter case); nullopt otherwise.
std::optional<BankFormat> bankFormatNamed(std::string_view name);
std::string_view bankFormatName(BankFormat format);

// A question not taken: where it starts (a line of the file for an import, the
// question's number for an export) and why, in French.
struct LeftOutQuestion {
    int line = 0;
    std::string reason;
    bool pastTwenty = false; // importable, but past the 20th question taken
    friend bool operator==(const LeftOutQuestion&, const LeftOutQuestion&) = default;
};

// Something dropped that does not make a question left out (an answer's
// feedback, an image); French.
struct BankNote {
    int line = 0;
    std::string text;
    friend bool operator==(const BankNote&, const BankNote&) = default;
};

struct BankImport {
    BankFormat format = BankFormat::Gift;
    EditedQuestionnaire questionnaire; // the first 20 questions taken
    // With a split import, the questions taken in questionnaires of at most
    // 20, in the bank's order (the first is `questionnaire`); otherwise
    // `questionnaire` alone, and the questions past the 20th are left out.
    std::vector<EditedQuestionnaire> parts;
    std::vector<LeftOutQuestion> leftOut;
    // The notes of the questions read, but none of the questions left out
    // only for being past the 20th: nothing of them is taken.
    std::vector<BankNote> notes;
    bool readAsWindows1252 = false; // the file was not valid UTF-8
    std::size_t pastTwenty = 0;     // questions left out only for being past the 20th
    bool cancelled = false;         // stopped at the user's request: nothing is taken
};

// How far a long import has gone, shared with the thread that shows it, and
// whether it should stop.
struct ImportProgress {
    std::atomic<std::size_t> done{0}; // of the text's length in `total`
    std::atomic<std::size_t> total{1};
    std::atomic<bool> cancelled{false};
};

// The format of a file: given, else by its extension (.gift, .xml, .aiken),
// else by its content (XML markup, an ANSWER: line, a brace).
BankFormat detectBankFormat(std::string_view fileName, std::string_view bytes);

// Reads a question bank, each question meaning what Moodle means by it: the
// same keys, or the question is left out with the reason. The bytes are
// UTF-8 (a byte-order mark is skipped); when they are not valid UTF-8 they
// are read as Windows-1252. With `split`, every question taken is kept, in
// questionnaires of at most 20.
BankImport importQuestionBank(std::string_view bytes, BankFormat format, bool split = false,
                              ImportProgress* progress = nullptr);

// How much of an import's report is said line by line.
enum class ReportDetail {
    // The notes and reasons of the first 20 questions concerned, then the
    // others in one line with their count and the lines they span.
    Summarised,
    // Every note and every reason.
    Whole,
};
// The questions whose notes and reasons a summarised report says one by one.
inline constexpr std::size_t DetailedQuestions = 20;

// What an import says, one French line each (no capital, no caption), the
// same for the command line and the window: the encoding, then the notes,
// then the questions left out, and last, in one line, those left out only
// for being past the 20th.
std::vector<std::string> importReportLines(const BankImport& result,
                                           ReportDetail detail = ReportDetail::Summarised);

struct BankExport {
    std::string bytes;                    // UTF-8
    std::vector<LeftOutQuestion> leftOut; // line = the question's number
    std::vector<BankNote> notes;
};

// Writes the questionnaire in the format, so that Moodle reads every
// question with the same keys: one correct proposal is a single-answer
// question; several are a several-answer one whose correct proposals share
// 100 % and whose wrong ones share -100 %, so that ticking every box earns
// nothing. A question the format cannot hold as it stands (fewer than two
// proposals, no correct one; in Aiken, not exactly one correct proposal) is
// left out and listed; no key is ever guessed. Each question is named after
// the start of its text, as Moodle names a question that has no name.
BankExport exportQuestionBank(const EditedQuestionnaire& questionnaire, BankFormat format);

// What an export says, one French line each, as importReportLines.
std::vector<std::string> exportReportLines(const BankExport& result);

// Moodle's name for a question without one: the start of its plain text, at
// most 80 characters, cut at a blank and ended with "..." when longer. UTF-8.
std::string defaultQuestionName(std::string_view utf8Text);

// The largest bank an import reads (64 MB): far more than any bank of
// questions, and a bound on the memory an import takes.
inline constexpr std::size_t MaxBankBytes = std::size_t{64} << 20;

// A bank file read whole, or why not, in French.
struct BankFile {
    std::optional<std::string> bytes;
    std::string error; // when there are no bytes
};
BankFile readBankFile(const std::string& path);

// How a bank file is encoded, found by reading it a piece at a time: as
// decodeBankBytes would decode it. Not read, with why in French, when it
// cannot be read or is larger than MaxBankBytes.
struct BankFileEncoding {
    bool read = false;
    std::string error;
    bool utf16 = false;
    bool windows1252 = false; // not UTF-8
    std::size_t skip = 0;     // the UTF-8 byte-order mark
};
BankFileEncoding bankFileEncoding(const std::string& path);

// The format a file's name says (.gift, .xml, .aiken, any letter case).
std::optional<BankFormat> bankFormatOfName(std::string_view fileName);

// Imports a bank file as importQuestionBank imports its bytes; in the format
// given, else by its name, else by its content. Moodle XML in UTF-8 or
// Windows-1252 is read a piece at a time, never whole, so that a bank of
// any size takes little memory. No import, with why in French, when the file
// cannot be read.
struct BankFileImport {
    std::optional<BankImport> result;
    std::string error;
};
BankFileImport importQuestionBankFile(const std::string& path, std::optional<BankFormat> format,
                                      bool split);

// The UTF-8 text of a whole file as an import reads it: UTF-16 when it
// starts with its byte-order mark or, for XML, with "<?" in UTF-16; else
// UTF-8 (a byte-order mark skipped), else Windows-1252.
// Bytes that are UTF-8 already are not copied: the text is then a view of
// them, valid as long as they are.
struct DecodedText {
    std::string utf8; // the text converted, when it had to be
    bool windows1252 = false;
    bool converted = false;
    std::string_view bytes; // the text as it was, when it was UTF-8

    [[nodiscard]] std::string_view text() const {
        return converted ? std::string_view(utf8) : bytes;
    }
};
DecodedText decodeBankBytes(std::string_view bytes);

// Markup reduced to plain text: tags removed (a line break or paragraph
// becomes a blank), entities decoded, every run of white space one blank,
// blanks trimmed at both ends. UTF-8 in and out. What the text loses besides
// its tags goes into `losses`, in French, once each: an image or other media
// ("image abandonnée"), and a script or style with no end tag, whose rest is
// then kept as text rather than dropped.
std::string plainTextOfMarkup(std::string_view html, std::vector<std::string>* losses = nullptr);

// The first character of a UTF-8 text that a record cannot hold (outside
// Windows-1252, or a control character), as "« X » (U+XXXX)"; nullopt when
// every character fits.
std::optional<std::string> unfitCharacter(std::string_view utf8);

} // namespace talora::editor
