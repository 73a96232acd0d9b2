// Aiken, read as Moodle reads it: the question's text, lettered answers
// "A." or "A)", then "ANSWER: X".
#include "bank_reading.h"

#include <algorithm>

namespace talora::editor::bank {
namespace {

// "A. text" or "A) text": the letter and the text.
std::optional<std::pair<char, std::string>> answerLine(const std::string& line) {
    // The size test comes first, so line[0] to line[2] exist. The letter must be a capital and a
    // blank must follow the mark: "B) Paris" gives B and "Paris", while "B)Paris" is not an answer
    // line.
    if (line.size() < 3 || line[0] < 'A' || line[0] > 'Z' || (line[1] != '.' && line[1] != ')') ||
        (line[2] != ' ' && line[2] != '\t')) {
        return std::nullopt;
    }
    return std::pair{line[0], normalizeSpaces(line.substr(3), false)};
}

bool isAnswerKey(const std::string& line) {
    return startsWith(line, "ANSWER");
}

// Both lists grow in step: letters[i] is the letter of candidate.answers[i], so a position found
// in one serves as an index in the other.
struct Open {
    Candidate candidate;
    std::vector<char> letters;
};

} // namespace

// At most one question is open at a time. Its ANSWER line closes it; new text after its answers,
// or the end of the file, closes it as left out.
std::vector<Candidate> readAiken(std::string_view utf8, std::vector<BankNote>&) {
    std::vector<Candidate> out;
    std::optional<Open> open;
    const auto leaveOpen = [&](std::string reason) {
        if (open) {
            open->candidate.reason = std::move(reason);
            out.push_back(std::move(open->candidate));
            open.reset();
        }
    };
    for (const auto& l : splitLines(utf8)) {
        const std::string line = trimmed(l.text);
        if (line.empty()) {
            continue;
        }
        if (isAnswerKey(line)) {
            if (!open) {
                out.push_back({l.number, {}, {}, "ligne ANSWER: sans question"});
                continue;
            }
            // "ANSWER: B", "ANSWER:B", "ANSWER : b".
            std::string key = trimmed(line.substr(6));
            // "ANSWER: b" arrives here as ": b"; without the colon and the blanks it is "b", then
            // "B".
            if (!key.empty() && key[0] == ':') {
                key = trimmed(key.substr(1));
            }
            if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') {
                key[0] = static_cast<char>(key[0] - 'a' + 'A');
            }
            // Moved out before the reset, which destroys what open still holds.
            Candidate c = std::move(open->candidate);
            const auto letters = open->letters;
            open.reset();
            // An earlier reason stands, and the key is not looked up.
            if (!c.reason.empty()) {
                // already left out
            } else if (key.size() != 1 || key[0] < 'A' || key[0] > 'Z') {
                c.reason = "la ligne ANSWER: ne donne pas une seule lettre";
            } else {
                const auto at = std::find(letters.begin(), letters.end(), key[0]);
                if (at == letters.end()) {
                    c.reason = std::string("la lettre ") + key[0] +
                               " de ANSWER: ne désigne "
                               "aucune réponse";
                } else {
                    // Letters may skip: with A, B, D and the key D, the position is 2 and
                    // answers[2] is marked.
                    c.answers[static_cast<std::size_t>(at - letters.begin())].correct = true;
                }
            }
            out.push_back(std::move(c));
            continue;
        }
        // Without an open question, a lettered line falls through and starts a question's text.
        if (const auto answer = answerLine(line); answer && open) {
            if (std::find(open->letters.begin(), open->letters.end(), answer->first) !=
                    open->letters.end() &&
                open->candidate.reason.empty()) {
                // The question stays open with its reason, so its other answers and its key are
                // consumed with it.
                open->candidate.reason =
                    std::string("deux réponses portent la lettre ") + answer->first;
            }
            open->letters.push_back(answer->first);
            open->candidate.answers.push_back({answer->second, false});
            continue;
        }
        if (open && !open->candidate.answers.empty()) {
            // A new question while the last one still waits for its key.
            leaveOpen("question Aiken sans sa ligne ANSWER:");
        }
        if (!open) {
            open = Open{};
            // Messages about this question will name its first line.
            open->candidate.line = l.number;
            open->candidate.text = normalizeSpaces(line, false);
        } else {
            // A question's text may span several lines, joined by one blank.
            open->candidate.text += " " + normalizeSpaces(line, false);
        }
    }
    leaveOpen("question Aiken sans sa ligne ANSWER:");
    return out;
}

} // namespace talora::editor::bank
