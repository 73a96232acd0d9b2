#pragma once
// The open dialog's initial folder: C:\TALORA, where the installer lays the
// product down, as the drive map places drive C on this host.

#include <QString>
#include <QStringList>

namespace talora {

// The host folder of a DOS path through the drive map of TALORA_DRIVES (C is
// the home folder when unset); empty when the drive is not mapped.
QString hostFolderOf(const QString& dosPath);
inline QString taloraFolder() {
    return hostFolderOf(QStringLiteral("C:\\TALORA"));
}

// The sample class that the package installs beside the program
// (PREFIX/share/talora/classe-exemple for PREFIX/bin/talovue), as the open
// dialog's place; empty when it is not there (a build tree).
QStringList sampleClassPlaces(const QString& programFolder);
QStringList sampleClassPlaces();

} // namespace talora
