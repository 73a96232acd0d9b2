/*
 * Keeps a table of 26 optional drives and translates between drive letters and host folders. A
 * setting is read entry by entry, and the first bad entry ends the reading with an error and no
 * map. Without a setting, the home folder becomes drive C. The table then serves lookups both
 * ways, and can be written out again as a setting that the parser accepts. Folders are stripped of
 * trailing slashes before the parser stores them, and the path functions rely on that.
 */
#include "drive_map.h"

#include "ansi.h"

#include <cstdlib>
#include <vector>

namespace talora {
namespace {

std::optional<DriveType> typeNamed(std::string_view name) {
    if (name == "fixed") {
        return DriveType::Fixed;
    }
    if (name == "removable") {
        return DriveType::Removable;
    }
    if (name == "network") {
        return DriveType::Network;
    }
    if (name == "cdrom") {
        return DriveType::CdRom;
    }
    return std::nullopt;
}

// The size test keeps the root: "///" becomes "/", while "/a//" becomes "/a".
std::string withoutTrailingSlashes(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.remove_suffix(1);
    }
    return std::string(folder);
}

DriveMapParse refused(std::string_view entry, std::string_view why) {
    return {std::nullopt, "TALORA_DRIVES : entrée « " + std::string(entry) + " » incorrecte (" +
                              std::string(why) + ")."};
}

// Expects an upper-case letter from A to Z: 'C' gives 2.
std::size_t indexOf(char letter) {
    return static_cast<std::size_t>(letter - 'A');
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

// Only the first two characters count: "c:\x" and "c:x" both give 'C', "1:\x" gives nullopt.
std::optional<char> driveLetterOf(std::string_view dosPath) {
    if (dosPath.size() >= 2 && dosPath[1] == ':') {
        const char letter = upper(dosPath[0]);
        if (letter >= 'A' && letter <= 'Z') {
            return letter;
        }
    }
    return std::nullopt;
}

DriveMapParse DriveMap::parse(std::string_view value) {
    DriveMap map;
    while (!value.empty()) {
        const auto end = value.find(';');
        const std::string_view entry = value.substr(0, end);
        // The rest is cut off before the entry is examined, so skipping an empty entry still moves
        // forward.
        value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
        if (entry.empty()) {
            continue; // "C=/a;;D=/b" or a trailing ";"
        }
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos) {
            return refused(entry, "il manque « = »");
        }
        const std::string_view letterText = entry.substr(0, eq);
        if (letterText.size() != 1 || upper(letterText[0]) < 'A' || upper(letterText[0]) > 'Z') {
            return refused(entry, "la lettre de lecteur doit être une lettre de A à Z");
        }
        const char letter = upper(letterText[0]);
        std::string_view folder = entry.substr(eq + 1);
        DriveType type = DriveType::Fixed;
        // The last colon starts a type only when no "/" follows it. "/media/usb:removable" splits
        // into folder and type, and "/a:b/c" is a folder as a whole, but "/a:b" is refused because
        // "b" is no type.
        const auto colon = folder.rfind(':');
        if (colon != std::string_view::npos &&
            folder.substr(colon + 1).find('/') == std::string_view::npos) {
            const auto named = typeNamed(folder.substr(colon + 1));
            if (!named) {
                return refused(entry, "type de lecteur inconnu ; types admis : fixed, removable, "
                                      "network, cdrom");
            }
            type = *named;
            folder = folder.substr(0, colon);
        }
        // Checked once the type is cut off, so "D=:cdrom" is refused for its empty folder.
        if (folder.empty() || folder.front() != '/') {
            return refused(entry, "le dossier doit être un chemin absolu");
        }
        // The letter is already upper case, so "c=/a;C=/b" counts as a repeat.
        if (map.find(letter) != nullptr) {
            return refused(entry, "lecteur déjà défini");
        }
        map.set(letter, Drive{withoutTrailingSlashes(folder), type});
    }
    return {std::move(map), {}};
}

DriveMapParse DriveMap::fromEnvironment(const char* value, std::string_view homeFolder) {
    if (value != nullptr) {
        return parse(value);
    }
    DriveMap map;
    // An empty or relative home folder gives a map without drives, not an error.
    if (!homeFolder.empty() && homeFolder.front() == '/') {
        map.set('C', Drive{withoutTrailingSlashes(homeFolder), DriveType::Fixed});
    }
    return {std::move(map), {}};
}

DriveMapParse DriveMap::fromProcessEnvironment() {
    const char* home = std::getenv("HOME");
    return fromEnvironment(std::getenv("TALORA_DRIVES"), home != nullptr ? home : "");
}

// The letter must be A to Z in either case, since it indexes the table directly. A drive already
// there is replaced.
void DriveMap::set(char letter, Drive drive) {
    drives_[indexOf(upper(letter))] = std::move(drive);
}

const Drive* DriveMap::find(char letter) const {
    letter = upper(letter);
    if (letter < 'A' || letter > 'Z' || !drives_[indexOf(letter)]) {
        return nullptr;
    }
    return &*drives_[indexOf(letter)];
}

std::optional<std::string> DriveMap::hostPath(std::string_view dosPath) const {
    // A zero byte would cut the path short once it is handed to the system as a C string.
    if (dosPath.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const auto letter = driveLetterOf(dosPath);
    if (!letter) {
        // Without a drive letter the path is only converted to UTF-8; its "." and ".." parts stay.
        return ansiToUtf8(dosPath);
    }
    const Drive* drive = find(*letter);
    if (drive == nullptr) {
        return std::nullopt;
    }
    // Resolve "." and ".." from the drive's top folder; climbing above it
    // would leave the drive.
    std::vector<std::string_view> parts;
    // "X:\A" and "X:A" come out alike, because the empty part before the first separator is
    // skipped below.
    std::string_view rest = dosPath.substr(2);
    bool endsWithSeparator = false;
    while (!rest.empty()) {
        const auto sep = rest.find_first_of("\\/");
        const std::string_view part = rest.substr(0, sep);
        rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
        // Set anew on each turn, so only the last part decides: true for "C:\A\", false for
        // "C:\A".
        endsWithSeparator = sep != std::string_view::npos && rest.empty();
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // "C:\A\..\.." is refused here: the first ".." removes "A", and the second finds
            // nothing left to remove.
            if (parts.empty()) {
                return std::nullopt;
            }
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    // The root becomes empty so that adding "/A" gives "/A" and not "//A".
    std::string out = drive->hostFolder == "/" ? std::string() : drive->hostFolder;
    for (const auto part : parts) {
        out += '/';
        out += ansiToUtf8(part);
    }
    // With C at /home/ana, "C:\" gives "/home/ana/", "C:\A" gives "/home/ana/A" and "C:\A\" gives
    // "/home/ana/A/". The drive's top folder thus ends with a slash in every case.
    if (out.empty() || parts.empty() || endsWithSeparator) {
        out += '/';
    }
    return out;
}

} // namespace talora

namespace talora {

std::string DriveMap::settingForPrograms() const {
    std::string out;
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        const auto& drive = drives_[i];
        // A ";" inside a folder would be read back as the end of the entry.
        if (!drive || drive->type == DriveType::Removable ||
            drive->hostFolder.find(';') != std::string::npos) {
            continue;
        }
        // The type is written even when it is fixed: a folder "/a:b" comes out as "/a:b:fixed",
        // whose last colon is the one the parser splits at.
        const std::string_view type = drive->type == DriveType::Network ? "network"
                                      : drive->type == DriveType::CdRom ? "cdrom"
                                                                        : "fixed";
        out += out.empty() ? "" : ";";
        out += static_cast<char>('A' + i);
        out += "=" + drive->hostFolder + ":" + std::string(type);
    }
    return out;
}

std::optional<char> DriveMap::driveHolding(std::string_view hostPath) const {
    std::optional<char> best;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        if (!drives_[i]) {
            continue;
        }
        const std::string& folder = drives_[i]->hostFolder;
        const bool root = folder == "/";
        // The match must end at a folder boundary: "/home/ana" holds "/home/ana/x" but not
        // "/home/anatole". The root holds any path and needs its own case, as no second "/"
        // follows it.
        const bool holds =
            root || (hostPath.substr(0, folder.size()) == folder &&
                     (hostPath.size() == folder.size() || hostPath[folder.size()] == '/'));
        // With C at "/" and D at "/media/usb", the path "/media/usb/a" gives D, since 10
        // characters beat 1. Of two drives on the same folder, the earlier letter stays.
        if (holds && (!best || folder.size() > bestLength)) {
            best = static_cast<char>('A' + i);
            bestLength = folder.size();
        }
    }
    return best;
}

} // namespace talora
