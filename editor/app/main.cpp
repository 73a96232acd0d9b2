// TALOEDIT: the window by default, the import and export of Moodle's question
// banks with an option.
#include "bank_commands.h"
#include "byte_arguments.h"
#include "command_line.h"
#include "editor_window.h"
#include "french_qt.h"
#include "product_icon.h"
#include "program_accessibility.h"
#include "screen_guard.h"
#include "terminal_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <optional>

int main(int argc, char** argv) {
    // A file-size limit makes a write fail like a full disk, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);
    const QStringList arguments = talora::argumentsFromBytes(argc, argv);
    using talora::editor::TaloeditOptions;
    namespace exitcode = talora::editor::exitcode;
    const TaloeditOptions options = talora::editor::parseTaloeditOptions(arguments);
    switch (options.mode) {
    case TaloeditOptions::Mode::Help:
    case TaloeditOptions::Mode::Version:
        std::cout << options.message << '\n';
        return exitcode::Done;
    case TaloeditOptions::Mode::Error:
        std::cerr << "taloedit : " << talora::terminalText(options.message) << '\n'
                  << "taloedit : voir taloedit --help.\n";
        return exitcode::BadArguments;
    case TaloeditOptions::Mode::Import: {
        QCoreApplication app(argc, argv);
        return talora::editor::runImport(
            {options.file, options.output, options.format, options.scale, options.split}, std::cout,
            std::cerr);
    }
    case TaloeditOptions::Mode::Export: {
        QCoreApplication app(argc, argv);
        return talora::editor::runExport({options.file, options.format, options.output}, std::cout,
                                         std::cerr);
    }
    case TaloeditOptions::Mode::Window:
        break;
    }
    std::optional<talora::ScreenGuard> guard;
    guard.emplace("taloedit",
                  "Sans écran, TALOEDIT importe et exporte en ligne de commande : taloedit "
                  "--import, --export (voir « taloedit --help »).");
    QApplication app(argc, argv);
    guard.reset();
    QApplication::setApplicationName(QStringLiteral("TALOEDIT"));
    QApplication::setWindowIcon(talora::productIcon("talora-taloedit"));
    talora::exposeProgram(QStringLiteral("TALOEDIT"));
    // The file dialogs, the boxes' own buttons and the text fields' menus in
    // French.
    const auto translator = talora::speakFrench(app);
    talora::editor::QtEditorPrompts prompts;
    talora::editor::EditorWindow window(prompts);
    window.show();
    if (!options.file.empty()) {
        // A file manager may hand over a name relative to its own folder.
        std::error_code error;
        const auto absolute = std::filesystem::absolute(options.file, error);
        window.openFile(error ? options.file : absolute.lexically_normal().string());
    }
    return app.exec();
}
