// TALOSET: the installer. With the headless options it runs the start button
// without a window; otherwise it shows its window.

#include "byte_arguments.h"
#include "exit_status.h"
#include "french_qt.h"
#include "installer_boxes.h"
#include "product_icon.h"
#include "taloset_command.h"

#include "screen_guard.h"
#include "window_startup.h"

#include <QApplication>

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

QStringList argumentsOf(int argc, char** argv) {
    return talora::argumentsFromBytes(argc, argv);
}

bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

int runInstaller(int argc, char** argv) {
    // A file-size limit makes a write fail, like a full disk, instead of
    // ending the program in the middle of a copy.
    std::signal(SIGXFSZ, SIG_IGN);
    const QStringList arguments = argumentsOf(argc, argv);
    if (talora::TalosetCommand::wantsUninstallWindows(arguments) && displayAvailable()) {
        // The menu's item "Désinstaller": its question and messages in
        // windows, the rest as on the command line.
        std::optional<talora::ScreenGuard> guard;
        guard.emplace("taloset", "Pour désinstaller sans fenêtre : taloset --uninstall --drive X");
        QApplication app(argc, argv);
        guard.reset();
        QCoreApplication::setApplicationName("taloset");
        QApplication::setWindowIcon(talora::productIcon("talora-taloset"));
        const auto translator = talora::speakFrench(app);
        talora::QtInstallerBoxes boxes;
        talora::TalosetCommand command({std::cin, std::cout, std::cerr, false, STDIN_FILENO},
                                       QCoreApplication::applicationFilePath().toStdString());
        command.uninstallWindows = {&boxes, [&boxes](const talora::MessageBoxRequest& question) {
                                        return boxes.ask(question);
                                    }};
        return command.run(QCoreApplication::arguments());
    }
    if (talora::TalosetCommand::wantsHeadless(arguments)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName("taloset");
        talora::TalosetCommand command(
            {std::cin, std::cout, std::cerr, ::isatty(2) == 1, STDIN_FILENO},
            QCoreApplication::applicationFilePath().toStdString());
        return command.run(QCoreApplication::arguments());
    }
    if (displayAvailable()) {
        std::optional<talora::ScreenGuard> guard;
        guard.emplace("taloset", "Pour installer sans fenêtre : taloset SOURCE --drive X --install "
                                 "full|runtime [--yes]\nVoir « taloset --help ».");
        QApplication app(argc, argv);
        guard.reset();
        return talora::runInstallerWindow(app, QCoreApplication::arguments(),
                                          QCoreApplication::applicationFilePath().toStdString());
    }
    std::cerr << "taloset : aucun affichage n'est disponible pour la fenêtre d'installation.\n";
    std::cerr << "Usage : taloset SOURCE --drive X --install full|runtime [--yes]\n"
                 "Voir « taloset --help ».\n";
    return talora::exitstatus::UsageError;
}

// The exit status written to the file TALORA_STATUS_FILE names, for the
// diskettes' starter: a shell that is passing a signal on may lose the
// status of a program that ends just then (bash does).
void tellStatus(int status) {
    const char* file = std::getenv("TALORA_STATUS_FILE");
    if (file == nullptr || file[0] == '\0') {
        return;
    }
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string text = std::to_string(status) + "\n";
        [[maybe_unused]] const auto written = ::write(fd, text.data(), text.size());
        ::close(fd);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int status = runInstaller(argc, argv);
    tellStatus(status);
    return status;
}
