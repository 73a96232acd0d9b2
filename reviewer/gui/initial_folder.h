#pragma once
// The open dialog's initial folder: C:\TALORA, where the installer lays the
// product down, as the drive map places drive C on this host.

#include <QString>

namespace talora {

// The host folder of a DOS path through the drive map of TALORA_DRIVES (C is
// the home folder when unset); empty when the drive is not mapped.
QString hostFolderOf(const QString& dosPath);
inline QString taloraFolder() {
    return hostFolderOf(QStringLiteral("C:\\TALORA"));
}

} // namespace talora
