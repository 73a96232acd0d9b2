#include "single_instance.h"
#include "numbers.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdlib>
#include <unistd.h>

namespace talora {
namespace {

std::string safeName(std::string_view text) {
    std::string out;
    // Works byte by byte: a two-byte UTF-8 letter becomes two underscores, and a "/" cannot lead
    // out of the folder.
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        out += plain ? c : '_';
    }
    return out;
}

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

} // namespace

std::string displayKey(std::string_view waylandDisplay, std::string_view display) {
    if (!waylandDisplay.empty()) {
        return safeName(waylandDisplay);
    }
    if (display.empty()) {
        return "none";
    }
    // "host:D.S": the screen number S follows the last dot after the colon.
    const auto colon = display.rfind(':');
    if (colon != std::string_view::npos) {
        // Searching from the colon keeps the dots of a host name: "pc.lan:0.1" is cut to
        // "pc.lan:0", which safeName makes "pc.lan_0".
        const auto dot = display.find('.', colon);
        if (dot != std::string_view::npos) {
            display = display.substr(0, dot);
        }
    }
    return safeName(display);
}

QString instanceLockName(std::string_view program, unsigned userId, std::string_view key) {
    return QString::fromStdString(safeName(program) + "-" + integerText(userId) + "-" +
                                  std::string(key) + ".instance");
}

QString privateLockFolder(const QString& tmp, unsigned userId) {
    const QByteArray path =
        QFile::encodeName(QDir(tmp).filePath(QStringLiteral("talora-") + QString::number(userId)));
    // EEXIST is the normal case from the second start on; the checks below decide whether the
    // folder will do.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    // Whatever stood there already: the user's own real folder only, shut to
    // the others.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    struct stat info {};
    // Asked of the descriptor, not the path, so the checks and fchmod concern the same folder even
    // if the name is replaced meanwhile.
    bool trusted = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == userId;
    if (trusted && (info.st_mode & 077) != 0) {
        trusted = ::fchmod(fd, 0700) == 0;
    }
    ::close(fd);
    return trusted ? QFile::decodeName(path) : QString();
}

bool ownRuntimeFolder(const QString& folder, unsigned userId) {
    if (folder.isEmpty()) {
        return false;
    }
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool own = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == userId &&
                     (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    ::close(fd);
    return own;
}

QString runtimeFolderOf(std::string_view xdgRuntimeDir, const QString& tmp, unsigned userId) {
    const QString given =
        QString::fromLocal8Bit(xdgRuntimeDir.data(), static_cast<qsizetype>(xdgRuntimeDir.size()));
    return ownRuntimeFolder(given, userId) ? given : privateLockFolder(tmp, userId);
}

QString runtimeFolder() {
    return runtimeFolderOf(environment("XDG_RUNTIME_DIR"), QDir::tempPath(),
                           static_cast<unsigned>(::getuid()));
}

SingleInstance::SingleInstance(const QString& lockPath) : path_(lockPath) {
    if (lockPath.isEmpty()) {
        return; // no folder to trust: the program runs
    }
    const QByteArray path = QFile::encodeName(lockPath);
    // The copy that ends removes its lock file: a lock taken on a file that
    // is no longer the one at the path is no lock, and is taken again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            // A folder where no lock can be made tells nothing of other
            // copies: the program then runs rather than lock the user out.
            return;
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            anotherCopy_ = errno == EWOULDBLOCK;
            ::close(fd_);
            fd_ = -1;
            return;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd_, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            held_ = true;
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) {
        // Removed while still held: nothing is left in the runtime folder.
        if (held_) {
            ::unlink(QFile::encodeName(path_).constData());
        }
        ::close(fd_);
    }
}

std::unique_ptr<SingleInstance> SingleInstance::forDesktop(std::string_view program) {
    const auto key = displayKey(environment("WAYLAND_DISPLAY"), environment("DISPLAY"));
    const QString name = instanceLockName(program, static_cast<unsigned>(::getuid()), key);
    const QString folder = runtimeFolder();
    // An empty folder must stay an empty path: QDir of an empty string is the current directory.
    return std::make_unique<SingleInstance>(folder.isEmpty() ? QString()
                                                             : QDir(folder).filePath(name));
}

} // namespace talora
