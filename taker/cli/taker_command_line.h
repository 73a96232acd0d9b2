#pragma once
// TALOXE's command line: an optional questionnaire, --recover (with
// --again), --help and --version.

#include <QStringList>

#include <optional>
#include <string>

namespace talora::taker {

struct TakerOptions {
    enum class Mode { Window, Recover, Help, Version, Error };
    Mode mode = Mode::Window;
    std::optional<std::string> questionnaire; // host path, UTF-8
    std::string journal;                      // --recover: the journal
    std::string folder;  // --recover: where to write (empty: beside the questionnaire)
    bool again = false;  // --recover --again: a pass already handed in is made again
    std::string message; // the help, the version, or what is wrong
};

TakerOptions parseTakerOptions(const QStringList& arguments);

} // namespace talora::taker
