#pragma once
// The open dialog's initial folder: X:\TALORA, where the installer lays the
// product down, X being the current drive, as the drive map places it on
// this host.

#include <QString>
#include <QStringList>

namespace talora {

// The host folder of a DOS path through the drive map of TALORA_DRIVES (C is
// the home folder when unset); empty when the drive is not mapped.
QString hostFolderOf(const QString& dosPath);
// "\TALORA" of the current drive: the drive whose folder holds the current
// folder (a menu entry starts TALOVUE in the folder it was installed in),
// C when none does.
QString taloraFolder();

// The sample class that the package installs beside the program
// (PREFIX/share/talora/classe-exemple for PREFIX/bin/talovue), as the open
// dialog's place; empty when it is not there (a build tree).
QStringList sampleClassPlaces(const QString& programFolder);
QStringList sampleClassPlaces();

} // namespace talora
