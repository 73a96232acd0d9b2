/*
 * Works out the folders offered by the open dialog, asking the drive map afresh on each call; an
 * empty result means there is no such folder to offer.
 */
#include "initial_folder.h"

#include "ansi.h"
#include "drive_map.h"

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
    // Resolves the ".." and symbolic links: /usr/bin gives a path under /usr/share.
    return {sample.canonicalPath()};
}

QStringList sampleClassPlaces() {
    return sampleClassPlaces(QCoreApplication::applicationDirPath());
}

QString taloraFolder() {
    const auto parsed = DriveMap::fromProcessEnvironment();
    // Without a readable map this C changes nothing, since hostFolderOf() then returns empty as
    // well.
    char drive = 'C';
    if (parsed.map) {
        drive = parsed.map->driveHolding(QDir::currentPath().toStdString()).value_or('C');
    }
    return hostFolderOf(QString(QLatin1Char(drive)) + QStringLiteral(":\\TALORA"));
}

} // namespace talora
