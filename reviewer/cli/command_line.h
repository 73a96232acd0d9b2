#pragma once
// The reviewer's command line.

#include <QStringList>

#include <string>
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
        Help,
        Version,
        Error
    };
    Mode mode = Mode::Window;
    std::vector<std::string> files; // positional arguments, host paths
    std::string printer = "default";
    std::string format = "text";
    std::string message; // help text, version text or the error
};

TalovueOptions parseTalovueOptions(const QStringList& arguments);

} // namespace talora
