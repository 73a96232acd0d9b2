#pragma once
// The product's folder, where the four programs' open dialogs start: X:\TALORA
// of the drive that holds the current folder (a menu entry starts a program
// in the folder it was installed in), C:\TALORA when no drive does, as the
// drive map places it on this host. One rule for every program.

#include "drive_map.h"

#include <optional>
#include <string>
#include <string_view>

namespace talora {

// The rule on a given map and current folder; nullopt when that drive is not
// mapped.
std::optional<std::string> taloraFolderOf(const DriveMap& map, std::string_view currentFolder);

// The rule for this process (TALORA_DRIVES, HOME, the current folder); empty
// when the drive is not mapped or TALORA_DRIVES cannot be read.
std::string taloraFolderPath();

// Where a dialog opens: that folder when it exists, else the home folder.
std::string dialogStartFolder();

} // namespace talora
