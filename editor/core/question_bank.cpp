/*
 * Reads question banks in three Moodle formats into questionnaires, writes questionnaires back
 * out, and words the French report of each direction. An import settles the format, decodes the
 * bytes to UTF-8 and passes candidate questions to a CandidateTaker built on the result; its
 * finish() comes after the last candidate and before the notes are sorted. An export tests each
 * question in turn and either appends it to the output or lists it with a reason. Both directions
 * record what was dropped or refused by number, and the report functions turn those lists into
 * sentences without changing them.
 */
#include "question_bank.h"

#include "ansi.h"
#include "bank_reading.h"

#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>

namespace talora::editor {

using bank::Filled;
using bank::startsWith;
using bank::trimmed;

std::optional<BankFormat> bankFormatNamed(std::string_view name) {
    std::string lower(name);
    // Only A to Z are folded, so the result does not depend on the locale and the bytes of an
    // accented letter pass unchanged.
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
    // "xml" is a second spelling accepted on input only: bankFormatName gives "moodle-xml" back
    // for it.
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
    // This case leaves the switch for the return after it, so the function returns a name on every
    // path.
    case BankFormat::MoodleXml:
        break;
    }
    return "moodle-xml";
}

std::optional<BankFormat> bankFormatOfName(std::string_view fileName) {
    // Only what follows the last '/' is kept, so a folder's name cannot decide: "banks.xml/notes"
    // is judged on "notes" and gives nullopt.
    std::string name(fileName.substr(
        fileName.rfind('/') == std::string_view::npos ? 0 : fileName.rfind('/') + 1));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // The size test must come first: for a name shorter than the suffix the unsigned subtraction
    // would wrap, and substr would throw.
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
    return std::nullopt;
}

// The name wins over the content: a file called x.gift is GIFT even if it holds XML, and its bytes
// are then not decoded at all.
BankFormat detectBankFormat(std::string_view fileName, std::string_view bytes) {
    if (const auto named = bankFormatOfName(fileName)) {
        return *named;
    }
    const DecodedText decoded = decodeBankBytes(bytes);
    const std::string_view text = decoded.text();
    // Trimming is limited to the first 4096 bytes, so that finding the first mark does not mean
    // copying a whole bank.
    if (startsWith(trimmed(text.substr(0, 4096)), "<")) {
        return BankFormat::MoodleXml;
    }
    // A brace is only remembered, while an ANSWER: line settles the matter at once. A question
    // containing "{x}" followed by "ANSWER: B" is therefore Aiken, although the brace came first.
    bool braces = false;
    bank::LineCursor lines(text);
    for (bank::Line line; lines.next(line);) {
        const std::string t = trimmed(line.text);
        // Comment lines are passed over, so a brace or a key quoted in one has no say in the
        // format.
        if (startsWith(t, "//")) {
            continue;
        }
        if (startsWith(t, "ANSWER:")) {
            return BankFormat::Aiken;
        }
        braces = braces || t.find('{') != std::string::npos;
    }
    // A text with neither sign, an empty one included, falls to Aiken.
    return braces ? BankFormat::Gift : BankFormat::Aiken;
}

namespace {

// The readers' notes and the checks' notes, in the file's order.
void inFileOrder(std::vector<BankNote>& notes) {
    // The sort is stable, so several notes on the same line keep the order in which they were
    // added.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const BankNote& a, const BankNote& b) { return a.line < b.line; });
}

} // namespace

