// GIFT, read as Moodle reads it: questions separated by blank lines, "//"
// comment lines, "$CATEGORY:" lines, "::title::", a "[format]" marker on the
// question and on each answer, the answers between braces with their marks
// and weights; multiple-choice and true or false questions become records.
#include "bank_reading.h"

#include <charconv>

namespace talora::editor::bank {
namespace {

// One character of a question and whether a backslash stood before it. The flag lets "\=" stay
// text while a bare "=" opens an answer.
struct Cell {
    char c;
    bool escaped;
};
using Cells = std::vector<Cell>;

// A backslash and the mark after it become one escaped cell, so positions count cells and not
// bytes: the four bytes "a\=b" give three cells. The letter n after a backslash gives an escaped
// line break. A backslash before another character, or at the very end, stays as text.
Cells cellsOf(std::string_view text) {
    Cells cells;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (std::string_view("~=#{}:\\").find(next) != std::string_view::npos) {
                cells.push_back({next, true});
                ++i;
                continue;
            }
            if (next == 'n') {
                cells.push_back({'\n', true});
                ++i;
                continue;
            }
        }
        cells.push_back({text[i], false});
    }
    return cells;
}

// Takes the cells from "from" up to but not including "to"; a range past the end gives an empty
// string. The escaped flags are lost here, so marks have to be looked for in the cells before the
// text is taken.
std::string textOf(const Cells& cells, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < cells.size(); ++i) {
        out += cells[i].c;
    }
    return out;
}

// An index past the end is simply no mark, which lets callers test i + 1 without checking the size
// first.
bool isMark(const Cells& cells, std::size_t i, char c) {
    return i < cells.size() && cells[i].c == c && !cells[i].escaped;
}

std::size_t findMark(const Cells& cells, char c, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < cells.size(); ++i) {
        if (isMark(cells, i, c)) {
            return i;
        }
    }
    return std::string::npos;
}

bool blank(const Cells& cells, std::size_t from, std::size_t to) {
    return trimmed(textOf(cells, from, to)).empty();
}

// The end is not checked against the number of cells: "to" must not exceed it. When there are only
// blanks, "to" itself is returned.
std::size_t skipBlanks(const Cells& cells, std::size_t i, std::size_t to) {
    while (i < to &&
           (cells[i].c == ' ' || cells[i].c == '\t' || cells[i].c == '\n' || cells[i].c == '\r')) {
        ++i;
    }
    return i;
}

// The answers' text before their first "#" (the feedback), trimmed.
std::string headBeforeFeedback(const Cells& cells, std::size_t from, std::size_t to) {
    const std::size_t hash = findMark(cells, '#', from, to);
    return trimmed(textOf(cells, from, hash == std::string::npos ? to : hash));
}

// "T", "TRUE", "F" or "FALSE" (Moodle knows no other spelling), with its
// feedback after a "#": the answers of a true or false question.
bool isTrueFalse(const Cells& cells, std::size_t from, std::size_t to) {
    // The whole head must match, capitals included: "T#Bravo" has the head "T" and passes, "True"
    // does not and ends up as a short answer.
    const std::string head = headBeforeFeedback(cells, from, to);
    return head == "T" || head == "F" || head == "TRUE" || head == "FALSE";
}

// What Moodle makes of answers that are not a multiple choice; empty for a
// multiple choice or a true or false question.
std::string otherType(const Cells& cells, std::size_t from, std::size_t to) {
    // The order of the tests decides the type: a leading "#" wins over a "~", and a "~" wins over
    // an arrow, so a multiple choice may have "->" in its answers.
    const std::string all = trimmed(textOf(cells, from, to));
    if (all.empty()) {
        return "question à texte libre (essai), pas à choix multiple";
    }
    if (isMark(cells, skipBlanks(cells, from, to), '#')) {
        return "question numérique, pas à choix multiple";
    }
    if (findMark(cells, '~', from, to) != std::string::npos) {
        return {};
    }
    bool arrow = false;
    for (std::size_t i = from; i + 1 < to; ++i) {
        arrow = arrow || (isMark(cells, i, '-') && isMark(cells, i + 1, '>'));
    }
    if (findMark(cells, '=', from, to) != std::string::npos && arrow) {
        return "question d'appariement, pas à choix multiple";
    }
    if (isTrueFalse(cells, from, to)) {
        return {};
    }
    // What is left has no "~", such as "=Paris =paris": only accepted spellings, with no wrong
    // answer to propose.
    return "question à réponse courte, pas à choix multiple";
}

