#include "pending_file.h"

#include "host_io.h"
#include "interruption.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talora::hostio {
namespace {

constexpr std::string_view HiddenPrefix = ".talora-";
constexpr std::size_t HiddenRandomChars = 6;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string inFolder(const std::string& folder, std::string_view name) {
    // The root already ends in a slash, so it is dropped first: "/" and "x" give "/x", not "//x".
    return (folder == "/" ? std::string() : folder) + "/" + std::string(name);
}

// Guards the deletion of leftovers, so it must accept what randomHiddenName and mkostemp produce
// and little else: 8 characters of prefix and 6 letters or digits. ".talora-aB3xY9" passes;
// ".talora-notes" is one character short.
bool isHiddenTemporary(std::string_view name) {
    if (name.size() != HiddenPrefix.size() + HiddenRandomChars ||
        name.substr(0, HiddenPrefix.size()) != HiddenPrefix) {
        return false;
    }
    for (const char c : name.substr(HiddenPrefix.size())) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string randomHiddenName() {
    // Seeded once per process; a name that collides all the same is caught by linkUnder, and place
    // draws another.
    static std::mt19937_64 engine{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
    constexpr std::string_view letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(HiddenPrefix);
    for (std::size_t i = 0; i < HiddenRandomChars; ++i) {
        name += letters[engine() % letters.size()];
    }
    return name;
}

// The name of an open descriptor in /proc, when /proc can give it back.
std::string procPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Only the success of readlink counts, so a target cut to 8 bytes is enough.
bool procKnows(int fd) {
    char target[8];
    return ::readlink(procPathOf(fd).c_str(), target, sizeof target) >= 0;
}

} // namespace

int removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int removed = 0;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isHiddenTemporary(entry->d_name)) {
            continue;
        }
        // A copy still writing holds its lock; one that died holds nothing.
        const int fd = ::openat(dirFd, entry->d_name,
                                O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        // A symbolic link ends up here through O_NOFOLLOW, as does an entry that has gone or may
        // not be read; such entries are left alone.
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        // LOCK_NB makes a lock held elsewhere fail at once instead of waiting for that writer to
        // finish.
        const bool stale =
            ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale && ::unlinkat(dirFd, entry->d_name, 0) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

PendingFile::PendingFile(int fd, std::string folder, std::string finalPath, std::string tempPath)
    : fd_(fd), folder_(std::move(folder)), finalPath_(std::move(finalPath)),
      tempPath_(std::move(tempPath)) {}

PendingFile::~PendingFile() {
    discard();
}

std::unique_ptr<PendingFile> PendingFile::create(const std::string& path, Sweep sweep) {
    if (path.empty() || path.find('\0') != std::string::npos || path.back() == '/') {
        errno = EINVAL;
        return nullptr;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        errno = EISDIR; // a folder is not replaced by a file
        return nullptr;
    }
    const std::string folder = folderOf(path);
    if (sweep == Sweep::Folder) {
        removeStaleTemporaries(folder);
    }
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        if (procKnows(unnamed) || ::geteuid() == 0) {
            ::flock(unnamed, LOCK_EX);
            return std::make_unique<PendingFile>(unnamed, folder, path, std::string());
        }
        ::close(unnamed); // no way to give it a name later
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return nullptr; // the folder itself is the trouble (missing, read-only, full ...)
    }
    std::string temp = inFolder(folder, std::string(HiddenPrefix) + "XXXXXX");
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    if (::fchmod(fd, creationMode()) != 0 || ::flock(fd, LOCK_EX) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = error;
        return nullptr;
    }
    return std::make_unique<PendingFile>(fd, folder, path, std::move(temp));
}

// The first failure sticks: later writes are refused and both ways of placing the file fail.
// written_ and hash_ advance only after a whole block was written, so they describe the same
// bytes.
bool PendingFile::write(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0 || error_ != 0) {
        return false;
    }
    if (interruptRequested()) {
        error_ = EINTR;
        return false;
    }
    if (!writeAll(fd_, data, size)) {
        error_ = errno != 0 ? errno : ENOSPC; // a write that takes nothing: a full disk
        return false;
    }
    if (check_) {
        hash_.update(std::span(data, size));
    }
    written_ += size;
    return true;
}

