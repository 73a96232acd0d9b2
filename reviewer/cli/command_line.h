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
        Help,
        Version,
        Error
    };
    Mode mode = Mode::Window;
    std::vector<std::string> files; // positional arguments, host paths
    std::string printer = "default";
    std::string format = "text";
    std::string output;           // --output: the workbook of --export
    std::string classList;        // --class-list: instead of CLASSE.TXT beside the questionnaire
    bool reportScaleMark = false; // --report-scale-mark: the scale's mark on the reports too
    std::string message;          // help text, version text or the error
};

TalovueOptions parseTalovueOptions(const QStringList& arguments);

} // namespace talora
