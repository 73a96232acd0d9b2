#pragma once
// Moodle's question-bank text formats in and out: GIFT, Aiken and Moodle XML.
// An import keeps every multiple-choice question that a questionnaire record
// can hold whole, and lists every other one with its line and the reason;
// nothing is ever cut to fit.

#include "edited_questionnaire.h"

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
    EditedQuestionnaire questionnaire;
    std::vector<LeftOutQuestion> leftOut;
    std::vector<BankNote> notes;
    bool readAsWindows1252 = false; // the file was not valid UTF-8
};

// The format of a file: given, else by its extension (.gift, .xml, .aiken),
// else by its content (XML markup, an ANSWER: line, a brace).
BankFormat detectBankFormat(std::string_view fileName, std::string_view bytes);

// Reads a question bank. The bytes are UTF-8 (a byte-order mark is skipped);
// when they are not valid UTF-8 they are read as Windows-1252.
BankImport importQuestionBank(std::string_view bytes, BankFormat format);

struct BankExport {
    std::string bytes;                    // UTF-8
    std::vector<LeftOutQuestion> leftOut; // line = the question's number
    std::vector<BankNote> notes;
};

// Writes the questionnaire in the format. A question the format cannot hold
// as it stands (Aiken: not exactly one correct proposal) is left out and
// listed; no key is ever guessed.
BankExport exportQuestionBank(const EditedQuestionnaire& questionnaire, BankFormat format);

// The UTF-8 text of a whole file as an import reads it (byte-order mark
// skipped, Windows-1252 when not valid UTF-8).
struct DecodedText {
    std::string utf8;
    bool windows1252 = false;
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
