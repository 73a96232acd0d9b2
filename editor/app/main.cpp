// TALOEDIT: the window by default, the import and export of Moodle's question
// banks with an option. The import and export run here with Qt Core alone;
// the window is in the window library, loaded for it only.
#include "bank_commands.h"
#include "byte_arguments.h"
#include "command_line.h"
#include "stdio_stream.h"
#include "terminal_text.h"
#include "window_library.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>

int main(int argc, char** argv) {
    // A file-size limit makes a write fail like a full disk, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);
    const QStringList arguments = talora::argumentsFromBytes(argc, argv);
    using talora::editor::TaloeditOptions;
    namespace exitstatus = talora::exitstatus;
    const TaloeditOptions options = talora::editor::parseTaloeditOptions(arguments);
    if (options.mode == TaloeditOptions::Mode::Window) {
        return talora::runWindowLibrary({"taloedit", "taloedit-window.so"}, argc, argv);
    }
    // The headless commands' streams (the window's start makes none).
    talora::StandardStreams streams;
    switch (options.mode) {
    case TaloeditOptions::Mode::Help:
    case TaloeditOptions::Mode::Version:
        streams.out << options.message << '\n';
        return exitstatus::Ok;
    case TaloeditOptions::Mode::Error:
        streams.err << "taloedit : " << talora::terminalText(options.message) << '\n'
                    << "taloedit : voir taloedit --help.\n";
        return exitstatus::UsageError;
    case TaloeditOptions::Mode::Import: {
        QCoreApplication app(argc, argv);
        return talora::editor::runImport(
            {options.file, options.output, options.format, options.scale, options.split},
            streams.out, streams.err);
    }
    case TaloeditOptions::Mode::Export: {
        QCoreApplication app(argc, argv);
        return talora::editor::runExport({options.file, options.format, options.output},
                                         streams.out, streams.err);
    }
    case TaloeditOptions::Mode::Window:
        break;
    }
    return exitstatus::Failed;
}
