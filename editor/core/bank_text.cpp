// What the three formats share: decoding the file, reducing markup, the
// checks that make a question fit a record.
#include "ansi.h"
#include "bank_reading.h"
#include "host_io.h"
#include "whole_file.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include <sys/stat.h>

namespace talora::editor {
namespace bank {

// The lead byte gives the number of bytes that follow, and each of these adds six bits. For "é"
// (C3 A9) one byte follows: 3 shifted by six, with 0x29, makes 0xE9, and i moves by 2. i must be
// inside the text on entry. Nothing is validated here.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0   ? lead
                  : extra == 1 ? (lead & 0x1Fu)
                  : extra == 2 ? (lead & 0x0Fu)
                               : (lead & 0x07u);
    ++i;
    // The test on the size keeps a sequence cut by the end of the text from reading past it.
    while (extra-- > 0 && i < s.size()) {
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3Fu);
        ++i;
    }
    return cp;
}

std::optional<double> weightOf(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a minus sign but no plus sign, so "+100" has its sign skipped first.
    if (first != last && *first == '+') {
        ++first;
    }
    double value = 0;
    // The fixed format leaves out exponents: "1e2" stops after the "1", and the text not used up
    // to its end is then refused. An empty text or a lone "+" is refused too.
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (ec != std::errc{} || end != last || first == last) {
        return std::nullopt;
    }
    return value;
}

std::string trimmed(std::string_view text) {
    // Only these four ASCII characters are blanks: a no-break space at either end stays.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && blank(text[b])) {
        ++b;
    }
    while (e > b && blank(text[e - 1])) {
        --e;
    }
    return std::string(text.substr(b, e - b));
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// Without collapseAll, "a  b" keeps its two blanks while "a \n b" becomes "a b"; with it, both
// become "a b".
std::string normalizeSpaces(std::string_view text, bool collapseAll) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            std::size_t j = i;
            bool breaks = false;
            while (j < text.size() &&
                   (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '\n')) {
                // Any blank other than a space marks the whole run, spaces around it included, as
                // one to replace.
                breaks = breaks || text[j] != ' ';
                ++j;
            }
            if (collapseAll || breaks) {
                out += ' ';
            } else {
                out.append(text.substr(i, j - i));
            }
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return trimmed(out);
}

bool LineCursor::next(Line& line) {
    if (done_) {
        return false;
    }
    std::size_t i = start_;
    while (i < text_.size() && text_[i] != '\n' && text_[i] != '\r') {
        ++i;
    }
    // The test on the number lets an empty text give one empty line, while "a\n" gives "a" alone.
    if (i == text_.size() && start_ == i && number_ > 1) {
        done_ = true; // the text ends with a line end: no empty line after it
        return false;
    }
    line = {number_++, text_.substr(start_, i - start_)};
    // The start set below is then one past the text's size; done_ stops the next call before it
    // uses that value.
    if (i == text_.size()) {
        done_ = true;
    } else if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') {
        ++i;
    }
    start_ = i + 1;
    return true;
}

namespace {

// "€" gives "« € » (U+20AC)" and a tab only "(U+0009)". ansiOf tells a control character by that
// opening parenthesis, so the two forms must keep different first characters.
std::string describe(char32_t cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    std::string shown;
    if (cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F)) {
        shown = "« ";
        appendUtf8(shown, cp);
        shown += " » ";
    }
    return shown + "(" + code + ")";
}

// The control characters the code page keeps as bytes: C0, DEL, and the
// five C1 controls at its undefined places.
bool controlByte(char c) {
    // Tabs and line ends count as well, so a text that still holds one does not fit a record.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// The ANSI bytes of a text, or why it cannot have them: the whole text is
// converted at once, and only a text that does not fit is searched for the
// character to name.
std::optional<std::string> ansiOf(const std::string& utf8, std::string& why,
                                  std::string_view what) {
    // Conversion alone is not enough, as a control character may well have a byte in the code
    // page.
    auto bytes = utf8ToAnsi(utf8);
    if (bytes && std::none_of(bytes->begin(), bytes->end(), controlByte)) {
        return bytes;
    }
    if (const auto bad = unfitCharacter(utf8)) {
        // A control character has no glyph to quote, so it gets a sentence of its own that shows
        // its code.
        why = bad->front() == '('
                  ? "caractère de contrôle " + *bad + " dans le texte " + std::string(what)
                  : "le caractère " + *bad + " du texte " + std::string(what) +
                        " n'existe pas en Windows-1252";
        return std::nullopt;
    }
    if (!bytes) {
        why = "le texte " + std::string(what) + " n'est pas de l'UTF-8 valide";
    }
    return bytes;
}

} // namespace

