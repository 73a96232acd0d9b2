#pragma once
// The reviewer's headless commands over one answer sheet. Each returns the
// exit status (exit_status.h): Ok, Failed when a failure was reported,
// UsageError for bad arguments.

#include "exit_status.h"
#include "marking/review_state.h"
#include "printer.h"

#include <ostream>
#include <string>

namespace talora {

struct SheetArguments {
    std::string questionnaire; // FILE.QCM, a host path
    std::string answerFile;    // ANSWER.REP: a name in the questionnaire's folder, or a path there
};

// Loads the questionnaire and reads the sheet as the view command does; the
// messages go to the context's boxes. Returns an exit status.
int openSheet(const SheetArguments& args, ReviewState& state, const ReviewContext& context,
              std::ostream& err);

// --results: the results dialog's value labels, "name<TAB>value" lines.
int runResults(const SheetArguments& args, const ReviewContext& context, std::ostream& out,
               std::ostream& err);
// --show: the view's labels, then every grid row with a non-empty cell.
int runShow(const SheetArguments& args, const ReviewContext& context, std::ostream& out,
            std::ostream& err);

// --print: the one-file correction run without its dialogs.
// scaleMark: the reports add the grading scale's mark after their totals.
int runPrint(const SheetArguments& args, const ReviewContext& context, Printer& printer,
             std::ostream& err, bool scaleMark = false);
// --print-all: the all-files correction run without its dialog; `progress`
// tells files done of files found (a terminal shows it).
int runPrintAll(const std::string& questionnaire, const ReviewContext& context, Printer& printer,
                std::ostream& err, bool showProgress, bool scaleMark = false);

} // namespace talora