// The end of a weight "%50%", "%-33.33333%" at `at` (the closing "%"), as
// Moodle recognises one: "%", any "-", one or two digits, an optional point
// and digits, "%". npos when there is none.
std::size_t weightEnd(const Cells& cells, std::size_t at, std::size_t to) {
    const auto digit = [&](std::size_t i) {
        return i < to && cells[i].c >= '0' && cells[i].c <= '9';
    };
    if (!isMark(cells, at, '%')) {
        return std::string::npos;
    }
    std::size_t i = at + 1;
    while (i < to && cells[i].c == '-') {
        ++i;
    }
    if (!digit(i)) {
        return std::string::npos;
    }
    ++i;
    if (digit(i)) {
        ++i;
    }
    // The point being optional, the digits after it may follow directly: in "%100%" the first two
    // digits are taken above and the third by the loop below. "%.5%" has already failed for want
    // of a digit.
    if (i < to && cells[i].c == '.') {
        ++i;
    }
    while (digit(i)) {
        ++i;
    }
    return i < to && cells[i].c == '%' ? i : std::string::npos;
}

// An answer's text in its format: its own marker, else the question's.
std::string answerText(std::string raw, TextFormat questionFormat, int line, int number,
                       std::vector<BankNote>& notes) {
    raw = trimmed(raw);
    const TextFormat format = takeFormatMarker(raw).value_or(questionFormat);
    return textInFormat(raw, format, line, "de la réponse " + std::to_string(number), notes);
}

// A true or false question: the two proposals "Vrai" and "Faux", the one
// Moodle takes for right being the key.
void readTrueFalse(const Cells& cells, std::size_t from, std::size_t to, Candidate& c,
                   std::vector<BankNote>& notes) {
    // Called once otherType has let the answers through and no "~" was found, so a head that is
    // neither "T" nor "TRUE" is "F" or "FALSE".
    const std::string head = headBeforeFeedback(cells, from, to);
    const bool truth = head == "T" || head == "TRUE";
    const std::size_t hash = findMark(cells, '#', from, to);
    c.single = true;
    c.answers = {{"Vrai", truth ? 1.0 : 0.0, 1}, {"Faux", truth ? 0.0 : 1.0, 2}};
    notes.push_back({c.line, "question vrai ou faux : importée avec les deux propositions "
                             "« Vrai » et « Faux »"});
    if (hash != std::string::npos) {
        std::string feedback;
        for (std::size_t i = hash + 1; i < to; ++i) {
            // Further "#" marks count as blanks, so that "T##" gives no note of a lost feedback.
            feedback += isMark(cells, i, '#') ? ' ' : cells[i].c;
        }
        if (!trimmed(feedback).empty()) {
            notes.push_back({c.line, "rétroaction de la question vrai ou faux abandonnée"});
        }
    }
}

