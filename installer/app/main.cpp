// TALOSET: the installer. With the headless options it runs the start button
// without a window.

#include "taloset_command.h"

#include <QCoreApplication>

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("taloset");
    const QStringList arguments = QCoreApplication::arguments();
    if (talora::TalosetCommand::wantsHeadless(arguments)) {
        talora::TalosetCommand command({std::cin, std::cout, std::cerr, ::isatty(2) == 1},
                                       QCoreApplication::applicationFilePath().toStdString());
        return command.run(arguments);
    }
    std::cerr << "taloset : la fenêtre d'installation n'est pas disponible dans cette version.\n"
                 "Usage : taloset SOURCE --drive X --install full|runtime [--yes]\n"
                 "Voir « taloset --help ».\n";
    return 2;
}
