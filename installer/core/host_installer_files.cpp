/*
 * Gives the installer its files on the host system, reading and writing through one transfer
 * buffer per file. Output goes into a pending file that takes its final name only when the writer
 * is closed with no failure, so a copy cut short leaves no half-written target. The two open
 * functions return null on failure, and their callers word the reason from errno. Two helpers tell
 * whether two paths are one file and whether the program runs from its installed place.
 */
#include "installer_ports.h"

#include "host_io.h"
#include "installer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace talora {
namespace {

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

    // Returns what the buffer still holds, up to the size of out, and refills only when it is used
    // up. A count of 0 means the end of the file, so callers must pass a span that isn't empty.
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
            // At the end of the file this sets the length to 0, so nothing is copied and each
            // later call tries the file again.
            len_ = static_cast<std::size_t>(n);
        }
        // Never crosses a refill: with 100 bytes left and room for 4096 it returns 100, and the
        // next call reads on.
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

// Writes into a file that takes its name when it is closed without a
// failure; anything else leaves the path as it was.
class BufferedWriter final : public WritableFile {
public:
    BufferedWriter(std::unique_ptr<hostio::PendingFile> file, Buffer buffer)
        : file_(std::move(file)), buffer_(std::move(buffer)) {}
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    // Takes all the bytes or fails; a success may only mean that they are in the buffer. After a
    // failure, a close or a discard it refuses further bytes.
    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        if (!file_ || failed_) {
            return std::nullopt;
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            // used_ is below TransferSize at this point, because a full buffer is flushed at once
            // below; so take is at least 1 and the loop moves on.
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

    // Flushes the rest, then gives the file its name. A second call has no file left and repeats
    // the first result.
    bool close() override {
        if (!file_) {
            return !failed_;
        }
        // If the flush fails, place() is skipped and the reset below drops the pending file.
        if (flush()) {
            const auto placed = file_->place();
            if (placed == hostio::PlaceResult::ContentDiffers) {
                failure_ = {hostio::FileFailure::Kind::ContentDiffers, 0};
            } else if (placed == hostio::PlaceResult::Failed) {
                failure_ = {hostio::FileFailure::Kind::System, file_->error()};
            }
            failed_ = placed != hostio::PlaceResult::Placed;
        }
        file_.reset();
        return !failed_;
    }

    void discard() override {
        file_.reset(); // its end removes the unfinished file
        // Marks the writer failed, so a close() after a discard reports false and not a placed
        // file.
        failed_ = true;
    }

    bool expectContent(const hostio::ContentCheck& check) override {
        if (!file_) {
            return false;
        }
        file_->expect(check);
        return true;
    }

    [[nodiscard]] hostio::FileFailure failure() const override { return failure_; }

private:
    bool flush() {
        // A failed write, or one that takes nothing (a full disk), fails the file.
        if (!failed_ && used_ > 0 && !file_->write(buffer_.get(), used_)) {
            failed_ = true;
            failure_ = {hostio::FileFailure::Kind::System, file_->error()};
        }
        // The buffer is emptied even after a failure, when its bytes are given up.
        used_ = 0;
        return !failed_;
    }

    std::unique_ptr<hostio::PendingFile> file_;
    Buffer buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    hostio::FileFailure failure_;
};

} // namespace

std::unique_ptr<ReadableFile> HostInstallerFiles::openForReading(const std::string& path) {
    const int fd = openRegular(path);
    if (fd < 0) {
        return nullptr;
    }
    auto buffer = makeBuffer();
    // The descriptor has no owner until BufferedReader is built, so it is closed by hand here.
    if (!buffer) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<BufferedReader>(fd, std::move(buffer));
}

std::unique_ptr<WritableFile> HostInstallerFiles::createForWriting(const std::string& path) {
    auto file = hostio::PendingFile::create(path);
    if (!file) {
        return nullptr;
    }
    auto buffer = makeBuffer();
    if (!buffer) {
        // Leaving here destroys the pending file, so the target path is not touched.
        return nullptr;
    }
    return std::make_unique<BufferedWriter>(std::move(file), std::move(buffer));
}

// Compares device and inode, which see through links and different spellings. A target that
// doesn't exist yet makes stat fail and gives false, so the copy goes ahead.
bool HostInstallerFiles::sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// True if no script lies beside the program and ../share/talora is a folder. The error code
// overloads turn a failed lookup into "not there" instead of an exception.
bool isInstalledProgram(const std::string& programFile) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::path(programFile).parent_path();
    return !fs::exists(folder / std::string(installer_text::ScriptName), ec) &&
           fs::is_directory(folder / ".." / "share" / "talora", ec);
}

} // namespace talora
