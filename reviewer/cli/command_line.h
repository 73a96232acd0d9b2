#pragma once
// The reviewer's command line.

#include "byte_arguments.h"

#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace talora {

struct TalovueOptions {
    enum class Mode {
        Window,
        Results,
        Show,
        Print,
        PrintAll,
        Summary,
        Stats,
        Answers,
        Export,
        AnswerSheets,
        QuestionPaper,
        ReadScans,
        Help,
        Version,
        Error
    };
    Mode mode = Mode::Window;
    std::vector<std::string> files; // positional arguments, host paths
    std::string printer = "default";
    std::string format = "text";
    std::string output; // --output: the workbook of --export, the PDF of the sheets or
                        // the question paper, the folder of --read-scans
    std::string classList;         // --class-list: instead of CLASSE.TXT beside the questionnaire
    bool reportScaleMark = false;  // --report-scale-mark: the scale's mark on the reports too
    int copies = 0;                // --copies: numbered sheets instead of the class list's
    std::string paper = "a4";
    std::string layout;            // --layout: where the sheets' layout is written
    std::string uncertain = "ask"; // --uncertain: ticked, empty or ask
    std::string message;           // help text, version text or the error
};

TalovueOptions parseTalovueOptions(const QStringList& arguments);

} // namespace talora
