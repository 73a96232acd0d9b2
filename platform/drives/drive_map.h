#pragma once
// The drive map: which host folder stands for which drive letter, and of what
// type the drive is. It comes from the environment variable TALORA_DRIVES,
// e.g. "C=/home/ana/talora-c;D=/media/usb:removable" (type fixed unless
// ":removable", ":network", ":cdrom" or ":fixed" ends the entry). Unset, C is
// the user's home folder and no other drive exists.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace talora {

enum class DriveType { Fixed, Removable, Network, CdRom };

struct Drive {
    std::string hostFolder; // UTF-8, no trailing "/" (except the root "/")
    DriveType type = DriveType::Fixed;
};

class DriveMap;

struct DriveMapParse;

class DriveMap {
public:
    DriveMap() = default;

    // Reads a value of TALORA_DRIVES. Refused with a clear message: an entry
    // without "=", a letter that is not A to Z, a letter given twice, an
    // empty or relative folder, an unknown type.
    static DriveMapParse parse(std::string_view value);
    // TALORA_DRIVES when set (even empty: then no drive exists), otherwise C
    // is homeFolder.
    static DriveMapParse fromEnvironment(const char* value, std::string_view homeFolder);
    // The same for the running process (TALORA_DRIVES and HOME).
    static DriveMapParse fromProcessEnvironment();

    void set(char letter, Drive drive);
    // nullptr when the letter (either case) names no drive.
    [[nodiscard]] const Drive* find(char letter) const;

    // The host path (UTF-8) of a path in the Windows ANSI code page:
    // "X:\A\B" or "X:A\B" becomes the folder of drive X, then "/A/B";
    // a path with no drive letter is already a host path. "\" and "/" both
    // separate folders. nullopt when the drive does not exist, when the path
    // climbs above its drive's top folder with "..", or when it holds a zero
    // byte.
    [[nodiscard]] std::optional<std::string> hostPath(std::string_view dosPath) const;

    // The TALORA_DRIVES value that gives this map back, for the programs the
    // installation puts in the menu: every drive with its type written out,
    // except the removable ones (a diskette's folder is gone once the
    // installation is over) and those whose folder holds a ";".
    [[nodiscard]] std::string settingForPrograms() const;

    // The letter of the drive whose folder holds the host path (the longest
    // such folder); nullopt when none does.
    [[nodiscard]] std::optional<char> driveHolding(std::string_view hostPath) const;

private:
    std::array<std::optional<Drive>, 26> drives_{};
};

struct DriveMapParse {
    std::optional<DriveMap> map;
    std::string error; // French, for the user, when map is empty
};

// The letter of a path that starts with "X:", upper case; nullopt otherwise.
std::optional<char> driveLetterOf(std::string_view dosPath);

} // namespace talora
