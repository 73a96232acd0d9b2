#pragma once
// TALOXE's command line: an optional questionnaire, --help and --version,
// --recover (with --again), and --serve for a class session in the pupils'
// browsers.

#include <QStringList>

#include <optional>
#include <string>

namespace talora::taker {

struct TakerOptions {
    enum class Mode { Window, Recover, Serve, Help, Version, Error };
    Mode mode = Mode::Window;
    std::optional<std::string> questionnaire; // host path, UTF-8
    std::string journal;                      // --recover: the journal
    std::string folder;  // --recover: where to write (empty: beside the questionnaire)
    bool again = false;  // --recover --again: a pass already handed in is made again
    std::string message; // the help, the version, or what is wrong
    // --serve: the questionnaire is in `questionnaire`.
    int port = 8080;
    std::optional<std::string> listen; // one address; default: the LAN's and loopback
    bool shuffle = false;              // each pupil's own order (the window's pass too)
    bool noWindow = false;
};

TakerOptions parseTakerOptions(const QStringList& arguments);

} // namespace talora::taker
