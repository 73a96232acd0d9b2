/*
 * Passes a file path from one program to another over a local stream socket. The sender connects,
 * writes the path ended by a NUL and waits for a one-byte answer. The receiver listens through Qt
 * socket notifiers, so it needs a running event loop; it gathers the bytes of each connection
 * until the NUL arrives, answers, closes the connection and calls its callback. A connection
 * carries one path at most.
 */
#include "file_hand_over.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace talora {
namespace {

// A path longer than this is no path any program would hand over.
constexpr std::size_t MaxMessage = 64 * 1024;
// The answer byte: read() sends it and handOverFile() accepts no other.
constexpr char Taken = 'o';

// False when the path is empty or does not fit with its closing zero. That zero comes from
// clearing the whole structure first, as only the path's own bytes are copied.
bool socketAddress(const QString& socketPath, sockaddr_un& address) {
    const QByteArray path = QFile::encodeName(socketPath);
    address = {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

} // namespace

QString handOverSocketPath(const QString& lockPath) {
    if (lockPath.isEmpty()) {
        return {}; // no folder to trust: no socket either
    }
    QString path = lockPath;
    // The suffix is 9 characters long: "/run/a.instance" becomes "/run/a.socket". A lock path
    // without it just gets ".socket" added.
    if (path.endsWith(QLatin1String(".instance"))) {
        path.chop(9);
    }
    return path + QStringLiteral(".socket");
}

// One accepted sender and what it has sent so far. The descriptor is not closed with the
// structure: drop() and the destructor of FileHandOver do that.
struct FileHandOver::Connection {
    int fd = -1;
    std::string bytes;
    std::unique_ptr<QSocketNotifier> notifier;
};

FileHandOver::FileHandOver(const QString& socketPath,
                           std::function<void(const std::string&)> onFile)
    : path_(socketPath), onFile_(std::move(onFile)) {
    sockaddr_un address{};
    // A failure here or below is not reported: the object exists but receives no files.
    if (!socketAddress(socketPath, address)) {
        return;
    }
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        return;
    }
    ::unlink(address.sun_path); // left by a copy that ended without its clean-up
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0) {
        ::close(listener_);
        // Tells the destructor that there is no listener to close and no socket file to remove.
        listener_ = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { accept(); });
}

FileHandOver::~FileHandOver() {
    for (const auto& c : connections_) {
        // The notifier goes before its descriptor is closed, so it never watches a closed number
        // or one given out again.
        c->notifier.reset();
        ::close(c->fd);
    }
    connections_.clear();
    if (listener_ >= 0) {
        notifier_.reset();
        ::close(listener_);
        ::unlink(QFile::encodeName(path_).constData());
    }
}

void FileHandOver::accept() {
    // Takes every waiting connection in one call. The listener does not block, so accept4 fails
    // once the queue is empty and ends the loop.
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return; // no more waiting, or the other side went meanwhile
        }
        // The folder is the user's own; the other side is checked all the
        // same: another user's program is never heard.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != ::getuid()) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        // The pointer stays good when the vector grows, since only the unique_ptr moves and not
        // the Connection. It ends with drop(), which switches the notifier off first.
        Connection* raw = connection.get();
        connect(raw->notifier.get(), &QSocketNotifier::activated, this,
                [this, raw] { read(*raw); });
        connections_.push_back(std::move(connection));
    }
}

void FileHandOver::read(Connection& connection) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(connection.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return; // the rest later
        }
        if (got <= 0) {
            drop(connection); // ended before its NUL, or failed: nothing taken
            return;
        }
        connection.bytes.append(buffer, static_cast<std::size_t>(got));
        // The path may arrive in pieces, "/a/b" and then "c" with the NUL, so the search runs over
        // all the bytes gathered. Anything after the NUL is ignored.
        const auto end = connection.bytes.find('\0');
        if (end != std::string::npos) {
            // Copied out because drop() destroys the connection and its bytes; the reference must
            // not be used after that call.
            const std::string path = connection.bytes.substr(0, end);
            // Sent before the callback runs, so the answer means the path was received, not that
            // the file was opened. The sender does not wait for the callback.
            [[maybe_unused]] const ssize_t sent = ::send(connection.fd, &Taken, 1, MSG_NOSIGNAL);
            drop(connection);
            if (!path.empty() && onFile_) {
                onFile_(path);
            }
            return;
        }
        // Tested after each block without a NUL, so at most one buffer more than the limit is
        // held.
        if (connection.bytes.size() > MaxMessage) {
            drop(connection);
            return;
        }
    }
}

void FileHandOver::drop(const Connection& connection) {
    const auto it =
        std::find_if(connections_.begin(), connections_.end(),
                     [&](const std::unique_ptr<Connection>& c) { return c.get() == &connection; });
    if (it == connections_.end()) {
        return;
    }
    // Its notifier may be the one calling: it goes once back in the loop.
    (*it)->notifier->setEnabled(false);
    (*it)->notifier.release()->deleteLater();
    ::close((*it)->fd);
    // Destroys the Connection, so the caller's reference is dead from here on.
    connections_.erase(it);
}

// Returns true only when the other side confirmed the path. The timeout covers the wait for the
// answer, not the connecting or the sending. A path holding a NUL is refused, since the receiver
// would stop reading there.
bool handOverFile(const QString& socketPath, const std::string& path, int timeoutMs) {
    sockaddr_un address{};
    if (path.empty() || path.find('\0') != std::string::npos ||
        !socketAddress(socketPath, address)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    bool taken = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string message = path + '\0';
        std::size_t done = 0;
        while (done < message.size()) {
            const ssize_t sent =
                ::send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent <= 0) {
                break;
            }
            done += static_cast<std::size_t>(sent);
        }
        pollfd wait{fd, POLLIN, 0};
        char answer = 0;
        // All four must hold in this order. poll also reports a connection closed without an
        // answer; the read then returns 0 and the result is false.
        taken = done == message.size() && ::poll(&wait, 1, timeoutMs) == 1 &&
                ::read(fd, &answer, 1) == 1 && answer == Taken;
    }
    ::close(fd);
    return taken;
}

} // namespace talora
