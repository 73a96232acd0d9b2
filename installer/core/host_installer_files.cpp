#include "installer_ports.h"

#include "host_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talora {
namespace {

using hostio::creationMode;
using hostio::TransferSize;
using Buffer = hostio::TransferBuffer;

Buffer makeBuffer() {
    return hostio::makeTransferBuffer();
}

int openRegular(const std::string& path) {
    return hostio::openRegularForReading(path);
}

class BufferedReader final : public ReadableFile {
public:
    BufferedReader(int fd, Buffer buffer) : fd_(fd), buffer_(std::move(buffer)) {}
    ~BufferedReader() override { close(); }
    BufferedReader(const BufferedReader&) = delete;
    BufferedReader& operator=(const BufferedReader&) = delete;

    std::optional<std::size_t> read(std::span<std::uint8_t> out) override {
        if (fd_ < 0) {
            return std::nullopt;
        }
        if (pos_ == len_) {
            const ssize_t n = hostio::readSome(fd_, buffer_.get(), TransferSize);
            if (n < 0) {
                return std::nullopt;
            }
            pos_ = 0;
            len_ = static_cast<std::size_t>(n);
        }
        const std::size_t take = std::min(out.size(), len_ - pos_);
        std::memcpy(out.data(), buffer_.get() + pos_, take);
        pos_ += take;
        return take;
    }

    bool close() override { return hostio::closeOnce(fd_); }

private:
    int fd_;
    Buffer buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

// Writes under a temporary name beside the target; a close without a
// failure puts the file in place, anything else removes it.
class BufferedWriter final : public WritableFile {
public:
    BufferedWriter(int fd, Buffer buffer, std::string tempPath, std::string finalPath)
        : fd_(fd), buffer_(std::move(buffer)), tempPath_(std::move(tempPath)),
          finalPath_(std::move(finalPath)) {}
    ~BufferedWriter() override { discard(); }
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        if (fd_ < 0 || failed_) {
            return std::nullopt;
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::size_t take = std::min(bytes.size() - done, TransferSize - used_);
            std::memcpy(buffer_.get() + used_, bytes.data() + done, take);
            used_ += take;
            done += take;
            if (used_ == TransferSize && !flush()) {
                return std::nullopt;
            }
        }
        return done;
    }

    bool close() override {
        if (fd_ < 0) {
            return !failed_;
        }
        const bool flushed = flush();
        const int result = ::close(fd_);
        fd_ = -1;
        failed_ = failed_ || !flushed || result != 0 ||
                  ::rename(tempPath_.c_str(), finalPath_.c_str()) != 0;
        if (failed_) {
            ::unlink(tempPath_.c_str());
        }
        tempPath_.clear();
        return !failed_;
    }

    void discard() override {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (!tempPath_.empty()) {
            ::unlink(tempPath_.c_str());
            tempPath_.clear();
        }
        failed_ = true;
    }

private:
    bool flush() {
        // A failed write, or one that takes nothing (a full disk), fails the file.
        if (!failed_ && !hostio::writeAll(fd_, buffer_.get(), used_)) {
            failed_ = true;
        }
        used_ = 0;
        return !failed_;
    }

    int fd_;
    Buffer buffer_;
    std::string tempPath_;
    std::string finalPath_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

} // namespace

std::unique_ptr<ReadableFile> HostInstallerFiles::openForReading(const std::string& path) {
    const int fd = openRegular(path);
    if (fd < 0) {
        return nullptr;
    }
    auto buffer = makeBuffer();
    if (!buffer) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<BufferedReader>(fd, std::move(buffer));
}

std::unique_ptr<WritableFile> HostInstallerFiles::createForWriting(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos || path.back() == '/') {
        return nullptr;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return nullptr; // a folder is not replaced by a file
    }
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temp = (slash == std::string::npos ? "./" : folder) + ".talora-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    auto buffer = makeBuffer();
    if (!buffer || ::fchmod(fd, creationMode()) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        return nullptr;
    }
    return std::make_unique<BufferedWriter>(fd, std::move(buffer), std::move(temp), path);
}

bool HostInstallerFiles::sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace talora