// Cuts the block into title, text and answers, then reads the answers one by one. A block that
// cannot be taken comes back early with its reason filled in; notes pushed before that stay in the
// list.
Candidate readQuestion(const std::string& block, int line, std::vector<BankNote>& notes) {
    Candidate c;
    c.line = line;
    const Cells cells = cellsOf(block);
    std::size_t p = skipBlanks(cells, 0, cells.size());
    if (isMark(cells, p, ':') && isMark(cells, p + 1, ':')) {
        std::size_t end = p + 2;
        // Only a double colon closes the title, so a single one may stand in it. The title is
        // dropped: after "::Capitale::Quelle", p is on the "Q".
        while (end < cells.size() && !(isMark(cells, end, ':') && isMark(cells, end + 1, ':'))) {
            ++end;
        }
        if (end >= cells.size()) {
            c.reason = "titre « :: » sans sa fin « :: »";
            return c;
        }
        p = end + 2;
    }
    const std::size_t open = findMark(cells, '{', p, cells.size());
    if (open == std::string::npos) {
        c.reason = "pas de réponses entre accolades (une description, pas une question)";
        return c;
    }
    const std::size_t close = findMark(cells, '}', open + 1, cells.size());
    if (close == std::string::npos) {
        c.reason = "accolade fermante « } » manquante";
        return c;
    }
    if (findMark(cells, '{', close + 1, cells.size()) != std::string::npos) {
        c.reason = "deux paires d'accolades : une ligne vide doit séparer deux questions";
        return c;
    }
    std::string raw = textOf(cells, p, open);
    // Text after the closing brace means the answers fill a gap: "La ville est {=Paris ~Lyon} ici"
    // becomes "La ville est _____ ici".
    if (!blank(cells, close + 1, cells.size())) {
        raw += "_____" + textOf(cells, close + 1, cells.size()); // a missing word
    }
    raw = trimmed(raw);
    // This format also serves the answers that carry no marker of their own.
    const TextFormat format = takeFormatMarker(raw).value_or(TextFormat::Moodle);
    c.text = textInFormat(raw, format, line, "de la question", notes);

    // Without a general feedback the answers run to the closing brace. The search goes backwards
    // with i just after the four "#", and its lower bound keeps i - 4 from going before the
    // opening brace.
    std::size_t answersEnd = close;
    // The last "####" starts the general feedback.
    for (std::size_t i = close; i >= open + 4; --i) {
        if (isMark(cells, i - 4, '#') && isMark(cells, i - 3, '#') && isMark(cells, i - 2, '#') &&
            isMark(cells, i - 1, '#')) {
            if (!blank(cells, i, close)) {
                notes.push_back({line, "rétroaction générale abandonnée"});
            }
            answersEnd = i - 4;
            break;
        }
    }
    // The type is judged once the general feedback is cut off, so "{####Merci}" counts as empty
    // answers, an essay.
    if (const std::string other = otherType(cells, open + 1, answersEnd); !other.empty()) {
        c.reason = other;
        return c;
    }
    if (findMark(cells, '~', open + 1, answersEnd) == std::string::npos) {
        readTrueFalse(cells, open + 1, answersEnd, c, notes);
        return c;
    }
    // An "=" anywhere makes a single-answer question.
    c.single = findMark(cells, '=', open + 1, answersEnd) != std::string::npos;
    // Each answer runs from its mark to the next one, or to answersEnd. A "~" was found above, so
    // the list has at least one entry and front() below is valid.
    std::vector<std::size_t> marks;
    for (std::size_t i = open + 1; i < answersEnd; ++i) {
        if (isMark(cells, i, '=') || isMark(cells, i, '~')) {
            marks.push_back(i);
        }
    }
    if (!blank(cells, open + 1, marks.front())) {
        c.reason = "texte avant la première réponse entre les accolades";
        return c;
    }
    int number = 0;
    for (std::size_t n = 0; n < marks.size(); ++n) {
        const std::size_t from = marks[n];
        const std::size_t to = n + 1 < marks.size() ? marks[n + 1] : answersEnd;
        // "~=Paris": the right answer's mark after a wrong answer's, which
        // Moodle reads as "=Paris".
        if (cells[from].c == '~' && to < answersEnd && isMark(cells, to, '=') &&
            blank(cells, from + 1, to)) {
            // Skipped before the number goes up, so the numbers in the notes count only the
            // answers kept.
            continue;
        }
        ++number;
        std::size_t at = skipBlanks(cells, from + 1, to);
        double fraction = 0;
        if (cells[from].c == '=') {
            fraction = 1;
            if (weightEnd(cells, at, to) != std::string::npos) {
                notes.push_back({line, "la réponse " + std::to_string(number) +
                                           " a un poids après « = » : Moodle la compte juste à "
                                           "100 % et laisse le poids dans son texte"});
            }
        } else if (const std::size_t end = weightEnd(cells, at, to); end != std::string::npos) {
            // For "~%-50%Lyon" the text between the percent signs is "-50", the fraction becomes
            // -0.5 and the answer's text starts at the "L". The form test allows several "-", so
            // the conversion can still fail and refuse the question.
            const auto weight = weightOf(textOf(cells, at + 1, end));
            if (!weight) {
                c.reason = "poids illisible à la réponse " + std::to_string(number);
                return c;
            }
            fraction = *weight / 100;
            at = end + 1;
        } else if (isMark(cells, at, '%') &&
                   findMark(cells, '%', at + 1, to) != std::string::npos) {
            // The fraction stays 0 and "at" does not move. A lone "%" at the start, as in "~%
            // restant", is ordinary text and gives no note.
            notes.push_back({line, "la réponse " + std::to_string(number) +
                                       " commence par un poids que Moodle ne lit pas : il reste "
                                       "dans son texte, et la réponse est fausse"});
        }
        const std::size_t hash = findMark(cells, '#', at, to);
        if (hash != std::string::npos && !blank(cells, hash + 1, to)) {
            notes.push_back(
                {line, "rétroaction de la réponse " + std::to_string(number) + " abandonnée"});
        }
        c.answers.push_back({answerText(textOf(cells, at, hash == std::string::npos ? to : hash),
                                        format, line, number, notes),
                             fraction, number});
    }
    return c;
}

} // namespace