bool PendingFile::linkUnder(const std::string& name) {
    if (::linkat(AT_FDCWD, procPathOf(fd_).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
        return true;
    }
    // Returning at once leaves EEXIST in errno, which the callers read to tell a taken name from a
    // real failure.
    if (errno == EEXIST) {
        return false;
    }
    return ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

PlaceResult PendingFile::place() {
    if (fd_ < 0) {
        return PlaceResult::Failed;
    }
    if (error_ == 0 && interruptRequested()) {
        error_ = EINTR;
    }
    if (error_ != 0) {
        discard();
        return PlaceResult::Failed;
    }
    // Compared before the file gets near the target's name, so differing content leaves the old
    // file in place. The hash is finished only when the sizes agree.
    if (check_ && (written_ != check_->size || hash_.finish() != check_->sha256)) {
        discard();
        return PlaceResult::ContentDiffers;
    }
    if (tempPath_.empty()) {
        // Named under a hidden name first: the name of the target is only
        // ever taken by rename, which replaces the old file in one step.
        for (int attempt = 0; attempt < 100 && tempPath_.empty(); ++attempt) {
            const std::string name = inFolder(folder_, randomHiddenName());
            if (linkUnder(name)) {
                tempPath_ = name;
            } else if (errno != EEXIST) {
                // Only a taken name is worth another draw; any other error would come back each
                // time.
                break;
            }
        }
        if (tempPath_.empty()) {
            error_ = errno != 0 ? errno : EEXIST;
            discard();
            return PlaceResult::Failed;
        }
    }
    const int fd = fd_;
    // Cleared before the result is looked at, so that discard does not close the same number a
    // second time.
    fd_ = -1;
    // Closing comes before the rename because close can still report a lost write, and the target
    // is then untouched.
    if (::close(fd) != 0) {
        error_ = errno;
        discard();
        return PlaceResult::Failed;
    }
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        error_ = errno;
        discard();
        return PlaceResult::Failed;
    }
    // The hidden name no longer exists after the rename; clearing it leaves discard nothing to
    // unlink.
    tempPath_.clear();
    return PlaceResult::Placed;
}

// Never replaces a file on purpose: a name in use gives Taken, with the descriptor and the hidden
// name kept, so the caller can try again with another path.
PendingFile::NewName PendingFile::placeAsNew(const std::string& path) {
    if (fd_ < 0) {
        return NewName::Failed;
    }
    if (error_ == 0 && interruptRequested()) {
        error_ = EINTR;
    }
    if (error_ != 0) {
        discard();
        return NewName::Failed;
    }
    bool placed = false;
    if (tempPath_.empty()) {
        placed = linkUnder(path); // an unnamed file takes the name in one step
    } else if (::link(tempPath_.c_str(), path.c_str()) == 0) {
        placed = true;
    } else if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK || errno == ENOSYS) {
        // No hard links (a FAT memory stick): a rename that replaces
        // nothing, or where the system has none, a rename onto a free name.
        if (::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) ==
            0) {
            tempPath_.clear();
            placed = true;
        } else if (errno == EINVAL || errno == ENOSYS) {
            struct stat info {};
            if (::lstat(path.c_str(), &info) == 0) {
                // Set by hand because lstat succeeded; the check below then answers Taken instead
                // of Failed.
                errno = EEXIST;
            } else if (errno == ENOENT && ::rename(tempPath_.c_str(), path.c_str()) == 0) {
                tempPath_.clear();
                placed = true;
            }
        }
    }
    if (!placed) {
        if (errno == EEXIST) {
            return NewName::Taken;
        }
        error_ = errno != 0 ? errno : EIO;
        discard();
        return NewName::Failed;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        error_ = errno;
        ::unlink(path.c_str()); // what the close lost is not a report
        discard();
        return NewName::Failed;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str()); // the hidden name, now a second link
        tempPath_.clear();
    }
    return NewName::Placed;
}

// Can be called repeatedly, since each part is cleared once released. An unnamed file disappears
// with its descriptor; a named one has to be unlinked. error_ stays as it was.
void PendingFile::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

} // namespace talora::hostio
