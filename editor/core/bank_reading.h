#pragma once
// Inside the question-bank formats: what each reader finds before the checks
// that every format shares.

#include "question_bank.h"

#include <QXmlStreamWriter>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talora::editor::bank {

struct CandidateAnswer {
    std::string text; // UTF-8, plain
    // Moodle's grade for this answer: 1 for full marks, 0.5 for half, -1 to
    // take a whole question's marks away.
    double fraction = 0;
    int number = 0; // 1 for the first answer the file writes, for messages
};

// One question of the file as its reader found it, with the weights Moodle
// gives its answers. A reason set means it is left out whatever it holds.
struct Candidate {
    int line = 0;
    std::string text; // UTF-8, plain
    std::vector<CandidateAnswer> answers;
    std::string reason;
    // One answer to choose (Moodle's radio buttons), or several boxes whose
    // weights add up.
    bool single = true;
};

// Each reader gives its progress (when asked) and stops early when the
// import is cancelled.
std::vector<Candidate> readGift(std::string_view utf8, std::vector<BankNote>& notes,
                                ImportProgress* progress = nullptr);
std::vector<Candidate> readAiken(std::string_view utf8, std::vector<BankNote>& notes,
                                 ImportProgress* progress = nullptr);

// The checks every format shares (answers, keys, lengths, characters, the 20
// questions), one question at a time as a reader finds it, into `out`.
class CandidateTaker {
public:
    CandidateTaker(BankImport& out, bool split) : out_(out), split_(split) {}
    // firstNote: where the reader's notes of this question start in
    // notes(), for a reader that takes each question as soon as it has read
    // it; without it, a question's notes are known by its line.
    void take(Candidate candidate, std::optional<std::size_t> firstNote = std::nullopt);
    // Where the readers put their notes.
    std::vector<BankNote>& notes() { return out_.notes; }
    // Forgets every question taken, and the notes past the first `notesKept`:
    // a file refused whole.
    void forget(std::size_t notesKept);
    // The questionnaire taken; the notes of the questions left out for being
    // past the 20th are dropped with them.
    void finish();

private:
    BankImport& out_;
    bool split_;
    std::size_t taken_ = 0;
    std::vector<int> pastLines_; // of questions past the 20th whose notes remain
};

// Moodle XML is read in one pass, each question taken as soon as it is read.
void readMoodleXml(std::string_view utf8, CandidateTaker& taker,
                   ImportProgress* progress = nullptr);
// The same from a file of UTF-8 or of Windows-1252 after its first `skip`
// bytes, read a piece at a time; false when a read failed.
bool readMoodleXmlFile(const std::string& path, bool windows1252, std::size_t skip,
                       CandidateTaker& taker);

// Says how far the reader is; false when the import is cancelled.
inline bool goOn(ImportProgress* progress, std::size_t done, std::size_t total) {
    if (progress == nullptr) {
        return true;
    }
    progress->total.store(total == 0 ? 1 : total, std::memory_order_relaxed);
    progress->done.store(done, std::memory_order_relaxed);
    return !progress->cancelled.load(std::memory_order_relaxed);
}

// Which proposals are correct for the question to mean what Moodle grades:
// in a single-answer question only the answer with full marks (the partial
// credit of the others is dropped, with a note); in a several-answer question
// every answer with a positive weight. A reason when no questionnaire record
// can mean the same (a single-answer question with no answer, or several, at
// full marks).
struct Keys {
    std::vector<bool> correct;
    std::string reason;
    std::vector<std::string> notes;
};
Keys keysOf(const Candidate& candidate);

// Moodle's text formats, and the marker that names one at the start of a
// GIFT text ("[html]", "[plain]", "[moodle]", "[markdown]").
enum class TextFormat { Moodle, Html, Plain, Markdown };
// Takes the marker off the start of the text; nullopt (the text unchanged)
// when it starts with none.
std::optional<TextFormat> takeFormatMarker(std::string& text);
// The plain text of a text in its format: markup reduced for Moodle and HTML,
// line breaks and tabs made blanks for plain and Markdown.
std::string textInFormat(const std::string& text, TextFormat format, int line,
                         std::string_view whose, std::vector<BankNote>& notes);

// The plain text of a question's or an answer's markup; what it loses
// besides its tags becomes a note at the line, naming whose text it was
// ("de la question", "de la réponse 2").
std::string plainTextNoted(std::string_view html, int line, std::string_view whose,
                           std::vector<BankNote>& notes);

// White space of a plain text: with collapseAll every run becomes one blank,
// otherwise only runs that hold a line break or a tab do; both ends trimmed.
std::string normalizeSpaces(std::string_view text, bool collapseAll);

// Code points of a valid UTF-8 text, one at a time.
char32_t nextCodePoint(std::string_view utf8, std::size_t& i);

// How many bytes at the start are whole, valid UTF-8 sequences; what follows
// is either a sequence the end cuts short (valid unchanged) or not UTF-8
// (valid set false).
std::size_t validUtf8Prefix(std::string_view bytes, bool& valid);

std::string trimmed(std::string_view text);
// An answer's weight or fraction, a plain decimal ("50", "-33.33333", "+100"),
// read the same under any locale; nullopt for anything else.
std::optional<double> weightOf(const std::string& text);
bool startsWith(std::string_view text, std::string_view prefix);

// The writers: one question at a time, its filled proposals in order.
struct Filled {
    std::string text; // UTF-8
    bool correct = false;
};
std::size_t correctCount(const std::vector<Filled>& filled);
// A proposal's weight in a several-answer question: the right ones share
// 100 %, the wrong ones -100 %, so that ticking every box earns nothing.
// Moodle's own weights, from its list of grades ("33.33333", "-50").
std::string weightOfProposal(const Filled& f, std::size_t correct, std::size_t wrong);
std::string writeGiftQuestion(const std::string& text, const std::vector<Filled>& filled);
// Aiken holds a question with exactly one correct proposal whose text Moodle
// reads back as the question.
bool aikenCanSay(const std::string& text);
std::string writeAikenQuestion(const std::string& text, const std::vector<Filled>& filled);
// Appends the question to the document that `xml` writes.
void writeXmlQuestion(QXmlStreamWriter& xml, int number, const std::string& text,
                      const std::vector<Filled>& filled);

// One line of a text, numbered from 1; line ends CR LF, CR or LF.
struct Line {
    int number = 0;
    std::string_view text;
};
// The lines of a text one at a time, so that a text of many lines takes no
// memory of its own.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}
    bool next(Line& line);
    // Where the next line starts in the text.
    [[nodiscard]] std::size_t offset() const { return start_; }

private:
    std::string_view text_;
    std::size_t start_ = 0;
    int number_ = 1;
    bool done_ = false;
};

} // namespace talora::editor::bank