namespace {

// Moodle's weights, from its own list of grades: 100 % shared by n answers.
std::string_view shareOf(std::size_t n) {
    // Indexed by the number of answers that share the 100 %: three give "33.33333". Places 0 and 1
    // hold the same value, and a number above 8, the most a record holds, is read as 8.
    static constexpr std::string_view shares[] = {"100", "100",      "50",       "33.33333", "25",
                                                  "20",  "16.66667", "14.28571", "12.5"};
    return shares[std::min<std::size_t>(n, 8)];
}

} // namespace

std::size_t correctCount(const std::vector<Filled>& filled) {
    return static_cast<std::size_t>(
        std::count_if(filled.begin(), filled.end(), [](const Filled& f) { return f.correct; }));
}

std::string weightOfProposal(const Filled& f, std::size_t correct, std::size_t wrong) {
    // With two right proposals and three wrong ones, a right one gets "50" and a wrong one
    // "-33.33333".
    return f.correct ? std::string(shareOf(correct)) : "-" + std::string(shareOf(wrong));
}

// Only a marker at the very first byte and in lower case counts, and one at most is taken. A text
// such as "[note] ..." keeps its bracket.
std::optional<TextFormat> takeFormatMarker(std::string& text) {
    static constexpr std::pair<std::string_view, TextFormat> markers[] = {
        {"[moodle]", TextFormat::Moodle},
        {"[html]", TextFormat::Html},
        {"[plain]", TextFormat::Plain},
        {"[markdown]", TextFormat::Markdown}};
    for (const auto& [marker, format] : markers) {
        if (startsWith(text, marker)) {
            text.erase(0, marker.size());
            return format;
        }
    }
    return std::nullopt;
}

std::string textInFormat(const std::string& text, TextFormat format, int line,
                         std::string_view whose, std::vector<BankNote>& notes) {
    if (format == TextFormat::Moodle || format == TextFormat::Html) {
        return plainTextNoted(text, line, whose, notes);
    }
    // The signs of Markdown, such as asterisks, stay in the text, and no note is made on this
    // path.
    return normalizeSpaces(text, false);
}

namespace {

// Moodle counts an answer right from a grade of 0.9999999 (its weights are
// written with seven decimals).
constexpr double FullMarks = 0.9999999;
// A weight must be above this to count as credit, so rounding noise around zero does not make an
// answer right.
constexpr double Tolerance = 0.0000001;

std::string answersWord(std::size_t n) {
    return std::to_string(n) + (n > 1 ? " réponses" : " réponse");
}

} // namespace

// Works on the answers as they stand, so the places in the result match those in c.answers only
// while that list is unchanged. When a reason is set, the marks are not to be used: several may be
// true in a single-answer question.
Keys keysOf(const Candidate& c) {
    Keys keys;
    keys.correct.assign(c.answers.size(), false);
    if (c.single) {
        std::size_t full = 0;
        std::size_t partial = 0;
        for (std::size_t k = 0; k < c.answers.size(); ++k) {
            const double f = c.answers[k].fraction;
            // Weights of 1, 0.5 and 0 give one full and one partial: the first proposal alone is
            // right, and a note tells of the credit dropped.
            if (f >= FullMarks) {
                keys.correct[k] = true;
                ++full;
            } else if (f > Tolerance) {
                ++partial;
            }
        }
        if (full == 0) {
            keys.reason = "question à réponse unique sans réponse à 100 % : aucune proposition "
                          "n'y serait juste";
        } else if (full > 1) {
            keys.reason = std::to_string(full) +
                          " réponses à 100 % dans une question à réponse unique : dans Moodle, "
                          "une seule suffit, ce qu'un questionnaire ne peut pas dire";
        } else if (partial > 0) {
            keys.notes.push_back("crédit partiel de " + answersWord(partial) +
                                 " abandonné : seule la réponse à 100 % est juste");
        }
        return keys;
    }
    // Holds the weight of the first right answer, to which the later ones are compared.
    std::optional<double> first;
    bool unequal = false;
    for (std::size_t k = 0; k < c.answers.size(); ++k) {
        const double f = c.answers[k].fraction;
        // A zero or negative weight only leaves the proposal wrong. If no weight is positive, no
        // proposal is right and no reason is given.
        if (f > Tolerance) {
            keys.correct[k] = true;
            // The margin is wider than Tolerance, so that 0.3333333 and 0.333333 count as equal;
            // 0.5 and 0.25 do not.
            unequal = unequal || (first && std::abs(*first - f) > 0.000001);
            first = first.value_or(f);
        }
    }
    if (unequal) {
        keys.notes.push_back("les réponses justes ont des poids inégaux : chacune compte ici "
                             "autant");
    }
    return keys;
}

