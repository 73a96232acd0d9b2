// TALOVUE's window library: the window, and the commands that print or draw
// (they need Qt Gui), entered from the program once it knows it needs them.
#include "command_line.h"
#include "headless.h"
#include "screen_guard.h"
#include "startup.h"
#include "window_library.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <optional>

namespace {
// Headless runs keep standard error for their own "Caption: text" lines: Qt's
// note about a missing runtime folder is no news to the user.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || message.startsWith(QLatin1String("QStandardPaths:"))) {
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

constexpr const char* HeadlessHint =
    "Sans écran, TALOVUE travaille en ligne de commande : talovue --results, --show, --print, "
    "--print-all, --summary, --stats (voir « talovue --help »), ou avec "
    "QT_QPA_PLATFORM=offscreen.";
} // namespace

TALORA_WINDOW_ENTRY {
    const auto options = talora::parseTalovueOptions(talora::argumentsFromBytes(argc, argv));
    using Mode = talora::TalovueOptions::Mode;
    if (options.mode == Mode::Print || options.mode == Mode::PrintAll ||
        options.mode == Mode::AnswerSheets || options.mode == Mode::QuestionPaper) {
        // Printing draws with fonts: a GUI application, without a screen when
        // there is none.
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        qInstallMessageHandler(quietHandler);
        std::optional<talora::ScreenGuard> guard;
        guard.emplace("talovue", HeadlessHint);
        QGuiApplication app(argc, argv);
        guard.reset();
        return talora::runPaperCommand(options);
    }
    if (options.mode != Mode::Window) {
        QCoreApplication app(argc, argv);
        return talora::runPaperCommand(options);
    }
    std::optional<talora::ScreenGuard> guard;
    guard.emplace("talovue", HeadlessHint);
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
