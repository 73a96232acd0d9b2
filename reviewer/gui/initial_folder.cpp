/*
 * Works out the folders an open dialog can offer, from the drive map or the program's own
 * location; hostFolderOf and sampleClassPlaces give an empty result for a place they cannot find.
 */
#include "initial_folder.h"

#include "ansi.h"
#include "drive_map.h"
#include "talora_folder.h"

#include <QCoreApplication>
#include <QDir>

namespace talora {

QString hostFolderOf(const QString& dosPath) {
    const auto parsed = DriveMap::fromProcessEnvironment();
    if (!parsed.map) {
        return {};
    }
    const auto host = parsed.map->hostPath(ansi(dosPath.toStdString()));
    return host ? QString::fromStdString(*host) : QString();
}

QStringList sampleClassPlaces(const QString& programFolder) {
    const QDir sample(programFolder + QStringLiteral("/../share/talora/classe-exemple"));
    if (!sample.exists()) {
        return {};
    }
    // Resolves the ".." and links; for a missing folder it would be an empty string, hence the
    // test first.
    return {sample.canonicalPath()};
}

QStringList sampleClassPlaces() {
    return sampleClassPlaces(QCoreApplication::applicationDirPath());
}

QString taloraFolder() {
    return QString::fromStdString(taloraFolderPath());
}

} // namespace talora