namespace {

// The question of a record, or why it cannot be one.
std::string questionOf(Candidate& c, EditedQuestion& q, std::vector<std::string>& notes) {
    // Moodle drops an answer with no text.
    std::vector<CandidateAnswer> answers;
    // Empty answers go before the answers are counted, so three answers with one empty pass as
    // two. Each keeps its number from the file, by which the messages name it.
    for (auto& a : c.answers) {
        if (a.text.empty()) {
            notes.push_back("la réponse " + std::to_string(a.number) +
                            " est vide : elle est ignorée, comme dans Moodle");
        } else {
            answers.push_back(std::move(a));
        }
    }
    c.answers = std::move(answers);
    if (c.answers.size() < 2) {
        return c.answers.empty() ? "aucune réponse"
                                 : "une seule réponse : Moodle en demande au moins deux";
    }
    if (c.answers.size() > static_cast<std::size_t>(ProposalCount)) {
        return "plus de 8 réponses (" + std::to_string(c.answers.size()) + ")";
    }
    if (c.text.empty()) {
        return "le texte de la question est vide";
    }
    std::string why;
    auto text = ansiOf(c.text, why, "de la question");
    if (!text) {
        return why;
    }
    // The limit is on the converted bytes: an "é" counts for one here, though it takes two in
    // UTF-8.
    if (text->size() > QuestionTextCapacity) {
        return "texte de la question trop long (" + std::to_string(text->size()) +
               " octets pour 255)";
    }
    q.text = std::move(*text);
    // Must come after the empty answers are removed, so that keys.correct[k] and c.answers[k]
    // speak of the same answer.
    Keys keys = keysOf(c);
    if (!keys.reason.empty()) {
        return keys.reason;
    }
    for (std::size_t k = 0; k < c.answers.size(); ++k) {
        const std::string which = "de la réponse " + std::to_string(c.answers[k].number);
        auto answer = ansiOf(c.answers[k].text, why, which);
        if (!answer) {
            return why;
        }
        if (answer->size() > ProposalTextCapacity) {
            return "texte de la réponse " + std::to_string(c.answers[k].number) + " trop long (" +
                   std::to_string(answer->size()) + " octets pour 108)";
        }
        // k stays within the record's proposals because a longer list was refused above.
        q.proposals[k] = {std::move(*answer), keys.correct[k]};
    }
    // The notes on keys are added only once every check has passed; those on empty answers are
    // kept even when the question is refused.
    notes.insert(notes.end(), keys.notes.begin(), keys.notes.end());
    return {};
}

} // namespace

