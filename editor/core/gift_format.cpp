// GIFT, read as Moodle reads it: questions separated by blank lines, "//"
// comment lines, "$CATEGORY:" lines, "::title::", a "[format]" marker, the
// answers between braces; only multiple-choice questions become records.
#include "bank_reading.h"

#include <charconv>

namespace talora::editor::bank {
namespace {

// One character of the source, with whether a backslash protected it. The flag lets later steps
// tell a GIFT sign from the same sign used as plain text.
struct Cell {
    char c;
    bool escaped;
};
using Cells = std::vector<Cell>;

// Resolves the backslashes once for the whole block: a\=b gives three cells, the middle one an
// escaped '='. A sequence shrinks to one cell, so indexes into Cells are not byte offsets. A
// backslash before another character, or at the very end, stays as ordinary text.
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

std::string textOf(const Cells& cells, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < cells.size(); ++i) {
        out += cells[i].c;
    }
    return out;
}

// A position past the end gives false, so callers may look ahead at i + 1 without a bound check of
// their own.
bool isMark(const Cells& cells, std::size_t i, char c) {
    return i < cells.size() && cells[i].c == c && !cells[i].escaped;
}

// Searches from up to but not including to; npos means that no unescaped c is there.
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

enum class TextFormat { Moodle, Html, Plain, Markdown };

std::string reduce(const std::string& text, TextFormat format, int line, std::string_view whose,
                   std::vector<BankNote>& notes) {
    // Plain and Markdown texts do not go through the markup reduction; only their spaces are
    // normalized, and no note can arise from them.
    if (format == TextFormat::Moodle || format == TextFormat::Html) {
        return plainTextNoted(text, line, whose, notes);
    }
    return normalizeSpaces(text, false);
}

// "[html]" and its kind at the start of the question text.
TextFormat takeFormat(const Cells& cells, std::size_t& from, std::size_t to) {
    std::size_t i = from;
    while (i < to && (cells[i].c == ' ' || cells[i].c == '\t' || cells[i].c == '\n')) {
        ++i;
    }
    static constexpr std::pair<std::string_view, TextFormat> markers[] = {
        {"[moodle]", TextFormat::Moodle},
        {"[html]", TextFormat::Html},
        {"[plain]", TextFormat::Plain},
        {"[markdown]", TextFormat::Markdown}};
    // from moves only when a marker matches, so otherwise the text keeps its leading blanks. The
    // limit at to stops the comparison before the opening brace.
    for (const auto& [marker, format] : markers) {
        if (textOf(cells, i, std::min(to, i + marker.size())) == marker) {
            from = i + marker.size();
            return format;
        }
    }
    return TextFormat::Moodle;
}

// Changes ASCII letters only, which is enough for the true/false words it is compared with.
std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

// What Moodle makes of answers that are not a multiple choice.
std::string otherType(const Cells& cells, std::size_t from, std::size_t to) {
    // The order of the tests below matters, since one answer block can satisfy several of them. An
    // empty result means multiple choice.
    const std::string all = trimmed(textOf(cells, from, to));
    if (all.empty()) {
        return "question à texte libre (essai), pas à choix multiple";
    }
    std::size_t first = from;
    while (first < to && (cells[first].c == ' ' || cells[first].c == '\t' ||
                          cells[first].c == '\n' || cells[first].c == '\r')) {
        ++first;
    }
    if (isMark(cells, first, '#')) {
        return "question numérique, pas à choix multiple";
    }
    // A '~' settles it as multiple choice. This must come before the '=' test, because {=Paris
    // ~Lyon} holds both signs.
    if (findMark(cells, '~', from, to) != std::string::npos) {
        return {};
    }
    bool arrow = false;
    for (std::size_t i = from; i + 1 < to; ++i) {
        arrow = arrow || (isMark(cells, i, '-') && isMark(cells, i + 1, '>'));
    }
    // Without a '~', "=France -> Paris" is a matching question, while "=Paris" falls through to
    // the short answer at the end.
    if (findMark(cells, '=', from, to) != std::string::npos && arrow) {
        return "question d'appariement, pas à choix multiple";
    }
    // Feedback is cut off before the comparison, so "T#Well done" is still recognized as true or
    // false.
    const std::size_t hash = findMark(cells, '#', from, to);
    const std::string head =
        upper(trimmed(textOf(cells, from, hash == std::string::npos ? to : hash)));
    if (head == "T" || head == "F" || head == "TRUE" || head == "FALSE") {
        return "question vrai ou faux, pas à choix multiple";
    }
    return "question à réponse courte, pas à choix multiple";
}

// Reads title, question text and answers in that order, each step starting where the previous one
// stopped. A step that fails returns at once with reason set, and what was filled before stays in
// the candidate. An empty reason means that the block was read to its end.
Candidate readQuestion(const std::string& block, int line, std::vector<BankNote>& notes) {
    Candidate c;
    c.line = line;
    const Cells cells = cellsOf(block);
    std::size_t p = 0;
    while (p < cells.size() && (cells[p].c == ' ' || cells[p].c == '\t' || cells[p].c == '\n')) {
        ++p;
    }
    // In "::Capitals::Which city?" p ends up on the 'W'. An escaped colon inside the title does
    // not close it.
    if (isMark(cells, p, ':') && isMark(cells, p + 1, ':')) {
        std::size_t end = p + 2;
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
    std::size_t textFrom = p;
    const TextFormat format = takeFormat(cells, textFrom, open);
    std::string raw = textOf(cells, textFrom, open);
    // Text after the braces makes a gap in the sentence: "Paris is {=in ~on} France" becomes
    // "Paris is _____ France".
    if (!blank(cells, close + 1, cells.size())) {
        raw += "_____" + textOf(cells, close + 1, cells.size()); // a missing word
    }
    c.text = reduce(raw, format, line, "de la question", notes);

    // The answers run to the closing brace unless general feedback cuts them short. Stopping there
    // keeps an '=' or '~' inside that feedback from being taken for an answer.
    std::size_t answersEnd = close;
    // "####" starts the general feedback.
    for (std::size_t i = open + 1; i + 3 < close; ++i) {
        if (isMark(cells, i, '#') && isMark(cells, i + 1, '#') && isMark(cells, i + 2, '#') &&
            isMark(cells, i + 3, '#')) {
            if (!blank(cells, i + 4, close)) {
                notes.push_back({line, "rétroaction générale abandonnée"});
            }
            answersEnd = i;
            break;
        }
    }
    if (const std::string other = otherType(cells, open + 1, answersEnd); !other.empty()) {
        c.reason = other;
        return c;
    }
    // Each unescaped '=' or '~' opens an answer that runs to the next mark or to answersEnd. In
    // {=Paris#yes ~Lyon} the first answer is "Paris", with "yes" as its feedback.
    std::vector<std::size_t> marks;
    for (std::size_t i = open + 1; i < answersEnd; ++i) {
        if (isMark(cells, i, '=') || isMark(cells, i, '~')) {
            marks.push_back(i);
        }
    }
    // front() needs at least one mark, and there is one: otherType returns an empty string only
    // after finding a '~' in this same range.
    if (!blank(cells, open + 1, marks.front())) {
        c.reason = "texte avant la première réponse entre les accolades";
        return c;
    }
    for (std::size_t n = 0; n < marks.size(); ++n) {
        const std::size_t from = marks[n];
        const std::size_t to = n + 1 < marks.size() ? marks[n + 1] : answersEnd;
        std::size_t at = from + 1;
        // The sign decides only when no weight follows. A weight overrides it: "~%50%Lyon" counts
        // as correct and "~%-50%Lyon" does not.
        bool correct = cells[from].c == '=';
        if (isMark(cells, at, '%')) {
            const std::size_t end = findMark(cells, '%', at + 1, to);
            const auto weight =
                end == std::string::npos ? std::nullopt : weightOf(textOf(cells, at + 1, end));
            if (!weight) {
                c.reason = "poids illisible à la réponse " + std::to_string(n + 1);
                return c;
            }
            correct = *weight > 0;
            // Reached only with a readable weight, so end is a real position here and not npos.
            at = end + 1;
        }
        const std::size_t hash = findMark(cells, '#', at, to);
        if (hash != std::string::npos && !blank(cells, hash + 1, to)) {
            notes.push_back(
                {line, "rétroaction de la réponse " + std::to_string(n + 1) + " abandonnée"});
        }
        c.answers.push_back({reduce(textOf(cells, at, hash == std::string::npos ? to : hash),
                                    format, line, "de la réponse " + std::to_string(n + 1), notes),
                             correct});
    }
    return c;
}

} // namespace

// Splits the text into blocks at blank lines and reads each block as one question. A blank line
// between the braces therefore ends the question early, and its first part is refused for want of
// a closing brace.
std::vector<Candidate> readGift(std::string_view utf8, std::vector<BankNote>& notes) {
    const auto lines = splitLines(utf8);
    std::vector<Candidate> out;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (trimmed(lines[i].text).empty()) {
            ++i;
            continue;
        }
        std::string block;
        int first = 0;
        for (; i < lines.size() && !trimmed(lines[i].text).empty(); ++i) {
            const std::string t = trimmed(lines[i].text);
            // A comment line is dropped without ending the block, so it may stand in the middle of
            // a question.
            if (startsWith(t, "//")) {
                continue;
            }
            // Recognized only before the first kept line; later in the block such a line is part
            // of the question.
            if (first == 0 && startsWith(t, "$CATEGORY:")) {
                continue; // a category: the question bank's folders
            }
            if (first == 0) {
                first = lines[i].number;
            }
            // The line goes in untrimmed, and the newline keeps words on neighbouring lines apart.
            block += lines[i].text;
            block += '\n';
        }
        // A block made only of comments and categories leaves first at 0 and yields no candidate.
        if (first != 0) {
            out.push_back(readQuestion(block, first, notes));
        }
    }
    return out;
}

} // namespace talora::editor::bank