// The readers work in two ways. GIFT and Aiken return all their candidates, which the loop near
// the end hands to the taker; the XML reader is given the taker itself, so `candidates` stays
// empty and that loop does nothing.
BankImport importQuestionBank(std::string_view bytes, BankFormat format, bool split,
                              ImportProgress* progress) {
    BankImport result;
    result.format = format;
    // text() is a view of either this object or the caller's bytes, so `decoded` has to live until
    // the reader has finished.
    const DecodedText decoded = decodeBankBytes(bytes);
    result.readAsWindows1252 = decoded.windows1252;
    std::vector<bank::Candidate> candidates;
    bank::CandidateTaker taker(result, split);
    switch (format) {
    case BankFormat::Gift:
        candidates = bank::readGift(decoded.text(), result.notes, progress);
        break;
    case BankFormat::Aiken:
        candidates = bank::readAiken(decoded.text(), result.notes, progress);
        break;
    case BankFormat::MoodleXml:
        bank::readMoodleXml(decoded.text(), taker, progress);
        break;
    }
    // A cancelled import returns a fresh result instead of the one under way, because the XML
    // reader may already have handed questions to the taker. Only the format is carried over.
    if (progress != nullptr && progress->cancelled.load()) {
        BankImport stopped;
        stopped.format = format;
        stopped.cancelled = true;
        return stopped;
    }
    for (auto& c : candidates) {
        taker.take(std::move(c));
    }
    taker.finish();
    inFileOrder(result.notes);
    return result;
}

namespace {

// French keeps the singular for 0 and 1, hence the test on n > 1 and not on n != 1.
std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n > 1 ? many : one);
}

std::string lineSpan(int first, int last) {
    return first == last ? "ligne " + std::to_string(first)
                         : "lignes " + std::to_string(first) + " à " + std::to_string(last);
}

} // namespace

BankFileImport importQuestionBankFile(const std::string& path, std::optional<BankFormat> format,
                                      bool split) {
    if (!format) {
        format = bankFormatOfName(path);
    }
    // An empty optional compares unequal to MoodleXml, so a file whose name says nothing goes to
    // the whole read below, where its content decides, even if it proves to be XML.
    if (format == BankFormat::MoodleXml) {
        const BankFileEncoding encoding = bankFileEncoding(path);
        if (!encoding.read) {
            return {std::nullopt, encoding.error};
        }
        // The piecewise reader is told only of Windows-1252 and of the bytes to skip. A UTF-16
        // file therefore falls through to the whole read, where decodeBankBytes converts it.
        if (!encoding.utf16) {
            BankImport result;
            result.format = BankFormat::MoodleXml;
            result.readAsWindows1252 = encoding.windows1252;
            bank::CandidateTaker taker(result, split);
            // A read that fails part way drops `result` with whatever the taker had put there: the
            // caller gets an error and no partial import.
            if (!bank::readMoodleXmlFile(path, encoding.windows1252, encoding.skip, taker)) {
                return {std::nullopt, "impossible de lire le fichier " + path + "."};
            }
            // The taker works on `result` in place, so finishing and sorting must both precede the
            // move below.
            taker.finish();
            inFileOrder(result.notes);
            return {std::move(result), {}};
        }
    }
    const BankFile file = readBankFile(path);
    if (!file.bytes) {
        return {std::nullopt, file.error};
    }
    return {importQuestionBank(*file.bytes, format ? *format : detectBankFormat(path, *file.bytes),
                               split),
            {}};
}