// A reason set by the reader skips the checks. A question then ends in one of three ways: past the
// 20th, left out with a reason, or added to the last part.
void CandidateTaker::take(Candidate c, std::optional<std::size_t> firstNote) {
    std::string why = c.reason;
    EditedQuestion q;
    std::vector<std::string> notes;
    if (why.empty()) {
        why = questionOf(c, q, notes);
    }
    // Tested after the checks, so a faulty question far down the bank is reported for its own
    // fault and does not count in pastTwenty. With split on, there is no such limit.
    if (why.empty() && !split_ && taken_ >= MaxQuestions) {
        out_.leftOut.push_back({c.line, "au-delà de la 20e question importable", true});
        ++out_.pastTwenty;
        // Its notes go with it.
        if (firstNote) {
            // The reader's notes for this question are the last ones in the list, so cutting the
            // list back to its first one removes them and nothing else.
            out_.notes.resize(std::min(*firstNote, out_.notes.size()));
        } else {
            // Without a position the notes cannot be cut off now; finish() removes them by line.
            pastLines_.push_back(c.line);
        }
        return;
    }
    for (auto& note : notes) {
        out_.notes.push_back({c.line, std::move(note)});
    }
    if (!why.empty()) {
        out_.leftOut.push_back({c.line, std::move(why)});
        return;
    }
    // A part is opened only when a question is ready to go in, so none is ever empty. With split,
    // 45 questions open parts at 0, 20 and 40, which end up with 20, 20 and 5.
    if (taken_ % MaxQuestions == 0) {
        out_.parts.emplace_back();
    }
    out_.parts.back().questions.push_back(std::move(q));
    ++taken_;
}

// The counter goes back to zero along with the parts: the next question must open a new part, as
// take() adds to the last one.
void CandidateTaker::forget(std::size_t notesKept) {
    out_.parts.clear();
    out_.leftOut.clear();
    out_.pastTwenty = 0;
    out_.notes.resize(std::min(notesKept, out_.notes.size()));
    taken_ = 0;
    pastLines_.clear();
}

// Call it once, after the last take(): until then the questionnaire field is not filled from the
// parts.
void CandidateTaker::finish() {
    if (!pastLines_.empty()) {
        // Questions known by their line: each starts a line of its own.
        std::sort(pastLines_.begin(), pastLines_.end());
        std::erase_if(out_.notes, [this](const BankNote& note) {
            return std::binary_search(pastLines_.begin(), pastLines_.end(), note.line);
        });
    }
    // The first part is copied, not moved, so parts still holds all of them.
    if (!out_.parts.empty()) {
        out_.questionnaire = out_.parts.front();
    }
}

std::string plainTextNoted(std::string_view html, int line, std::string_view whose,
                           std::vector<BankNote>& notes) {
    // plainTextOfMarkup lists each kind of loss once, so a text with three images makes one note.
    std::vector<std::string> losses;
    std::string text = plainTextOfMarkup(html, &losses);
    for (const auto& loss : losses) {
        notes.push_back({line, "texte " + std::string(whose) + " : " + loss});
    }
    return text;
}

// valid is only ever set to false here, so the caller must set it to true beforehand. The answer
// needs both results: a count short of the size with valid still true means a sequence cut by the
// end.
std::size_t validUtf8Prefix(std::string_view bytes, bool& valid) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Plain ASCII, eight bytes at a time.
        while (i + 8 <= bytes.size()) {
            // Copied out because the bytes may not be aligned for a 64-bit read. The mask tests
            // the top bit of all eight at once; one bit set sends the loop to the check of single
            // sequences.
            std::uint64_t eight = 0;
            std::memcpy(&eight, bytes.data() + i, 8);
            if ((eight & 0x8080808080808080u) != 0) {
                break;
            }
            i += 8;
        }
        if (i == bytes.size()) {
            break;
        }
        char32_t code = 0;
        const std::size_t length = utf8SequenceAt(bytes.substr(i), code);
        if (length == 0) {
            // A sequence that the end cuts short may go on in what follows.
            const auto lead = static_cast<unsigned char>(bytes[i]);
            // The bytes C0, C1 and F5 to FF start no sequence in UTF-8, nor does a continuation
            // byte: all get 0 and can never count as cut.
            const std::size_t wanted = lead >= 0xC2 && lead <= 0xDF   ? 2
                                       : lead >= 0xE0 && lead <= 0xEF ? 3
                                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                      : 0;
            const std::string_view rest = bytes.substr(i);
            // E2 82 at the end wants three bytes, has two, and the second is a continuation: it
            // may be a "€" whose AC comes next. E2 followed by "A" is wrong whatever comes after.
            const bool cut =
                wanted > rest.size() && std::all_of(rest.begin() + 1, rest.end(), [](char c) {
                    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                });
            if (!cut) {
                valid = false;
            }
            return i;
        }
        i += length;
    }
    return i;
}

} // namespace bank

