#pragma once
// The counts and the printed report of a sheet, written a second time from
// the raw bytes of the questionnaire file and the sheet's six lines, as the
// measure the grid, the tallies and the report are held to. The mark is the
// exact model's (tests/marks_model).
//
// - Question q's ticks are byte q - 1 of the answers line, 0 past its end;
//   bit k - 1 ticks proposal k.
// - Proposal k of a record is correct when byte 474 + 110 (k - 1) + 109 is
//   not 0; its text is the bytes after its length byte, at most 108.
// - Ticked and correct: good; ticked only: bad; correct only: forgotten.
// - Help calls: a whole number with blanks around it and an optional "+",
//   at most 32767; anything else is 0.
// - Every printed line is cut to 255 bytes.

#include "exact_marks.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talora::fuzzing {

struct ReferenceCounts {
    int good = 0, bad = 0, forgotten = 0, helpCalls = 0;
};

inline unsigned ticksOf(std::string_view answers, int q) {
    const auto i = static_cast<std::size_t>(q - 1);
    return i < answers.size() ? static_cast<unsigned char>(answers[i]) : 0u;
}

inline bool correctIn(std::string_view record, int k) {
    return record[474 + 110 * static_cast<std::size_t>(k - 1) + 109] != 0;
}

inline std::string proposalIn(std::string_view record, int k) {
    const std::size_t at = 474 + 110 * static_cast<std::size_t>(k - 1);
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(record[at]), 108);
    return std::string(record.substr(at + 1, length));
}

inline std::string questionIn(std::string_view record) {
    return std::string(record.substr(1, static_cast<unsigned char>(record[0])));
}

inline int referenceHelpCalls(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return 0;
    }
    const std::size_t digits = text.find_first_not_of('0');
    if (digits == std::string_view::npos) {
        return 0;
    }
    text.remove_prefix(digits);
    return text.size() > 5 || std::stol(std::string(text)) > 32767 ? 32767
                                                                   : std::stoi(std::string(text));
}

// records: the questionnaire file's first count records, back to back.
inline ReferenceCounts referenceCounts(std::string_view records, int count,
                                       std::string_view answers, std::string_view helpCallsText) {
    ReferenceCounts c;
    c.helpCalls = referenceHelpCalls(helpCallsText);
    for (int q = 1; q <= count; ++q) {
        const std::string_view record =
            records.substr(static_cast<std::size_t>(q - 1) * 1380, 1380);
        for (int k = 1; k <= 8; ++k) {
            const bool ticked = (ticksOf(answers, q) >> (k - 1)) & 1u;
            const bool correct = correctIn(record, k);
            c.good += ticked && correct;
            c.bad += ticked && !correct;
            c.forgotten += !ticked && correct;
        }
    }
    return c;
}

struct ReferenceSheet {
    std::string pupil, questionnaire, start, end, helpCalls, answers;
};

inline std::string cut(std::string text) {
    if (text.size() > 255) {
        text.resize(255);
    }
    return text;
}

// Every text line of the report, in order.
inline std::vector<std::string> referenceReport(std::string_view records, int count,
                                                const ReferenceSheet& sheet) {
    std::vector<std::string> out;
    out.push_back(cut("Questionnaire : " + sheet.questionnaire));
    out.push_back(cut("El\xE8ve : " + sheet.pupil));
    out.push_back(cut("D\xE9"
                      "but du Q.C.M. : " +
                      sheet.start + "        Fin du Q.C.M. : " + sheet.end));
    for (int q = 1; q <= count; ++q) {
        const std::string_view record =
            records.substr(static_cast<std::size_t>(q - 1) * 1380, 1380);
        out.push_back("- Question " + std::to_string(q) + " -");
        out.push_back(questionIn(record));
        out.push_back("- R\xE9ponse(s) propos\xE9"
                      "e(s) -");
        for (int k = 1; k <= 8; ++k) {
            const bool ticked = (ticksOf(sheet.answers, q) >> (k - 1)) & 1u;
            const bool correct = correctIn(record, k);
            if (ticked || correct) {
                const char* label = !ticked ? "Oublis : " : correct ? "Bon     : " : "Mauvais : ";
                out.push_back(label + proposalIn(record, k));
            }
        }
    }
    const ReferenceCounts c = referenceCounts(records, count, sheet.answers, sheet.helpCalls);
    out.push_back("Nombre de bonne(s) r\xE9ponse(s) : " + std::to_string(c.good));
    out.push_back("Nombre de mauvaise(s) r\xE9ponse(s) : " + std::to_string(c.bad));
    out.push_back("Nombre d'oubli(s) : " + std::to_string(c.forgotten));
    out.push_back(cut("Nombre d'appels \xE0 l'aide : " + sheet.helpCalls));
    const model::Counts counts{c.good, c.bad, c.forgotten, c.helpCalls};
    out.push_back("Note propos\xE9"
                  "e : " +
                  model::markText(model::reportMark(count, counts)));
    return out;
}

} // namespace talora::fuzzing
