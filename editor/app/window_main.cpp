// TALOEDIT's window library: the editor's window, entered from the program
// when no headless option was given.
#include "byte_arguments.h"
#include "command_line.h"
#include "editor_window.h"
#include "french_qt.h"
#include "product_icon.h"
#include "program_accessibility.h"
#include "screen_guard.h"
#include "window_library.h"

#include <QApplication>
#include <QStringList>

#include <filesystem>
#include <optional>

TALORA_WINDOW_ENTRY {
    const auto options =
        talora::editor::parseTaloeditOptions(talora::argumentsFromBytes(argc, argv));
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