// Nothing is returned when the whole text fits, so callers can use it as a test as well as for the
// name of the character.
std::optional<std::string> unfitCharacter(std::string_view utf8) {
    if (const auto bytes = utf8ToAnsi(utf8);
        bytes && std::none_of(bytes->begin(), bytes->end(), bank::controlByte)) {
        return std::nullopt;
    }
    // The text does not fit: the first character that does not, one at a
    // time.
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t at = i;
        const char32_t cp = bank::nextCodePoint(utf8, i);
        const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
        // Each character is converted alone, from its own bytes between at and i. This is slow,
        // but runs only for a text already known not to fit.
        if (control || !utf8ToAnsi(utf8.substr(at, i - at))) {
            return bank::describe(cp);
        }
    }
    return std::nullopt;
}

namespace {

// UTF-16 text, little-endian or big-endian: by its byte-order mark (taken
// off), or by an XML declaration's "<?" in UTF-16.
std::optional<QStringConverter::Encoding> utf16Of(std::string_view& bytes) {
    // The view belongs to the caller and is moved past the mark, so the decoder does not see it.
    // The two tests on "<?" below leave the view as it is, since those bytes are text.
    if (bank::startsWith(bytes, "\xFF\xFE")) {
        bytes.remove_prefix(2);
        return QStringConverter::Utf16LE;
    }
    if (bank::startsWith(bytes, "\xFE\xFF")) {
        bytes.remove_prefix(2);
        return QStringConverter::Utf16BE;
    }
    // The length is given because the literal holds null bytes, at which a plain conversion would
    // stop.
    if (bank::startsWith(bytes, std::string_view("<\0?\0", 4))) {
        return QStringConverter::Utf16LE;
    }
    if (bank::startsWith(bytes, std::string_view("\0<\0?", 4))) {
        return QStringConverter::Utf16BE;
    }
    return std::nullopt;
}

std::string tooLargeBank(const std::string& path) {
    return "le fichier " + path +
           " fait plus de 64 Mo : c'est trop pour une banque de questions, il n'est pas lu.";
}

std::string unreadableBank(const std::string& path) {
    return "impossible de lire le fichier " + path + ".";
}

} // namespace

// Gives either the bytes or an error text, not both.
BankFile readBankFile(const std::string& path) {
    WholeFile file = readWholeFile(path, MaxBankBytes);
    switch (file.status) {
    case WholeFile::Status::Read:
        return {std::move(file.bytes), {}};
    case WholeFile::Status::TooLarge:
        return {std::nullopt, tooLargeBank(path)};
    case WholeFile::Status::CannotRead:
        break;
    }
    return {std::nullopt, unreadableBank(path)};
}

// Finds the encoding in one pass through a buffer of 64 KiB, without holding the file in memory.
// The read field becomes true only at the end, so on every early return the error text is what
// counts.
BankFileEncoding bankFileEncoding(const std::string& path) {
    BankFileEncoding found;
    int fd = hostio::openRegularForReading(path);
    if (fd < 0) {
        found.error = unreadableBank(path);
        return found;
    }
    struct stat info {};
    // Refuses a large file before reading it; the running total in the loop catches one that grows
    // or whose size was not told.
    if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) > MaxBankBytes) {
        hostio::closeOnce(fd);
        found.error = tooLargeBank(path);
        return found;
    }
    std::string buffer(std::size_t{64} << 10, '\0');
    std::size_t held = 0; // bytes of a sequence cut by the last read
    std::size_t total = 0;
    bool valid = true;
    bool first = true;
    for (;;) {
        // Reads in behind the bytes held over from the last turn, so that a sequence split between
        // two reads is checked whole.
        const ssize_t n = hostio::readSome(fd, buffer.data() + held, buffer.size() - held);
        if (n < 0) {
            hostio::closeOnce(fd);
            found.error = unreadableBank(path);
            return found;
        }
        total += static_cast<std::size_t>(n);
        if (total > MaxBankBytes) {
            hostio::closeOnce(fd);
            found.error = tooLargeBank(path);
            return found;
        }
        std::string_view bytes(buffer.data(), held + static_cast<std::size_t>(n));
        if (first) {
            first = false;
            // A copy, because utf16Of moves its view past the mark while bytes must still start at
            // the buffer's first byte.
            std::string_view start = bytes;
            if (utf16Of(start)) {
                found.utf16 = true;
                break;
            }
            if (bank::startsWith(bytes, "\xEF\xBB\xBF")) {
                found.skip = 3;
                bytes.remove_prefix(3);
            }
        }
        if (n == 0) {
            // At the end of the file nothing more can complete a sequence, so bytes still held
            // mean that the file is not UTF-8.
            valid = valid && bytes.empty();
            break;
        }
        const std::size_t whole = bank::validUtf8Prefix(bytes, valid);
        // One wrong sequence settles the matter: the rest need not be read.
        if (!valid) {
            break;
        }
        // At most three bytes are held, the longest sequence less one, so the buffer always has
        // room for the next read. memmove is needed because source and target may overlap.
        held = bytes.size() - whole;
        std::memmove(buffer.data(), bytes.data() + whole, held);
    }
    if (!hostio::closeOnce(fd)) {
        found.error = unreadableBank(path);
        return found;
    }
    found.read = true;
    // Windows-1252 is what remains when the bytes are neither marked as UTF-16 nor valid UTF-8; it
    // is not recognised by any sign of its own.
    found.windows1252 = !found.utf16 && !valid;
    return found;
}

