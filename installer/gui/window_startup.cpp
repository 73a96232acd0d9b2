/*
 * Takes the installer from its command line to its exit status. The source folder, the drive map
 * and the program menu are checked in turn before the window exists, and the first that fails
 * shows an error box and ends the run with the usage status. What the window works on lives in
 * local variables here for as long as the event loop runs.
 */
#include "window_startup.h"

#include "product_icon.h"

#include "ansi.h"
#include "exit_status.h"
#include "french_qt.h"
#include "installer_boxes.h"
#include "installer_progman.h"
#include "installer_window.h"
#include "program_accessibility.h"

#include <QDir>
#include <QFileDialog>

#include <optional>

namespace talora {
namespace {

void showSettingsError(MessageBoxes& boxes, const std::string& text) {
    boxes.show({BoxIcon::Error, "Erreur", text});
}

std::optional<QString> chooseDisketteFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        nullptr, QStringLiteral("Dossier de la première disquette d'installation"),
        QDir::homePath());
    if (folder.isEmpty()) {
        return std::nullopt;
    }
    // Gives the folder exactly one closing slash: "/media/d1" becomes "/media/d1/", while the root
    // "/" stays as it is.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

int runInstallerWindow(QApplication& application, const QStringList& arguments,
                       const std::string& programFile, const InstallerWindowOptions& options) {
    // The name under which the desktop's task list shows the program. Qt
    // would add a display name to every caption, so none is set.
    QApplication::setApplicationName(QString::fromUtf8(installer_text::ApplicationTitle.data(),
                                                       installer_text::ApplicationTitle.size()));
    QApplication::setWindowIcon(productIcon("talora-taloset"));
    exposeProgram(QStringLiteral("TALOSET"));
    // Qt's own words in the boxes ("Afficher les détails...") in French too.
    const auto translator = speakFrench(application);
    QtInstallerBoxes qtBoxes;
    MessageBoxes& boxes = options.boxes ? *options.boxes : qtBoxes;

    // The system's installed copy, started from the menu, has no diskette
    // beside it: it asks for the diskettes' folder.
    const bool installed = isInstalledProgram(programFile);
    QString sourceArgument = arguments.value(1);
    // A folder given on the command line skips the question. A copy that is not the installed one
    // goes on with an empty argument.
    if (installed && sourceArgument.isEmpty()) {
        const auto chosen = options.chooseSource ? options.chooseSource() : chooseDisketteFolder();
        if (!chosen) {
            return exitstatus::Ok;
        }
        sourceArgument = *chosen;
    }
    const std::optional<std::string> source = utf8ToAnsi(sourceArgument.toUtf8().toStdString());
    if (!source) {
        showSettingsError(boxes, "Le dossier source contient des caractères que l'installation "
                                 "ne peut pas représenter.");
        return exitstatus::UsageError;
    }
    // Measured after the conversion because the limit counts ANSI bytes: an "é" takes two bytes in
    // UTF-8 but one here.
    if (!fitsShortString(*source)) {
        showSettingsError(boxes, "Le nom du dossier source est trop long (255 octets au plus).");
        return exitstatus::UsageError;
    }
    auto parsedMap = DriveMap::fromProcessEnvironment();
    if (!parsedMap.map) {
        showSettingsError(boxes, parsedMap.error);
        return exitstatus::UsageError;
    }
    HostDrives drives(std::move(*parsedMap.map));
    auto progman = installerProgman(drives);
    if (!progman.error.empty()) {
        showSettingsError(boxes, progman.error);
        return exitstatus::UsageError;
    }
    MspackLz lz;
    HostInstallerFiles files;
    ProgmanConversation conversation(std::move(progman.service));
    // The window keeps references to these objects. Locals are destroyed in reverse order, so it
    // must be declared after them to go first.
    TI_FMAIN window({boxes, drives, lz, files, conversation, programFile, installed},
                    ShortString(*source));
    // Possible only now: the settings errors above are shown without an owner. The owner is held
    // in a QPointer, which clears itself when the window is destroyed.
    qtBoxes.setOwner(&window);
    if (options.prepare) {
        options.prepare(window);
    }
    window.show();
    application.exec();
    // A window closed without starting has an empty outcome, which never equals Failed, so
    // cancelling gives 0.
    return window.outcome() == InstallOutcome::Failed ? 1 : 0;
}

} // namespace talora
