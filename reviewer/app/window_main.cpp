// TALOVUE's window library: the window, and the paper tests' commands,
// entered from the program once it knows it needs them.
#include "command_line.h"
#include "headless.h"
#include "screen_guard.h"
#include "startup.h"
#include "window_library.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <filesystem>
#include <optional>

TALORA_WINDOW_ENTRY {
    const auto options = talora::parseTalovueOptions(talora::argumentsFromBytes(argc, argv));
    using Mode = talora::TalovueOptions::Mode;
    if (options.mode == Mode::AnswerSheets || options.mode == Mode::QuestionPaper) {
        // The sheets are drawn with fonts.
        return talora::runWithGuiApplication(
            argc, argv, [&options] { return talora::runPaperCommand(options); });
    }
    if (options.mode != Mode::Window) {
        QCoreApplication app(argc, argv);
        return talora::runPaperCommand(options);
    }
    std::optional<talora::ScreenGuard> guard;
    guard.emplace("talovue", talora::TalovueHeadlessHint);
    QApplication app(argc, argv);
    guard.reset();
    talora::StartupOptions window;
    window.printer = options.printer;
    if (!options.files.empty()) {
        // A file manager may hand over a name relative to its own folder.
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(options.files.front(), ec);
        window.startFile = ec ? options.files.front() : absolute.lexically_normal().string();
    }
    return talora::runTalovueWindow(app, window);
}
