#pragma once
// The state of a review: one current questionnaire, one current answer file
// and one current tally for the whole run. One instance per program, passed by
// reference to the routines, so that tests make fresh ones.
//
// Encodings: texts read from the files (question and proposal texts, the six
// lines of an answer file) are Windows-1252 bytes; `path` and
// `answerFileName` are host file names (UTF-8 on Linux).

#include "answer_file.h"
#include "byte_stream.h"
#include "message_boxes.h"
#include "questionnaire_records.h"
#include "short_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace talora {

struct Questionnaire {
    ShortString path; // full name of the questionnaire file
    // The record buffer: room for MaxQuestions records, never more. Only
    // records 0 to count - 1 are meaningful.
    std::array<QuestionRecord, MaxQuestions> records{};
    std::uint8_t count = 0; // 0 = no questionnaire
};

struct Tally {
    std::int16_t good = 0;      // ticked and correct
    std::int16_t forgotten = 0; // correct, not ticked
    std::int16_t bad = 0;       // ticked, not correct
    std::int16_t helpCalls = 0; // taken from the sheet's help-call line
    friend bool operator==(const Tally&, const Tally&) = default;
};

struct ReviewState {
    Questionnaire questionnaire;
    ShortString answerFileName; // name of the current answer file, no folder
    AnswerSheet sheet;
    Tally tally;
    // The teacher's printing choice for the session: the reports add the
    // grading scale's mark after their totals ("Note du barème : ").
    bool reportScaleMark = false;
};

// What the routines report through and read with.
struct ReviewContext {
    MessageBoxes& boxes;
    FileSystem& files;
    std::string programName = "TALOVUE"; // caption of the plain notice box
};

} // namespace talora