std::vector<std::string> importReportLines(const BankImport& result, ReportDetail detail) {
    std::vector<std::string> lines;
    if (result.readAsWindows1252) {
        lines.push_back("le fichier n'est pas en UTF-8 : il est lu en Windows-1252.");
    }
    // The questions left out for being past the 20th (their notes went with
    // them), and the others left out.
    std::vector<int> past;
    std::vector<int> leftLines;
    for (const auto& left : result.leftOut) {
        (left.pastTwenty ? past : leftLines).push_back(left.line);
    }
    std::sort(past.begin(), past.end());
    // The questions said one by one: the first lines that have something to
    // say, whether a note or a reason.
    std::vector<int> concerned = leftLines;
    for (const auto& note : result.notes) {
        concerned.push_back(note.line);
    }
    std::sort(concerned.begin(), concerned.end());
    concerned.erase(std::unique(concerned.begin(), concerned.end()), concerned.end());
    const bool whole = detail == ReportDetail::Whole || concerned.size() <= DetailedQuestions;
    // Past this line, the report counts instead of saying.
    const int lastSaid = whole ? std::numeric_limits<int>::max() : concerned[DetailedQuestions - 1];
    for (const auto& note : result.notes) {
        if (note.line <= lastSaid) {
            lines.push_back("ligne " + std::to_string(note.line) + " : " + note.text +
                            " (remarque).");
        }
    }
    for (const auto& left : result.leftOut) {
        // Questions past the twentieth are skipped even in a whole report, since the closing line
        // speaks for them together.
        if (left.line <= lastSaid && !left.pastTwenty) {
            lines.push_back("ligne " + std::to_string(left.line) + " : question laissée de côté, " +
                            left.reason + ".");
        }
    }
    if (!whole) {
        // With 26 lines concerned, 6 remain. If 4 questions were left out after lastSaid, the
        // sentence says 4 left out and 2 imported with notes.
        const auto others = concerned.size() - DetailedQuestions;
        // upper_bound needs sorted lines, and leftLines is still in the order of leftOut.
        std::sort(leftLines.begin(), leftLines.end());
        const auto leftAfter = static_cast<std::size_t>(
            leftLines.end() - std::upper_bound(leftLines.begin(), leftLines.end(), lastSaid));
        std::vector<std::string> what;
        if (leftAfter > 0) {
            what.push_back(counted(leftAfter, "laissée de côté", "laissées de côté"));
        }
        // The comparison also keeps the unsigned subtraction from wrapping when several questions
        // left out share a line, which `others` counts once.
        if (others > leftAfter) {
            what.push_back(counted(others - leftAfter, "importée avec des remarques",
                                   "importées avec des remarques"));
        }
        // `what` cannot be empty here: `others` is at least 1, so when leftAfter is 0 the second
        // test holds.
        std::string said = what.front();
        for (std::size_t k = 1; k < what.size(); ++k) {
            said += ", " + what[k];
        }
        lines.push_back("… et " + counted(others, "autre question", "autres questions") + ", " +
                        lineSpan(concerned[DetailedQuestions], concerned.back()) +
                        (others > 1 ? ", non détaillées ici : " : ", non détaillée ici : ") + said +
                        ".");
    }
    if (past.size() == 1) {
        lines.push_back("ligne " + std::to_string(past.front()) +
                        " : question laissée de côté, au-delà de la 20e question importable.");
    } else if (past.size() > 1) {
        lines.push_back(lineSpan(past.front(), past.back()) + " : " + std::to_string(past.size()) +
                        " questions laissées de côté, au-delà de la 20e question importable.");
    }
    return lines;
}

std::vector<std::string> exportReportLines(const BankExport& result) {
    std::vector<std::string> lines;
    for (const auto& note : result.notes) {
        lines.push_back("question " + std::to_string(note.line) + " : " + note.text +
                        " (remarque).");
    }
    for (const auto& left : result.leftOut) {
        lines.push_back("question " + std::to_string(left.line) +
                        " laissée de côté : " + left.reason + ".");
    }
    return lines;
}

std::string defaultQuestionName(std::string_view utf8Text) {
    constexpr std::size_t Longest = 80;
    const std::string text = bank::normalizeSpaces(utf8Text, true);
    std::vector<std::size_t> starts; // of each character
    // nextCodePoint moves i forward itself. Characters are counted rather than bytes, so accented
    // text gets the same length as plain text and is never cut inside a character.
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        bank::nextCodePoint(text, i);
    }
    if (starts.size() <= Longest) {
        return text;
    }
    constexpr std::string_view Ellipsis = "...";
    // starts[77] is where the 78th character begins: 77 characters stay before it, and the three
    // dots bring the name to 80.
    std::size_t cut = starts[Longest - Ellipsis.size()];
    // The search includes the position `cut` itself, so a blank exactly there keeps all 77
    // characters. Without a blank to cut at, the word is split.
    if (const auto blank = text.rfind(' ', cut); blank != std::string::npos && blank > 0) {
        cut = blank;
    }
    return bank::trimmed(text.substr(0, cut)) + std::string(Ellipsis);
}

