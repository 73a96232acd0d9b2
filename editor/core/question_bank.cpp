/*
 * Recognises, reads and writes question-bank text. An import decodes the bytes to UTF-8 once, lets
 * the reader of the given format turn them into candidates, and leaves takeCandidates to fill the
 * result from these. An export goes question by question: filledProposals first refuses what no
 * format can hold, then the Aiken checks refuse what that format would not give back, and the rest
 * is written in the chosen syntax. Question numbers count from 1 and include the refused ones, so
 * a number in the output, in leftOut or in notes points to the same place in the questionnaire.
 */
#include "question_bank.h"

#include "ansi.h"
#include "bank_reading.h"

#include <QXmlStreamWriter>

#include <algorithm>

namespace talora::editor {

using bank::startsWith;
using bank::trimmed;

// Lowers ASCII letters by hand, so the result does not depend on the locale. "xml" is a second
// spelling of "moodle-xml"; bankFormatName gives back the long one.
std::optional<BankFormat> bankFormatNamed(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (lower == "gift") {
        return BankFormat::Gift;
    }
    if (lower == "aiken") {
        return BankFormat::Aiken;
    }
    if (lower == "moodle-xml" || lower == "xml") {
        return BankFormat::MoodleXml;
    }
    return std::nullopt;
}

std::string_view bankFormatName(BankFormat format) {
    switch (format) {
    case BankFormat::Gift:
        return "gift";
    case BankFormat::Aiken:
        return "aiken";
    case BankFormat::MoodleXml:
        break;
    }
    return "moodle-xml";
}

// Drops the folder part, then lets the extension decide before the bytes are looked at:
// "bank/Quiz.GIFT" becomes "quiz.gift" and gives Gift whatever the file holds.
BankFormat detectBankFormat(std::string_view fileName, std::string_view bytes) {
    std::string name(fileName.substr(
        fileName.rfind('/') == std::string_view::npos ? 0 : fileName.rfind('/') + 1));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const auto endsWith = [&](std::string_view suffix) {
        return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
    };
    if (endsWith(".gift")) {
        return BankFormat::Gift;
    }
    if (endsWith(".xml")) {
        return BankFormat::MoodleXml;
    }
    if (endsWith(".aiken")) {
        return BankFormat::Aiken;
    }
    const std::string text = decodeBankBytes(bytes).utf8;
    if (startsWith(trimmed(text.substr(0, 4096)), "<")) {
        return BankFormat::MoodleXml;
    }
    bool braces = false;
    for (const auto& line : bank::splitLines(text)) {
        const std::string t = trimmed(line.text);
        // A brace inside a // comment must not make the text look like GIFT.
        if (startsWith(t, "//")) {
            continue;
        }
        // An ANSWER: line settles it at once, even after a brace: a question on "{x}" followed by
        // "ANSWER: B" is Aiken. That is why a brace is merely remembered until the last line.
        if (startsWith(t, "ANSWER:")) {
            return BankFormat::Aiken;
        }
        braces = braces || t.find('{') != std::string::npos;
    }
    // A text with neither sign, an empty one included, is taken as Aiken.
    return braces ? BankFormat::Gift : BankFormat::Aiken;
}

BankImport importQuestionBank(std::string_view bytes, BankFormat format) {
    BankImport result;
    result.format = format;
    const DecodedText decoded = decodeBankBytes(bytes);
    result.readAsWindows1252 = decoded.windows1252;
    std::vector<bank::Candidate> candidates;
    switch (format) {
    case BankFormat::Gift:
        // The reader adds its notes straight to the result, while its questions wait as candidates
        // for takeCandidates below.
        candidates = bank::readGift(decoded.utf8, result.notes);
        break;
    case BankFormat::Aiken:
        candidates = bank::readAiken(decoded.utf8, result.notes);
        break;
    case BankFormat::MoodleXml:
        candidates = bank::readMoodleXml(decoded.utf8, result.notes);
        break;
    }
    bank::takeCandidates(std::move(candidates), result);
    return result;
}

namespace {

// A proposal that will be written. Its text is not empty, which lets giftQuestion look at the
// first character.
struct Filled {
    std::string text; // UTF-8
    bool correct = false;
};

// The question's filled proposals in order, or why no format can hold it as
// it stands.
std::string filledProposals(const EditedQuestion& q, std::vector<Filled>& filled) {
    filled.clear();
    for (const auto& p : q.proposals) {
        if (p.text.empty()) {
            // A ticked empty slot cannot be skipped like the others: the export would lose a
            // correct answer without a word.
            if (p.correct) {
                return "une proposition vide est cochée correcte";
            }
            continue;
        }
        filled.push_back({ansiToUtf8(p.text), p.correct});
    }
    if (filled.empty()) {
        return "aucune proposition";
    }
    // Looks at the Windows-1252 bytes, before conversion: control codes, and the five values that
    // code page leaves unassigned. Tabs and line ends fall under 0x20, so a text that passes holds
    // on one line, as the Aiken layout needs. The cast matters where char is signed: é, 0xE9,
    // would be negative and count as below 0x20.
    const auto control = [](const std::string& s) {
        return std::any_of(s.begin(), s.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 ||
                   b == 0x9D;
        });
    };
    if (control(q.text) || std::any_of(q.proposals.begin(), q.proposals.end(),
                                       [&](const EditedProposal& p) { return control(p.text); })) {
        return "caractère de contrôle dans un texte";
    }
    return {};
}

// Finds the last filled slot, then looks for an empty one before it. With slots 0 and 2 filled,
// last is 2 and slot 1 makes it true; empty slots after the last filled one do not count, since
// leaving them out shifts no letter.
bool holesBetween(const EditedQuestion& q) {
    int last = -1;
    for (int k = 0; k < ProposalCount; ++k) {
        if (!q.proposals[static_cast<std::size_t>(k)].text.empty()) {
            last = k;
        }
    }
    for (int k = 0; k < last; ++k) {
        if (q.proposals[static_cast<std::size_t>(k)].text.empty()) {
            return true;
        }
    }
    return false;
}

// Markup our reader would reduce: such a text is written as plain text.
bool needsPlain(const std::string& utf8) {
    return utf8.find_first_of("<&\t") != std::string::npos ||
           utf8.find("  ") != std::string::npos || startsWith(utf8, "[") || trimmed(utf8) != utf8;
}

// Puts a backslash before each character that has a meaning in GIFT, the backslash included: "1:2"
// becomes "1\:2".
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

// Moodle's own weights for one correct answer of n.
std::string_view shareOf(std::size_t n) {
    static constexpr std::string_view shares[] = {"100", "100",      "50",       "33.33333", "25",
                                                  "20",  "16.66667", "14.28571", "12.5"};
    // The index is the number of correct answers, so 3 gives 33.33333. Entry 0 just fills the
    // place: a share is asked for when a proposal is correct, so n is at least 1.
    return shares[std::min<std::size_t>(n, 8)];
}

std::string giftQuestion(int number, const std::string& text, const std::vector<Filled>& filled) {
    const std::size_t correct = static_cast<std::size_t>(
        std::count_if(filled.begin(), filled.end(), [](const Filled& f) { return f.correct; }));
    // The [plain] tag stands at the head of the question and covers its answers too, so one text
    // that needs it is enough.
    bool plain = needsPlain(text);
    for (const auto& f : filled) {
        plain = plain || needsPlain(f.text);
    }
    std::string out = "::Question " + std::to_string(number) + "::";
    out += plain ? "[plain]" : "";
    out += giftEscaped(text) + " {\n";
    // A lone correct proposal is kept out of the = form, because GIFT reads a block holding just =
    // answers as a short-answer question; written ~%100% it stays multiple choice.
    const bool single = correct == 1 && filled.size() > 1;
    for (const auto& f : filled) {
        std::string mark;
        if (single) {
            mark = f.correct ? "=" : "~";
            // A text that starts with % would be taken for a weight, so an explicit weight goes
            // before it: a wrong "%5" is written ~%0%%5.
            if (!f.text.empty() && f.text[0] == '%') {
                mark += f.correct ? "%100%" : "%0%";
            }
        } else if (f.correct) {
            mark = "~%" + std::string(shareOf(correct)) + "%";
        } else {
            mark = f.text[0] == '%' ? "~%0%" : "~";
        }
        out += "\t" + mark + giftEscaped(f.text) + "\n";
    }
    out += "}\n\n";
    return out;
}

// What the Aiken reader would not read back as this question's text or answer.
bool aikenAmbiguous(const std::string& utf8) {
    // Aiken has no escape sign, so such a question is refused rather than altered. "B) oui" has
    // the shape of an option, a capital, a dot or bracket, then a blank; "A.b" does not.
    if (utf8.empty() || trimmed(utf8) != utf8 || startsWith(utf8, "ANSWER")) {
        return true;
    }
    return utf8.size() >= 3 && utf8[0] >= 'A' && utf8[0] <= 'Z' &&
           (utf8[1] == '.' || utf8[1] == ')') && (utf8[2] == ' ' || utf8[2] == '\t');
}

QString qs(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string fractionText(std::size_t correct) {
    return std::string(shareOf(correct));
}

} // namespace

BankExport exportQuestionBank(const EditedQuestionnaire& questionnaire, BankFormat format) {
    BankExport result;
    QByteArray xmlBytes;
    QXmlStreamWriter xml(&xmlBytes);
    // The writer is made for every format but gets content for XML alone; its buffer is copied to
    // the result at the end.
    if (format == BankFormat::MoodleXml) {
        xml.setAutoFormatting(true);
        xml.setAutoFormattingIndent(2);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("quiz"));
    } else if (format == BankFormat::Gift) {
        result.bytes += "// Questionnaire exporté par TALOEDIT\n\n";
    }
    int number = 0;
    for (const auto& q : questionnaire.questions) {
        ++number;
        std::vector<Filled> filled;
        if (std::string why = filledProposals(q, filled); !why.empty()) {
            result.leftOut.push_back({number, std::move(why)});
            continue;
        }
        const std::string text = ansiToUtf8(q.text);
        const std::size_t correct = static_cast<std::size_t>(
            std::count_if(filled.begin(), filled.end(), [](const Filled& f) { return f.correct; }));
        if (format == BankFormat::Aiken) {
            if (correct != 1) {
                result.leftOut.push_back(
                    {number, correct == 0
                                 ? "aucune proposition correcte : Aiken en veut une"
                                 : std::to_string(correct) +
                                       " propositions correctes : Aiken n'en tient qu'une"});
                continue;
            }
            // Proposals need just the check on blanks: each is written after its own letter, so it
            // cannot pass for an ANSWER line.
            if (aikenAmbiguous(text) ||
                std::any_of(filled.begin(), filled.end(),
                            [](const Filled& f) { return trimmed(f.text) != f.text; })) {
                result.leftOut.push_back(
                    {number, "un texte se relirait autrement en Aiken (vide, blancs aux bouts, "
                             "ou commençant comme une réponse ou par ANSWER)"});
                continue;
            }
        }
        if (holesBetween(q)) {
            result.notes.push_back({number, "propositions vides entre des propositions remplies "
                                            "omises"});
        }
        switch (format) {
        case BankFormat::Gift:
            result.bytes += giftQuestion(number, text, filled);
            break;
        case BankFormat::Aiken: {
            result.bytes += text + "\n";
            char letter = 'A';
            char key = 'A';
            // Letters follow the filled proposals, not the slots: with slots 0 and 2 filled and
            // slot 2 correct, the lines are A and B and the key is B. The count check above
            // ensures that exactly one letter lands in key.
            for (const auto& f : filled) {
                result.bytes += std::string(1, letter) + ". " + f.text + "\n";
                if (f.correct) {
                    key = letter;
                }
                ++letter;
            }
            result.bytes += std::string("ANSWER: ") + key + "\n\n";
            break;
        }
        case BankFormat::MoodleXml: {
            xml.writeComment(QStringLiteral(" question: %1 ").arg(number));
            xml.writeStartElement(QStringLiteral("question"));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
            xml.writeStartElement(QStringLiteral("name"));
            xml.writeTextElement(QStringLiteral("text"), QStringLiteral("Question %1").arg(number));
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("questiontext"));
            // Marks the text as not being HTML, so a < in it is no tag; the stream writer does the
            // XML escaping itself.
            xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
            xml.writeTextElement(QStringLiteral("text"), qs(text));
            xml.writeEndElement();
            xml.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1"));
            xml.writeTextElement(QStringLiteral("single"),
                                 correct == 1 ? QStringLiteral("true") : QStringLiteral("false"));
            xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("false"));
            xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("abc"));
            for (const auto& f : filled) {
                xml.writeStartElement(QStringLiteral("answer"));
                xml.writeAttribute(QStringLiteral("fraction"),
                                   f.correct ? qs(fractionText(correct)) : QStringLiteral("0"));
                xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
                xml.writeTextElement(QStringLiteral("text"), qs(f.text));
                xml.writeEndElement();
            }
            xml.writeEndElement();
            break;
        }
        }
    }
    // Closes the quiz element before the copy, as the buffer holds an unfinished document until
    // then.
    if (format == BankFormat::MoodleXml) {
        xml.writeEndElement();
        xml.writeEndDocument();
        result.bytes.assign(xmlBytes.constData(), static_cast<std::size_t>(xmlBytes.size()));
    }
    return result;
}

} // namespace talora::editor
