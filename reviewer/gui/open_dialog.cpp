#include "open_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace talora {

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

std::optional<std::string> OpenFileDialog::execute(QWidget* parent) {
    auto chosen = run(parent);
    if (chosen) {
        settings.fileName = QString::fromStdString(*chosen);
    }
    return chosen;
}

std::optional<std::string> QtOpenFileDialog::run(QWidget* parent) {
    QFileDialog dialog(parent, settings.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The file and its folder must exist; nothing may be renamed or made.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setNameFilters(qtNameFilters(settings.filter));
    dialog.setDefaultSuffix(settings.defaultExtension);
    // Wide enough for the names, sizes and dates of a class folder.
    dialog.resize(760, 460);
    // A file name with a folder (the last one chosen) opens in that folder;
    // a bare pattern opens in the initial folder.
    const QFileInfo named(settings.fileName);
    const bool hasFolder = settings.fileName.contains(QLatin1Char('/'));
    if (hasFolder && named.dir().exists()) {
        dialog.setDirectory(named.dir());
        if (!named.fileName().contains(QLatin1Char('*'))) {
            dialog.selectFile(named.fileName());
        }
    } else if (!settings.initialFolder.isEmpty() && QDir(settings.initialFolder).exists()) {
        dialog.setDirectory(settings.initialFolder);
    } else if (!settings.places.isEmpty()) {
        dialog.setDirectory(settings.places.constFirst());
    }
    // The places join the side bar for this dialog only: Qt keeps the side
    // bar in the user's settings when the dialog goes, and it gets back the
    // user's own list, not ours (a sample class moved or removed would
    // otherwise stay there, greyed, for good).
    const QList<QUrl> usersSide = dialog.sidebarUrls();
    if (!settings.places.isEmpty()) {
        QList<QUrl> side = usersSide;
        for (const QString& place : settings.places) {
            side << QUrl::fromLocalFile(place);
        }
        dialog.setSidebarUrls(side);
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!settings.places.isEmpty()) {
        dialog.setSidebarUrls(usersSide);
    }
    if (!accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QFileInfo chosen(dialog.selectedFiles().constFirst());
    if (!chosen.isFile()) {
        return std::nullopt;
    }
    return chosen.absoluteFilePath().toStdString();
}

std::optional<std::string> PresetOpenFileDialog::run(QWidget*) {
    runs.push_back(settings);
    return answers_.next();
}

} // namespace talora
