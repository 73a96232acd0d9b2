// Aiken, read as Moodle reads it: a question on one line, its lettered
// answers "A. text" or "A) text" (the blank after the sign may be left out),
// then "ANSWER: X". A line of one character is skipped; a question line that
// comes before the open question's "ANSWER:" drops that question, and so does
// a key Moodle cannot place.
#include "bank_reading.h"

#include <algorithm>

namespace talora::editor::bank {
namespace {

// "A. text", "A) text", "A.text": the letter and the text.
std::optional<std::pair<char, std::string>> answerLine(const std::string& line) {
    if (line.size() < 2 || line[0] < 'A' || line[0] > 'Z' || (line[1] != '.' && line[1] != ')')) {
        return std::nullopt;
    }
    return std::pair{line[0], normalizeSpaces(trimmed(line.substr(2)), false)};
}

// The key of "ANSWER: B": the letter, or why it does not name one answer.
std::string keyLetter(const std::string& line, char& letter) {
    std::string key = trimmed(line.substr(7));
    if (key.empty()) {
        return "la ligne ANSWER: ne donne pas de lettre";
    }
    letter = key[0];
    const std::string rest = trimmed(key.substr(1));
    if (letter >= 'a' && letter <= 'z') {
        return std::string("la lettre ") + letter +
               " de ANSWER: est en minuscule : Moodle ne la rapporte à aucune réponse";
    }
    if (letter < 'A' || letter > 'Z' || !(rest.empty() || rest == "." || rest == ")")) {
        return "la ligne ANSWER: ne donne pas une seule lettre";
    }
    return {};
}

// Both lists grow in step: letters[i] is the letter of candidate.answers[i], so a position found
// in one serves as an index in the other.
struct Open {
    Candidate candidate;
    std::vector<char> letters;
};

} // namespace

std::vector<Candidate> readAiken(std::string_view utf8, std::vector<BankNote>&,
                                 ImportProgress* progress) {
    std::vector<Candidate> out;
    std::optional<Open> open;
    const auto drop = [&](std::string reason) {
        if (open) {
            open->candidate.reason = std::move(reason);
            open->candidate.answers.clear();
            out.push_back(std::move(open->candidate));
            open.reset();
        }
    };
    LineCursor lines(utf8);
    for (Line l; lines.next(l);) {
        if (!goOn(progress, lines.offset(), utf8.size())) {
            return out;
        }
        const std::string line = trimmed(l.text);
        if (line.size() < 2) {
            continue;
        }
        if (const auto answer = answerLine(line)) {
            if (!open) {
                out.push_back({l.number,
                               {},
                               {},
                               "réponse « " + line.substr(0, 2) + " » sans question avant elle"});
                continue;
            }
            open->letters.push_back(answer->first);
            open->candidate.answers.push_back(
                {answer->second, 0, static_cast<int>(open->candidate.answers.size()) + 1});
            continue;
        }
        if (startsWith(line, "ANSWER:")) {
            if (!open) {
                out.push_back({l.number, {}, {}, "ligne ANSWER: sans question"});
                continue;
            }
            Candidate c = std::move(open->candidate);
            const auto letters = open->letters;
            open.reset();
            char letter = 0;
            std::string why = keyLetter(line, letter);
            // Moodle takes the key by its place: B is the second answer.
            const auto place = static_cast<std::size_t>(letter - 'A');
            if (why.empty() && c.answers.size() >= 2 && place >= c.answers.size()) {
                why = std::string("la lettre ") + letter + " de ANSWER: ne désigne aucune réponse";
            }
            for (std::size_t k = 0; why.empty() && k < letters.size(); ++k) {
                if (letters[k] != static_cast<char>('A' + k)) {
                    why = std::string("les réponses ne suivent pas l'ordre A, B, C… (") +
                          letters[k] + " est la " + std::to_string(k + 1) + (k == 0 ? "re" : "e") +
                          ") : Moodle prendrait la clé par sa place";
                }
            }
            if (why.empty() && c.answers.size() >= 2) {
                c.answers[place].fraction = 1;
            }
            c.reason = why;
            out.push_back(std::move(c));
            continue;
        }
        if (open) {
            drop(startsWith(line, "ANSWER")
                     ? "la ligne « " + line +
                           " » n'est pas lue comme la clé : Moodle veut « ANSWER: » collé"
                     : "la question n'a pas sa ligne ANSWER: avant la ligne " +
                           std::to_string(l.number) +
                           " (Moodle ne lit une question que sur une ligne)");
            if (startsWith(line, "ANSWER")) {
                continue;
            }
        }
        open = Open{};
        open->candidate.line = l.number;
        open->candidate.single = true;
        open->candidate.text = normalizeSpaces(line, false);
    }
    drop("question Aiken sans sa ligne ANSWER:");
    return out;
}

// What the Aiken reader would not read back as this question's text: a line
// that starts like an answer ("S.N.C.F." is "S."), the key's line, or one
// character, which Moodle skips.
bool aikenCanSay(const std::string& utf8) {
    if (utf8.size() < 2 || trimmed(utf8) != utf8 || startsWith(utf8, "ANSWER")) {
        return false;
    }
    return !(utf8[0] >= 'A' && utf8[0] <= 'Z' && (utf8[1] == '.' || utf8[1] == ')'));
}

std::string writeAikenQuestion(const std::string& text, const std::vector<Filled>& filled) {
    std::string out = text + "\n";
    char letter = 'A';
    char key = 'A';
    for (const auto& f : filled) {
        out += std::string(1, letter) + ". " + f.text + "\n";
        if (f.correct) {
            key = letter;
        }
        ++letter;
    }
    return out + std::string("ANSWER: ") + key + "\n\n";
}

} // namespace talora::editor::bank
