#include "byte_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talora {
namespace {

class HostReadableFile final : public ReadableFile {
public:
    explicit HostReadableFile(int fd) : fd_(fd) {}
    ~HostReadableFile() override { close(); }
    HostReadableFile(const HostReadableFile&) = delete;
    HostReadableFile& operator=(const HostReadableFile&) = delete;

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        if (fd_ < 0) {
            return std::nullopt;
        }
        for (;;) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n >= 0) {
                return static_cast<std::size_t>(n);
            }
            if (errno != EINTR) {
                return std::nullopt;
            }
        }
    }

    bool close() override {
        if (fd_ < 0) {
            return true;
        }
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

} // namespace

std::unique_ptr<ReadableFile> HostFileSystem::openForReading(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    // Only regular files are files: a folder, a device or a pipe named like
    // one cannot be opened as a file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<HostReadableFile>(fd);
}

std::optional<std::size_t> readFully(ReadableFile& file, std::span<std::uint8_t> buffer) {
    std::size_t total = 0;
    while (total < buffer.size()) {
        const auto n = file.read(buffer.subspan(total));
        if (!n) {
            return std::nullopt;
        }
        if (*n == 0) {
            break;
        }
        total += *n;
    }
    return total;
}

} // namespace talora
