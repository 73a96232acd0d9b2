#include "initial_folder.h"

#include "ansi.h"
#include "drive_map.h"

namespace talora {

QString hostFolderOf(const QString& dosPath) {
    const auto parsed = DriveMap::fromProcessEnvironment();
    if (!parsed.map) {
        return {};
    }
    const auto host = parsed.map->hostPath(ansi(dosPath.toStdString()));
    return host ? QString::fromStdString(*host) : QString();
}

} // namespace talora
