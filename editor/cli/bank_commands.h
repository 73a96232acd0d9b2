#pragma once
// The headless commands: import of a question bank into a questionnaire, and
// export of a questionnaire to a question bank. Messages go to err as
// "taloedit : text" lines; the exit status (exit_status.h) is Ok when nothing
// was left out, Partial when something was, Failed when a failure was
// reported, UsageError for bad arguments.

#include "exit_status.h"

#include <ostream>
#include <string>

namespace talora::editor {

struct ImportArguments {
    std::string bank;          // the file to read
    std::string questionnaire; // NAME.QCM to write
    std::string format;        // empty: known from the name or the content
    std::string scale;         // empty: no grading scale written
    bool split = false;        // more than 20 questions: NAME-2.QCM, NAME-3.QCM, ...
};

// The name of the part-th questionnaire of a split import (part from 1):
// "dir/GEO.QCM", then "dir/GEO-2.QCM", ...
std::string splitPartName(const std::string& questionnaire, std::size_t part);
int runImport(const ImportArguments& arguments, std::ostream& out, std::ostream& err);

struct ExportArguments {
    std::string questionnaire;
    std::string format;
    std::string output; // empty: standard output
};
int runExport(const ExportArguments& arguments, std::ostream& out, std::ostream& err);

} // namespace talora::editor
