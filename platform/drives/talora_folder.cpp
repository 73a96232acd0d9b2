/*
 * Turns the drive map and the current folder into a host path, each step with its own fallback:
 * nullopt for an unmapped drive, an empty string for the process, then HOME or "/" for a dialog.
 */
#include "talora_folder.h"

#include "ansi.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace talora {

std::optional<std::string> taloraFolderOf(const DriveMap& map, std::string_view currentFolder) {
    // With D mapped to /media/usb and /media/usb/x current, the path becomes D:\TALORA, hence
    // /media/usb/TALORA.
    const char drive = map.driveHolding(currentFolder).value_or('C');
    return map.hostPath(ansi(std::string(1, drive) + ":\\TALORA"));
}

std::string taloraFolderPath() {
    const auto parsed = DriveMap::fromProcessEnvironment();
    if (!parsed.map) {
        return {};
    }
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    return taloraFolderOf(*parsed.map, error ? std::string() : current).value_or(std::string());
}

std::string dialogStartFolder() {
    const std::string folder = taloraFolderPath();
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) {
        return folder;
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? std::string(home) : std::string("/");
}

} // namespace talora