// Gathers lines into a block until a blank line and hands each block to readQuestion, refused
// questions being returned too, with their reason.
std::vector<Candidate> readGift(std::string_view utf8, std::vector<BankNote>& notes,
                                ImportProgress* progress) {
    std::vector<Candidate> out;
    LineCursor lines(utf8);
    Line line;
    std::string block;
    int first = 0; // the line of the block's question, 0 before it
    const auto endBlock = [&] {
        // Several blank lines in a row, or a block of comments alone, add nothing because first is
        // still 0.
        if (first != 0) {
            out.push_back(readQuestion(block, first, notes));
        }
        block.clear();
        first = 0;
    };
    while (lines.next(line)) {
        if (!goOn(progress, lines.offset(), utf8.size())) {
            // When stopped, the questions read so far are returned and the block under way is
            // dropped.
            return out;
        }
        const std::string t = trimmed(line.text);
        if (t.empty()) {
            endBlock();
            continue;
        }
        if (startsWith(t, "//")) {
            // A comment line does not end the block: the question goes on with the line after it.
            continue;
        }
        // Tested only between questions; inside a block such a line is part of the question.
        if (first == 0 && startsWith(t, "$CATEGORY:")) {
            continue; // a category: the question bank's folders
        }
        if (first == 0) {
            first = line.number;
        }
        block += line.text;
        block += '\n';
    }
    // The last question may have no blank line after it.
    endBlock();
    return out;
}

namespace {

// Markup our reader would reduce: such a text is written as plain text.
bool needsPlain(const std::string& utf8) {
    return utf8.find_first_of("<&\t") != std::string::npos ||
           utf8.find("  ") != std::string::npos || startsWith(utf8, "[") || trimmed(utf8) != utf8;
}

// A text that starts like a format marker, which Moodle would take off.
bool startsWithMarker(const std::string& utf8) {
    for (std::string_view marker : {"[moodle]", "[html]", "[plain]", "[markdown]"}) {
        if (startsWith(utf8, marker)) {
            return true;
        }
    }
    return false;
}

// Escapes the same characters that cellsOf takes back: "a=b" is written "a\=b" and read as "a=b".
std::string giftEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("~=#{}:\\").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

} // namespace

std::string writeGiftQuestion(const std::string& text, const std::vector<Filled>& filled) {
    const std::size_t correct = correctCount(filled);
    const std::size_t wrong = filled.size() - correct;
    // One text that needs it makes the whole question plain, since answers without a marker take
    // the question's format.
    bool plain = needsPlain(text);
    for (const auto& f : filled) {
        plain = plain || needsPlain(f.text);
    }
    std::string out = "::" + giftEscaped(defaultQuestionName(text)) + "::";
    out += plain ? "[plain]" : "";
    out += giftEscaped(text) + " {\n";
    // With no right answer or several, each proposal is written with a weight instead of "=" or
    // "~".
    const bool single = correct == 1;
    for (const auto& f : filled) {
        std::string mark;
        if (!single) {
            mark = "~%" + weightOfProposal(f, correct, wrong) + "%";
        } else if (f.correct) {
            mark = "=";
        } else {
            // A wrong answer such as "%5% de sel" would have its start read as a weight; the "%0%"
            // put before it takes that place and leaves the text whole.
            mark = f.text[0] == '%' ? "~%0%" : "~";
        }
        // Moodle takes a marker off the start of an answer; a key's "%" is
        // kept by a marker of its own.
        if (startsWithMarker(f.text) || (single && f.correct && f.text[0] == '%')) {
            mark += "[plain]";
        }
        // Only the text is escaped; the mark has to stay bare to be read as one.
        out += "\t" + mark + giftEscaped(f.text) + "\n";
    }
    // The blank line separates this question from the next one.
    out += "}\n\n";
    return out;
}

} // namespace talora::editor::bank
