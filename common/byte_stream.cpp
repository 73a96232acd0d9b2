/*
 * Gives the host's files as ReadableFile objects and fills buffers from them. HostFileSystem opens
 * a descriptor and hands it to a HostReadableFile, which owns it until close or destruction.
 */
#include "byte_stream.h"

#include "host_io.h"

#include <unistd.h>

namespace talora {
namespace {

class HostReadableFile final : public ReadableFile {
public:
    explicit HostReadableFile(int fd) : fd_(fd) {}
    // closeOnce sets fd_ to -1, so an explicit close followed by destruction closes the descriptor
    // once.
    ~HostReadableFile() override { close(); }
    HostReadableFile(const HostReadableFile&) = delete;
    HostReadableFile& operator=(const HostReadableFile&) = delete;

    std::optional<std::size_t> read(std::span<std::uint8_t> buffer) override {
        if (fd_ < 0) {
            return std::nullopt;
        }
        const ssize_t n = hostio::readSome(fd_, buffer.data(), buffer.size());
        return n < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(n));
    }

    bool close() override { return hostio::closeOnce(fd_); }

private:
    int fd_;
};

} // namespace

std::unique_ptr<ReadableFile> HostFileSystem::openForReading(const std::string& path) {
    const int fd = hostio::openRegularForReading(path);
    return fd < 0 ? nullptr : std::make_unique<HostReadableFile>(fd);
}

// One read may return less than asked, so the loop goes on: with a buffer of 10, reads of 4, 3 and
// 0 give 7. A failed read discards the count of what came before it.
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
