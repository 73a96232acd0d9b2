/*
 * Asks for the name of a file to save, through Qt's dialog or from preset answers; it writes no
 * file itself.
 */
#include "save_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace talora {

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system may name a folder that is not on the disk; the home folder then serves, as for an
    // empty name.
    if (!documents.isEmpty() && QDir(documents).exists()) {
        return documents;
    }
    return QDir::homePath();
}

std::optional<std::string> QtSaveFileDialog::run(QWidget* parent,
                                                 const SaveDialogSettings& settings) {
    QFileDialog dialog(parent, settings.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(settings.nameFilter);
    // With the suffix "xlsx", typing "classe" gives "classe.xlsx".
    dialog.setDefaultSuffix(settings.defaultSuffix);
    dialog.setDirectory(settings.folder);
    dialog.selectFile(settings.fileName);
    dialog.resize(760, 460);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath().toStdString();
}

std::optional<std::string> PresetSaveFileDialog::run(QWidget*, const SaveDialogSettings& settings) {
    // Recorded before the answer is taken, so a cancelled run is counted too.
    runs.push_back(settings);
    return answers_.next();
}

} // namespace talora