// Text already in UTF-8 goes back as the given bytes in the last field, without its mark and with
// the first field empty; converted text fills the first field instead. The second field is true
// for Windows-1252 alone.
DecodedText decodeBankBytes(std::string_view bytes) {
    if (const auto utf16 = utf16Of(bytes)) {
        QStringDecoder decoder(*utf16);
        const QString text =
            decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        const QByteArray utf8 = text.toUtf8();
        return {
            std::string(utf8.constData(), static_cast<std::size_t>(utf8.size())), false, true, {}};
    }
    if (bank::startsWith(bytes, "\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    bool valid = true;
    // No more bytes will come here, so a sequence cut by the end, which leaves valid true, must
    // also be refused: hence the comparison with the size.
    const bool whole = bank::validUtf8Prefix(bytes, valid) == bytes.size();
    if (whole && valid) {
        return {{}, false, false, bytes};
    }
    return {ansiToUtf8(bytes), true, true, {}};
}

namespace {

struct Entity {
    std::string_view name;
    char32_t cp;
};

// The place of a name is its value: entry i stands for U+00A0 + i, so "eacute", at 73, is U+00E9.
// A name added, removed or moved would shift the ones after it.
constexpr std::array<std::string_view, 96> latin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// Characters outside that run, each with its own code. Names differ by case alone in places, as
// "dagger" and "Dagger", so the search must not fold case.
constexpr Entity otherEntities[] = {
    {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},
    {"apos", '\''},     {"euro", 0x20AC},   {"OElig", 0x152},   {"oelig", 0x153},
    {"Scaron", 0x160},  {"scaron", 0x161},  {"Yuml", 0x178},    {"fnof", 0x192},
    {"circ", 0x2C6},    {"tilde", 0x2DC},   {"ndash", 0x2013},  {"mdash", 0x2014},
    {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"sbquo", 0x201A},  {"ldquo", 0x201C},
    {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"dagger", 0x2020}, {"Dagger", 0x2021},
    {"bull", 0x2022},   {"hellip", 0x2026}, {"permil", 0x2030}, {"lsaquo", 0x2039},
    {"rsaquo", 0x203A}, {"trade", 0x2122},  {"Zcaron", 0x17D},  {"zcaron", 0x17E},
    {"thinsp", 0x2009}, {"ensp", 0x2002},   {"emsp", 0x2003},   {"minus", 0x2212}};

std::optional<char32_t> namedEntity(std::string_view name) {
    for (std::size_t i = 0; i < latin1Names.size(); ++i) {
        if (latin1Names[i] == name) {
            return static_cast<char32_t>(0xA0 + i);
        }
    }
    for (const auto& e : otherEntities) {
        if (e.name == name) {
            return e.cp;
        }
    }
    return std::nullopt;
}

// The entity at text[i] ("&...;"): its character and its length.
std::optional<std::pair<char32_t, std::size_t>> entityAt(std::string_view text, std::size_t i) {
    // The longest entity has 10 characters between "&" and ";": looking no
    // further keeps a text of many "&" linear.
    const auto semi = text.substr(0, std::min(text.size(), i + 14)).find(';', i);
    // Refuses "&;" as well, so body[0] below always exists.
    if (semi == std::string_view::npos || semi - i > 12 || semi == i + 1) {
        return std::nullopt;
    }
    const std::string_view body = text.substr(i + 1, semi - i - 1);
    if (body[0] == '#') {
        // For "&#xE9;" the digits are "E9", 14 * 16 + 9 = 233, and the length returned is 6, from
        // "&" to ";" included.
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) {
            return std::nullopt;
        }
        unsigned long value = 0;
        for (char c : digits) {
            int d = -1;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (hex && c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else if (hex && c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            }
            if (d < 0) {
                return std::nullopt;
            }
            value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
            // Tested at each digit, so the value cannot overflow before it is refused.
            if (value > 0x10FFFF) {
                return std::nullopt;
            }
        }
        // Surrogates have no form in UTF-8, and a null is no character of a text.
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) {
            return std::nullopt;
        }
        return std::pair{static_cast<char32_t>(value), semi - i + 1};
    }
    if (const auto cp = namedEntity(body)) {
        return std::pair{*cp, semi - i + 1};
    }
    // The caller then keeps the "&" as an ordinary character, so "R&D;" stays as written.
    return std::nullopt;
}

// A "<" before a blank, a digit or the end of the text is a plain sign: "a < b" and "x<3" keep it.
bool isTagStart(std::string_view text, std::size_t i) {
    if (i + 1 >= text.size()) {
        return false;
    }
    const char c = text[i + 1];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?';
}

// Changes ASCII letters only, byte for byte, so a position found in the result is the same in the
// original. EndTagFinder depends on this.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

} // namespace

namespace {

void noteLoss(std::vector<std::string>* losses, std::string loss) {
    // A null list means that the caller does not want the losses; a loss already listed is not
    // repeated.
    if (losses != nullptr && std::find(losses->begin(), losses->end(), loss) == losses->end()) {
        losses->push_back(std::move(loss));
    }
}

// A link "<a href=...>" to a sound or a video file, which a plain text
// cannot play: the tag's text in lower case.
bool linksToMedia(const std::string& tag) {
    const auto href = tag.find("href");
    if (href == std::string::npos) {
        return false;
    }
    // Skips the equals sign and the opening quote, then stops at the closing quote, a blank, "?"
    // or "#", so "son.mp3?x=1" still ends in ".mp3".
    std::size_t end = tag.find_first_of("\"' >?#", tag.find_first_not_of("= \t\"'", href + 4));
    if (end == std::string::npos) {
        end = tag.size();
    }
    const std::string target = tag.substr(href, end - href);
    static constexpr std::string_view extensions[] = {
        ".mp3", ".wav",  ".ogg", ".oga", ".m4a", ".aac", ".flac", ".mid", ".midi", ".wma", ".mp4",
        ".m4v", ".webm", ".ogv", ".avi", ".mov", ".mpg", ".mpeg", ".wmv", ".flv",  ".swf"};
    return std::any_of(std::begin(extensions), std::end(extensions), [&](std::string_view e) {
        return target.size() > e.size() &&
               target.compare(target.size() - e.size(), e.size(), e) == 0;
    });
}

// What a plain text cannot show of an element that holds no text of its own.
std::string mediaLoss(const std::string& name, const std::string& tag) {
    // An empty answer means that nothing is lost. Only the tag is judged: text between an
    // element's tags is kept by plainTextOfMarkup.
    if (name == "img") {
        return "image abandonnée";
    }
    if (name == "a" && linksToMedia(tag)) {
        return "lien vers un fichier son ou vidéo abandonné (le texte du lien est gardé)";
    }
    static constexpr std::string_view media[] = {"video",  "audio", "object",
                                                 "iframe", "embed", "svg"};
    if (std::find(std::begin(media), std::end(media), name) != std::end(media)) {
        return "élément « " + name + " » abandonné";
    }
    return {};
}

} // namespace

namespace {

// Where the end tag of a script or a style is, searched in the lower-case
// text; the last answer is kept, so that many opening tags with no end take
// one search in all instead of one each.
class EndTagFinder {
public:
    explicit EndTagFinder(std::string_view html) : lower_(lowerAscii(html)) {}

    std::size_t find(const std::string& name, std::size_t from) {
        // There is one slot for "script" and one for any other name, so the cache holds only as
        // long as "style" is the one other name asked for.
        Search& last = searches_[name == "script" ? 0 : 1];
        // An end found at 50 when searching from 10 still answers a search from 20, but not one
        // from 60. A search that found none answers every later start.
        if (!(last.done && from >= last.from &&
              (last.at == std::string::npos || last.at >= from))) {
            last = {true, from, lower_.find("</" + name, from)};
        }
        return last.at;
    }

private:
    struct Search {
        bool done = false;
        std::size_t from = 0;
        std::size_t at = std::string::npos;
    };
    std::string lower_;
    Search searches_[2];
};

} // namespace

// Walks the text once, dropping tags, turning entities into characters and copying the rest:
// "a<br>b &lt; c" becomes "a b < c". losses may be null.
std::string plainTextOfMarkup(std::string_view html, std::vector<std::string>* losses) {
    std::string out;
    std::optional<EndTagFinder> endTags;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        // Must come before the test for tags, which also accepts "<!": a comment may hold a ">"
        // that would end it too soon. A comment with no end takes the rest of the text with it.
        if (c == '<' && bank::startsWith(html.substr(i), "<!--")) {
            const auto end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        if (c == '<' && isTagStart(html, i)) {
            const auto end = html.find('>', i);
            if (end == std::string_view::npos) {
                // A tag never closed by ">" is kept as it stands, with all that follows.
                out.append(html.substr(i));
                break;
            }
            std::string name = lowerAscii(html.substr(i + 1, end - i - 1));
            // Keeps the attributes, which mediaLoss needs to find a link's target, before the name
            // is cut down.
            const std::string tag = name;
            const bool closing = !name.empty() && name[0] == '/';
            if (closing) {
                name.erase(0, 1);
            }
            // The leading slash had to go first, or "/p" would be cut to nothing here. "br/"
            // becomes "br".
            name = name.substr(0, name.find_first_of(" \t\r\n/"));
            if (!closing && (name == "script" || name == "style")) {
                // The finder makes a lower-case copy of the whole text, so it is built only for a
                // text that has a script or a style.
                if (!endTags) {
                    endTags.emplace(html);
                }
                const auto close = endTags->find(name, end);
                if (close != std::string::npos) {
                    // What lies between the two tags is code, not text, and is skipped up to the
                    // end tag's ">".
                    const auto after = html.find('>', close);
                    i = after == std::string_view::npos ? html.size() : after + 1;
                    continue;
                }
                // With no end, dropping it would drop the rest of the text.
                noteLoss(losses, "balise « " + name + " » sans fin : la suite est gardée");
            }
            if (!closing) {
                if (std::string loss = mediaLoss(name, tag); !loss.empty()) {
                    noteLoss(losses, std::move(loss));
                }
            }
            // These tags separate words on a page, opening or closing, so each leaves a blank:
            // "<li>un</li><li>deux</li>" gives "un deux". Others leave none, so "H<sub>2</sub>O"
            // stays "H2O".
            static constexpr std::string_view blocks[] = {"br", "p",  "div", "li",    "tr", "td",
                                                          "th", "h1", "h2",  "h3",    "h4", "h5",
                                                          "h6", "ul", "ol",  "table", "hr"};
            if (std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks)) {
                out += ' ';
            }
            i = end + 1;
            continue;
        }
        if (c == '&') {
            if (const auto entity = entityAt(html, i)) {
                appendUtf8(out, entity->first);
                // Moving past the entity means that it is decoded once: "&amp;lt;" gives the text
                // "&lt;", not "<".
                i += entity->second;
                continue;
            }
        }
        out += c;
        ++i;
    }
    // Line breaks in markup are only blanks, so every run becomes one, including those left by the
    // block tags above.
    return bank::normalizeSpaces(out, true);
}

} // namespace talora::editor
