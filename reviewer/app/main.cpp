// TALOVUE: the window by default, a headless command with an option.
#include "command_line.h"
#include "headless.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const auto options = talora::parseTalovueOptions(arguments);
    using Mode = talora::TalovueOptions::Mode;
    if (options.mode == Mode::Print || options.mode == Mode::PrintAll) {
        // Printing draws with fonts: a GUI application, without a screen when
        // there is none.
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QGuiApplication app(argc, argv);
        return talora::runHeadless(options);
    }
    if (options.mode != Mode::Window) {
        QCoreApplication app(argc, argv);
        return talora::runHeadless(options);
    }
    talora::TalovueOptions unavailable;
    unavailable.mode = talora::TalovueOptions::Mode::Error;
    unavailable.message = "la fenêtre n'est pas encore disponible.";
    return talora::runHeadless(unavailable);
}
