#include "host_drives.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace talora {
namespace {

std::optional<std::string> resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) {
        return std::nullopt;
    }
    return std::string(buffer);
}

// Whether a host path stays within a drive's folder once its symbolic links
// are followed: the part of it that exists must resolve inside the folder
// (resolved too), and no link on the way may point nowhere (creating the
// file would follow it).
bool staysWithin(const std::string& path, const std::string& top) {
    const auto realTop = resolved(top);
    if (!realTop) {
        return true; // nothing exists under a missing folder
    }
    std::string probe = path;
    for (;;) {
        struct stat info {};
        if (::lstat(probe.c_str(), &info) == 0) {
            const auto real = resolved(probe);
            if (!real) {
                return false;
            }
            return *real == *realTop || *realTop == "/" || real->rfind(*realTop + "/", 0) == 0;
        }
        const auto slash = probe.find_last_of('/');
        if (slash == std::string::npos || slash == 0) {
            return true;
        }
        probe.resize(slash);
    }
}

} // namespace

std::optional<DriveType> HostDrives::driveType(char letter) const {
    const Drive* drive = map_.find(letter);
    if (drive == nullptr) {
        return std::nullopt;
    }
    return drive->type;
}

std::int64_t HostDrives::freeSpace(char letter) const {
    const Drive* drive = map_.find(letter);
    struct statvfs info {};
    if (drive == nullptr || ::statvfs(drive->hostFolder.c_str(), &info) != 0) {
        return -1;
    }
    // Blocks available to an ordinary user, as the drive's owner would see them.
    const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    const std::uint64_t most = static_cast<std::uint64_t>(INT64_MAX);
    if (unit != 0 && info.f_bavail > most / unit) {
        return INT64_MAX;
    }
    return static_cast<std::int64_t>(info.f_bavail * unit);
}

int HostDrives::createFolder(std::string_view dosPath) {
    const auto letter = driveLetterOf(dosPath);
    if (letter && map_.find(*letter) == nullptr) {
        return folder_code::InvalidDrive;
    }
    const auto path = hostPath(dosPath);
    if (!path) {
        return folder_code::OutsideDrive;
    }
    if (::mkdir(path->c_str(), 0777) == 0) {
        return folder_code::Created;
    }
    switch (errno) {
    case EEXIST: {
        struct stat info {};
        // A file of that name is no folder to install into.
        const bool isFolder = ::stat(path->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        return isFolder ? folder_code::AlreadyExists : folder_code::WriteFault;
    }
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return folder_code::PathNotFound;
    case EROFS:
        return folder_code::WriteProtected;
    case ENOSPC:
    case EDQUOT:
        return folder_code::DiskFull;
    default:
        return folder_code::WriteFault;
    }
}

bool HostDrives::fileExists(std::string_view dosPath) const {
    const auto path = hostPath(dosPath);
    struct stat info {};
    return path && ::stat(path->c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<std::string> HostDrives::hostPath(std::string_view dosPath) const {
    auto path = map_.hostPath(dosPath);
    // A symbolic link inside a drive's folder that leads out of it is not a
    // way off the drive: the path is refused as one that climbs above it.
    const auto letter = driveLetterOf(dosPath);
    const Drive* drive = letter ? map_.find(*letter) : nullptr;
    if (path && drive != nullptr && !staysWithin(*path, drive->hostFolder)) {
        return std::nullopt;
    }
    return path;
}

} // namespace talora
