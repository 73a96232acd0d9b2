#pragma once
// A file handed to the copy that runs: a second start with a file (a double
// click in the file manager while the program is open) gives the file's
// path to the first copy, which shows it, instead of being refused. The
// first copy, the holder of the desktop's lock, listens on a local socket
// beside the lock, in the user's own runtime folder; only the user can reach
// it. One message: the path's bytes and a NUL; the answer is one byte.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace talora {

// The socket beside a lock file: its name with ".socket" for ".instance";
// empty without a lock file.
QString handOverSocketPath(const QString& lockPath);

// Listens while it lives; each path received goes to onFile, in the order
// received. Listens on nothing when the socket cannot be made (a path too
// long for a socket, an unusable folder): a later copy is then refused as
// before. The caller holds the desktop's lock, so a socket left by a copy
// that crashed is its own to remove.
class FileHandOver final : public QObject {
public:
    FileHandOver(const QString& socketPath, std::function<void(const std::string&)> onFile);
    ~FileHandOver() override;
    FileHandOver(const FileHandOver&) = delete;
    FileHandOver& operator=(const FileHandOver&) = delete;

    [[nodiscard]] bool listening() const { return listener_ >= 0; }

private:
    struct Connection;
    void accept();
    void read(Connection& connection);
    void drop(const Connection& connection);

    QString path_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::function<void(const std::string&)> onFile_;
};

// Gives path to the copy listening at socketPath; true once that copy has
// taken it. Waits at most timeoutMs for its answer.
bool handOverFile(const QString& socketPath, const std::string& path, int timeoutMs = 5000);

} // namespace talora
