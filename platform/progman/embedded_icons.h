#pragma once
// The product's icons (packaging/icons/hicolor), built into the installer so
// that it can put them into the user's icon theme with the menu entries.

#include "xdg_program_manager.h"

namespace talora {

const IconSet& embeddedIcons();

} // namespace talora
