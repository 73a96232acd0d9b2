/*
 * Replaces a file by way of a hidden temporary in the same folder. saveFileAtomically checks the
 * target, has writeTemporary fill and flush the new bytes, turns the previous version into the
 * backup and renames last, so the target's name goes from the old content to the new in one step.
 * Once the temporary exists, each error path removes it before returning, and errno is copied
 * before that cleanup can change it.
 */
#include "atomic_save.h"

#include "file_failure_reason.h"
#include "host_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace talora {
namespace {

SaveOutcome failure(const std::string& path, int error) {
    return {false,
            "Impossible d'enregistrer le fichier " + path + " : " + fileFailureReason(error) + "."};
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/notes.txt" has its slash at 0, where substr(0, 0) would give an empty folder, so the root
    // is returned; "/a/b.txt" has it at 2 and gives "/a".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The bytes into a new temporary file of the folder, flushed; its name, or
// the error.
int writeTemporary(const std::string& folder, const std::string& name, std::string_view bytes,
                   mode_t mode, std::string& temporary) {
    std::string pattern = folder + "/." + name + ".XXXXXX";
    // mkostemp writes the chosen characters over the six X's in place, so it needs a writable,
    // terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    temporary.assign(buffer.data());
    int error = 0;
    // mkostemp makes the file accessible to its owner only, so the wanted mode is set here; EPERM
    // is tolerated, and the file then keeps the mode it has.
    if (::fchmod(fd, mode) != 0 && errno != EPERM) {
        error = errno;
    }
    if (error == 0 &&
        !hostio::writeAll(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) {
        error = errno != 0 ? errno : ENOSPC;
    }
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    // The descriptor is closed even after an earlier error, and the first error is the one
    // reported.
    if (!hostio::closeOnce(fd) && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
    return error;
}

} // namespace

std::string backupPathOf(const std::string& path) {
    return path + ".bak";
}

SaveOutcome saveFileAtomically(const std::string& path, std::string_view bytes, bool keepBackup) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return failure(path, ENOENT);
    }
    const std::string folder = folderOf(path);
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        return failure(path, S_ISDIR(existing.st_mode) ? EISDIR : EPERM);
    }
    // A file the user may not write stays as it is, though the folder would
    // let a rename replace it.
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        return failure(path, errno);
    }
    const mode_t mode = exists ? (existing.st_mode & 07777) : hostio::creationMode();
    std::string temporary;
    errno = 0;
    if (const int error = writeTemporary(folder, nameOf(path), bytes, mode, temporary)) {
        return failure(path, error);
    }
    if (exists && keepBackup) {
        // The previous version stays whole under the backup's name: a second
        // name for the same file where the file system allows it, a copy
        // otherwise.
        const std::string backup = backupPathOf(path);
        // link refuses a name already taken, so an older backup has to go first; ENOENT only means
        // there was none.
        if (::unlink(backup.c_str()) != 0 && errno != ENOENT) {
            const int error = errno;
            ::unlink(temporary.c_str());
            return failure(backup, error);
        }
        if (::link(path.c_str(), backup.c_str()) != 0) {
            // Kept because reading the old file changes errno; this is the reason reported when
            // the old content cannot be read for a copy.
            const int linkError = errno;
            std::string old;
            const int fd = hostio::openRegularForReading(path);
            bool read = fd >= 0;
            if (read) {
                std::uint8_t chunk[65536];
                for (;;) {
                    const ssize_t n = hostio::readSome(fd, chunk, sizeof chunk);
                    if (n < 0) {
                        read = false;
                        break;
                    }
                    if (n == 0) {
                        break;
                    }
                    old.append(reinterpret_cast<const char*>(chunk), static_cast<std::size_t>(n));
                }
                int closing = fd;
                hostio::closeOnce(closing);
            }
            // keepBackup is false here, so the nested call writes the copy without making a backup
            // of the backup.
            const SaveOutcome copied =
                read ? saveFileAtomically(backup, old, false) : failure(backup, linkError);
            if (!copied.saved) {
                ::unlink(temporary.c_str());
                return copied;
            }
        }
    }
    // A linked backup still names the old content after this step: rename only takes the target's
    // name away from it.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure(path, error);
    }
    hostio::syncFolder(folder);
    return {true, {}};
}

} // namespace talora