namespace {

// The question's filled proposals in order, or why no format can hold it as
// it stands.
std::string filledProposals(const EditedQuestion& q, std::vector<Filled>& filled) {
    filled.clear();
    for (const auto& p : q.proposals) {
        if (p.text.empty()) {
            // Skipping an empty proposal that is ticked would lose a key, so the question is
            // refused; an empty one that is not ticked is merely skipped.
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
    // The test reads the Windows-1252 bytes, not their UTF-8 form, where 0x81 is an ordinary part
    // of "Á" (C3 81). The five values from 0x81 up have no character in Windows-1252. The unsigned
    // cast matters: as a negative char, "é" would pass for less than 0x20. Tabs and line breaks
    // are refused too.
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

// Only gaps before the last filled proposal count: "A, empty, C" is true, "A, B, empty" is false,
// and an empty first proposal before a filled one is true.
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

// Why Moodle could not grade the question as the questionnaire does.
std::string unexportable(const std::vector<Filled>& filled) {
    if (filled.size() < 2) {
        return "moins de deux propositions : Moodle en demande au moins deux";
    }
    if (bank::correctCount(filled) == 0) {
        return "aucune proposition correcte : Moodle n'aurait pas de bonne réponse à noter";
    }
    return {};
}

} // namespace

BankExport exportQuestionBank(const EditedQuestionnaire& questionnaire, BankFormat format) {
    BankExport result;
    QByteArray xmlBytes;
    QXmlStreamWriter xml(&xmlBytes);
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
        // The number advances before any test, so it is the place in the questionnaire: when
        // question 3 is left out, the next one is still 4 in the reports and for the XML writer.
        ++number;
        std::vector<Filled> filled;
        std::string why = filledProposals(q, filled);
        if (why.empty()) {
            why = unexportable(filled);
        }
        if (!why.empty()) {
            result.leftOut.push_back({number, std::move(why)});
            continue;
        }
        const std::string text = ansiToUtf8(q.text);
        const std::size_t correct = bank::correctCount(filled);
        if (format == BankFormat::Aiken) {
            // Zero was already refused by unexportable, so the count said here is at least 2 and
            // the plural holds.
            if (correct != 1) {
                result.leftOut.push_back(
                    {number, std::to_string(correct) +
                                 " propositions correctes : Aiken n'en tient qu'une"});
                continue;
            }
            if (!bank::aikenCanSay(text)) {
                result.leftOut.push_back(
                    {number, "Moodle lirait le texte de la question en Aiken comme une réponse "
                             "ou la clé (il commence par une lettre suivie de « . » ou « ) », "
                             "ou par ANSWER) : exportez-la en GIFT ou en Moodle XML"});
                continue;
            }
        }
        // This comes after every refusal, so a question left out carries its reason alone and no
        // note.
        if (holesBetween(q)) {
            result.notes.push_back({number, "propositions vides entre des propositions remplies "
                                            "omises"});
        }
        switch (format) {
        case BankFormat::Gift:
            result.bytes += bank::writeGiftQuestion(text, filled);
            break;
        case BankFormat::Aiken:
            result.bytes += bank::writeAikenQuestion(text, filled);
            break;
        case BankFormat::MoodleXml:
            bank::writeXmlQuestion(xml, number, text, filled);
            break;
        }
    }
    if (format == BankFormat::MoodleXml) {
        xml.writeEndElement();
        xml.writeEndDocument();
        // The buffer is copied once the closing tags are written. If every question was refused,
        // it still holds a complete document with an empty quiz element.
        result.bytes.assign(xmlBytes.constData(), static_cast<std::size_t>(xmlBytes.size()));
    }
    return result;
}

} // namespace talora::editor
