#pragma once
// TALOEDIT's command line.

#include <QStringList>

#include <string>

namespace talora::editor {

struct TaloeditOptions {
    enum class Mode { Window, Import, Export, Help, Version, Error };
    Mode mode = Mode::Window;
    std::string file;    // the questionnaire to open (window), or the file to import or export
    std::string output;  // --output
    std::string format;  // --format, as given
    std::string scale;   // --scale, as given
    bool split = false;  // --split
    std::string message; // help text, version text or the error
};

TaloeditOptions parseTaloeditOptions(const QStringList& arguments);

} // namespace talora::editor
