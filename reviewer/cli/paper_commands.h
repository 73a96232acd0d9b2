#pragma once
// The paper tests: the answer sheets and the question paper as PDF files,
// and the reading of the scanned sheets into ordinary answer files.

#include "answer_file.h"
#include "marking/review_state.h"
#include "paper_reading.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace talora {

struct AnswerSheetsArguments {
    std::string questionnaire; // FILE.QCM, a host path
    std::string output;        // the PDF
    std::string classList;     // named list; empty: CLASSE.TXT beside the questionnaire
    int copies = 0;            // numbered sheets instead of a list
    std::string paper = "a4";
    std::string layout; // where the layout file goes; empty: none
};

// --answer-sheets. Needs a QGuiApplication.
int runAnswerSheets(const AnswerSheetsArguments& args, const ReviewContext& context,
                    std::ostream& out, std::ostream& err);
// --question-paper. Needs a QGuiApplication.
int runQuestionPaper(const std::string& questionnaire, const std::string& output,
                     const std::string& paper, const ReviewContext& context, std::ostream& err);

struct ReadScansArguments {
    std::string questionnaire;
    std::vector<std::string> scans;
    std::string folder; // where the answer files go; empty: the questionnaire's folder
    UncertainBoxes uncertain = UncertainBoxes::Ask;
    // The moment written as the sheets' start and end; the local time when
    // not set.
    std::function<SheetTime()> clock;
    bool showProgress = false; // files read of files given, on err (a terminal)
};

// --read-scans: one answer file per sheet read, the uncertain boxes listed on
// out, the refusals and failures on err.
int runReadScans(const ReadScansArguments& args, const ReviewContext& context, std::ostream& out,
                 std::ostream& err);

} // namespace talora
