/*
 * Builds the program menu service from TALORA_PROGMAN; the path lookup it receives holds drives by
 * reference, not a copy.
 */
#include "installer_progman.h"

#include "embedded_icons.h"

#include <cstdlib>

namespace talora {

ProgmanChoice installerProgman(const HostDrives& drives) {
    return progmanServiceFor(
        std::getenv("TALORA_PROGMAN"),
        [&drives](std::string_view dosPath) { return drives.hostPath(dosPath); },
        MenuExtras{drives.map().settingForPrograms(), embeddedIcons()});
}

} // namespace talora
