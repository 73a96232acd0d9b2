#pragma once
// What the installer asks of the drives: type, free space, folder creation,
// file existence, and the host path behind a DOS path. Tests wrap HostDrives
// where they need a fault or a given free space.

#include "drive_map.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talora {

// Result codes of folder creation, as the old system gave them.
namespace folder_code {
inline constexpr int Created = 0;
inline constexpr int PathNotFound = 3;
inline constexpr int AlreadyExists = 5;
inline constexpr int InvalidDrive = 15;
inline constexpr int WriteProtected = 19;
inline constexpr int WriteFault = 29;
inline constexpr int DiskFull = 39;
// The path leaves its drive (by "..", or by a symbolic link out of the
// drive's folder).
inline constexpr int OutsideDrive = 161;
} // namespace folder_code

class DriveSystem {
public:
    virtual ~DriveSystem() = default;
    // nullopt when no such drive exists.
    [[nodiscard]] virtual std::optional<DriveType> driveType(char letter) const = 0;
    // Free bytes of the drive; -1 when the drive cannot be queried.
    [[nodiscard]] virtual std::int64_t freeSpace(char letter) const = 0;
    // Creates one folder level (its parent must exist): folder_code::Created,
    // AlreadyExists (a folder of that name is there), PathNotFound (no
    // parent), OutsideDrive (the path leaves its drive), InvalidDrive, or
    // another code.
    virtual int createFolder(std::string_view dosPath) = 0;
    // True when something other than a folder exists at the path.
    [[nodiscard]] virtual bool fileExists(std::string_view dosPath) const = 0;
    // See DriveMap::hostPath.
    [[nodiscard]] virtual std::optional<std::string> hostPath(std::string_view dosPath) const = 0;

    [[nodiscard]] bool isFixedDisk(char letter) const {
        return driveType(letter) == DriveType::Fixed;
    }
};

// The host's drives through a drive map.
class HostDrives final : public DriveSystem {
public:
    explicit HostDrives(DriveMap map) : map_(std::move(map)) {}

    [[nodiscard]] std::optional<DriveType> driveType(char letter) const override;
    [[nodiscard]] std::int64_t freeSpace(char letter) const override;
    int createFolder(std::string_view dosPath) override;
    [[nodiscard]] bool fileExists(std::string_view dosPath) const override;
    // DriveMap::hostPath, and nullopt too when a symbolic link on the way
    // leads out of the drive's folder (or nowhere).
    [[nodiscard]] std::optional<std::string> hostPath(std::string_view dosPath) const override;

    [[nodiscard]] const DriveMap& map() const { return map_; }

private:
    DriveMap map_;
};

} // namespace talora
