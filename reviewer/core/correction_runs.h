#pragma once
// The two correction runs: the report of one answer file that the teacher
// picks, and the reports of every answer file of a questionnaire's folder.

#include "marking/review_state.h"
#include "printer.h"

#include <functional>
#include <optional>
#include <string>

namespace talora {

// What the runs ask of the window (or of a headless front end).
struct CorrectionSeams {
    // Runs the open dialog; `prepare` first sets its file name "*.QCM", its
    // filter and its initial folder. The chosen full name, or nullopt when
    // cancelled.
    std::function<std::optional<std::string>(bool prepare)> chooseQuestionnaire;
    // Shows the chooser over the questionnaire's folder: the selected entry,
    // or nullopt when it closes without OK.
    std::function<std::optional<std::string>()> chooseAnswerFile;
    // The hourglass cursor around each report (true: hourglass, false: arrow).
    std::function<void(bool)> hourglass = [](bool) {};
    // Files done of files found, during the all-files run.
    std::function<void(int, int)> progress = [](int, int) {};
    // Threads that draw the all-files run's reports when the printer lets its
    // jobs be drawn side by side: 0 for one per processor core, 1 for one
    // report after the other on the run's own thread.
    int reportThreads = 0;
    // Called every few milliseconds while the run waits for a report drawn on
    // another thread (the window handles its events there); may be empty.
    std::function<void()> keepAlive;
};

// Sets the questionnaire's path to the chosen name and loads it; a name too
// long to hold is refused as the loader refuses a file it cannot open.
bool loadChosenQuestionnaire(ReviewState& state, const ReviewContext& context,
                             const std::string& path);

// Correct one questionnaire: open dialog (prepared), load, chooser, read,
// second opening, report. Returns false when a failure was reported.
bool CorrectOneAnswerFile(ReviewState& state, const ReviewContext& context, Printer& printer,
                          const CorrectionSeams& seams);

// Correct all questionnaires: open dialog (not prepared), load, then every
// answer file of the folder in the folder's order, other questionnaires'
// passed over silently. The reports may be drawn side by side (see
// CorrectionSeams::reportThreads); the printer gets them, and the teacher the
// messages and the progress, in the folder's order all the same. Returns false
// when a failure was reported.
bool CorrectAllAnswerFiles(ReviewState& state, const ReviewContext& context, Printer& printer,
                           const CorrectionSeams& seams);

} // namespace talora
