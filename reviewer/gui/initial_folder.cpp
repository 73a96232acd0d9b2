#include "initial_folder.h"

#include <QDir>
#include <QStringList>

#ifdef TALORA_HAVE_DRIVE_MAP
#include "ansi.h"
#include "drive_map.h"
#endif

#include <cstdlib>

namespace talora {
namespace {

#ifndef TALORA_HAVE_DRIVE_MAP
// The host folder of one drive letter in a TALORA_DRIVES value
// ("C=/home/ana/talora-c;D=/media/usb:removable"); empty when not mapped.
QString mappedFolder(const QString& drives, QChar letter) {
    static const QStringList types{QStringLiteral("fixed"), QStringLiteral("removable"),
                                   QStringLiteral("network"), QStringLiteral("cdrom")};
    for (const QString& entry : drives.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto equals = entry.indexOf(QLatin1Char('='));
        if (equals != 1 || entry[0].toUpper() != letter.toUpper()) {
            continue;
        }
        QString folder = entry.mid(2);
        const auto colon = folder.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0 && types.contains(folder.mid(colon + 1).toLower())) {
            folder.truncate(colon);
        }
        return folder.startsWith(QLatin1Char('/')) ? folder : QString();
    }
    return {};
}
#endif

} // namespace

QString hostFolderOf(const QString& dosPath) {
#ifdef TALORA_HAVE_DRIVE_MAP
    const auto parsed = DriveMap::fromProcessEnvironment();
    if (!parsed.map) {
        return {};
    }
    const auto host = parsed.map->hostPath(ansi(dosPath.toStdString()));
    return host ? QString::fromStdString(*host) : QString();
#else
    if (dosPath.size() < 2 || dosPath[1] != QLatin1Char(':')) {
        return dosPath;
    }
    const char* drives = std::getenv("TALORA_DRIVES");
    const QString top = drives ? mappedFolder(QString::fromLocal8Bit(drives), dosPath[0])
                        : dosPath[0].toUpper() == QLatin1Char('C') ? QDir::homePath()
                                                                   : QString();
    if (top.isEmpty()) {
        return {};
    }
    QString rest = dosPath.mid(2);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rest.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
        return {};
    }
    return QDir::cleanPath(top + QLatin1Char('/') + rest);
#endif
}

} // namespace talora
