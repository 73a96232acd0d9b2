#pragma once
// The questionnaire file and its grading scale as the editor opens and saves
// them, and what the class's answer files in the folder say about them.

#include "atomic_save.h"
#include "edited_questionnaire.h"
#include "grading_scale.h"

#include <optional>
#include <string>
#include <vector>

namespace talora::editor {

// The texts and keys of a question as a record says them.
QuestionContent contentOf(const EditedQuestion& question);

// The question's record: its original with the changed bytes rewritten, or
// a new one. nullopt when a text does not fit (never cut).
std::optional<QuestionRecord> recordOf(const EditedQuestion& question);

struct OpenedQuestionnaire {
    std::optional<EditedQuestionnaire> questionnaire; // nullopt: not opened
    std::string error;                                // French, when not opened
    bool longerThanTwenty = false; // the file holds more records than the reviewer reads
};

// Reads the questionnaire file at path (a host path).
OpenedQuestionnaire openQuestionnaire(const std::string& path);

// Saves it whole or not at all, the previous file kept as NAME.bak.
SaveOutcome saveQuestionnaire(const std::string& path, const EditedQuestionnaire& questionnaire);

// The grading scale file beside the questionnaire: nullopt when there is
// none, or when its first line is not four good coefficients (the editor then
// offers what TALOVUE takes of it and says so).
struct ScaleOnDisk {
    bool exists = false;
    std::optional<GradingScale> scale; // every field good
    GradingScale taken;                // what TALOVUE marks with: a bad field's default
    std::string line;                  // the first line as it stands, Windows-1252
};
ScaleOnDisk readScaleBeside(const std::string& questionnairePath);
std::string scalePathBeside(const std::string& questionnairePath);

// Marks with the reviewer's own counting and formula.
struct SheetMark {
    std::string answerFile; // host name, no folder
    std::string pupil;      // UTF-8
    Real48 mark;
};
struct MarksPreview {
    Real48 perfect;                // every correct proposal ticked, nothing else
    Real48 empty;                  // nothing ticked
    std::vector<SheetMark> sheets; // the answer files of the folder that name it
};
MarksPreview previewMarks(const EditedQuestionnaire& questionnaire, const GradingScale& scale,
                          const std::string& questionnairePath);

// The answer files in the questionnaire's folder whose line 2 names it.
std::vector<std::string> answerFilesOf(const std::string& questionnairePath);

} // namespace talora::editor
