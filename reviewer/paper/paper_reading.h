#pragma once
// The reading of scanned answer sheets, shared by the command line and the
// window: the scan files' pages read into sheets (each box decided, the
// refusals and notes said in order), then each sheet written as an ordinary
// answer file once its boxes are settled.

#include "answer_file.h"
#include "scan_reading.h"
#include "sheet_code.h"
#include "sheet_layout.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace talora {

// The questionnaire the scans are read for.
struct PaperQuestionnaire {
    std::string path; // host path
    std::string name; // its file name, UTF-8
    std::vector<QuestionRecord> records;
    std::string fingerprint;
    scanning::SheetLayout layout;
};
PaperQuestionnaire paperQuestionnaire(std::string path, std::vector<QuestionRecord> records);

struct ScannedSheet {
    scanning::SheetCode code;
    std::string title;         // "Feuille N (NAME)", UTF-8
    std::string where;         // « FILE » or « FILE », page P
    scanning::GreyImage image; // the page, when kept for the review, at imageScale of its size
    double imageScale = 1;
    scanning::PageFound found;
    std::vector<scanning::BoxReading> boxes; // the layout's, in order
    std::vector<bool> setByTeacher;          // one per box
    std::string pageKey; // the page's own fingerprint: the same scan gives the same key
};

// The longer side of a page kept for the review, in pixels.
inline constexpr double ReviewImageSide = 1600;

struct ReadingEvent {
    enum class Kind { Note, Problem };
    Kind kind;
    std::string text; // UTF-8, "WHERE : what"
};

struct ScanRun {
    std::vector<ScannedSheet> sheets;
    std::vector<ReadingEvent> events; // in the order of the pages
    [[nodiscard]] bool failed() const;
};

// Reads every page of every file; a sheet read twice is kept once.
// progress(done, total) after each file.
ScanRun readScanFiles(const PaperQuestionnaire& questionnaire,
                      const std::vector<std::string>& scans, bool keepImages,
                      const std::function<void(int, int)>& progress = {});

// The teacher sets a box: ticked or not; it is no longer uncertain.
void setBox(ScannedSheet& sheet, std::size_t box, bool ticked);

int uncertainBoxes(const ScannedSheet& sheet);
// "Feuille N (NAME) : question Q, proposition K : incertaine (noirceur D %)"
std::string uncertainLine(const ScannedSheet& sheet, const scanning::BoxReading& box);

enum class UncertainBoxes { Ask, Ticked, Empty };

// The answer file of the sheet: the pupil's name (or "Feuille N"), the
// questionnaire's name, the moment of the reading twice, no help call, the
// ticks (uncertain boxes as the policy says).
AnswerSheet answerSheetOf(const PaperQuestionnaire& questionnaire, const ScannedSheet& sheet,
                          UncertainBoxes policy, const SheetTime& now);

// The question (from 1) whose answers byte is a CR or a Ctrl-Z: every reader
// of the answer file ends its line of answers there, and reads the questions
// after it as nothing ticked. nullopt when the line reads whole.
std::optional<int> answersCutAt(const AnswerSheet& sheet);
// What the teacher is told of such a sheet.
std::string answersCutMessage(const ScannedSheet& sheet, const AnswerSheet& answers, int question);

struct WrittenFile {
    std::string name;  // the file's name in the folder; empty on a failure
    std::string error; // French, UTF-8
};
// Writes the sheet's answer file as a new file of folder, named from its
// first line as TALOXE names its files, never over another file.
WrittenFile writeAnswerFile(const std::string& folder, const AnswerSheet& sheet);

SheetTime localTimeNow();

// What the teacher set in the review, kept for the next reading of the same
// scan: one small file per page, named by its key, in folder
// ($XDG_STATE_HOME/talora/talovue/copies by default). Nothing is kept for a
// page on which the teacher set nothing.
std::string decisionsFolder();
// Sets the boxes the teacher set on this page before; how many.
int recallDecisions(const std::string& folder, ScannedSheet& sheet);
// Keeps the boxes the teacher set; false when they could not be written.
bool keepDecisions(const std::string& folder, const ScannedSheet& sheet);

} // namespace talora
