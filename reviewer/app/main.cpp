// TALOVUE: the window by default, a headless command with an option.
#include "command_line.h"
#include "headless.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const auto options = talora::parseTalovueOptions(arguments);
    if (options.mode != talora::TalovueOptions::Mode::Window) {
        QCoreApplication app(argc, argv);
        return talora::runHeadless(options);
    }
    talora::TalovueOptions unavailable;
    unavailable.mode = talora::TalovueOptions::Mode::Error;
    unavailable.message = "la fenêtre n'est pas encore disponible.";
    return talora::runHeadless(unavailable);
}
