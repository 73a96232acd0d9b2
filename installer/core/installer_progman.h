#pragma once
// The program menu of an installation, as TALORA_PROGMAN chooses it: the
// menu entries' commands run on the installation's drives, and the product's
// icons go with them.

#include "host_drives.h"
#include "xdg_program_manager.h"

namespace talora {

// The drives must outlive the service.
ProgmanChoice installerProgman(const HostDrives& drives);

} // namespace talora
