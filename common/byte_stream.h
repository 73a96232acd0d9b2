#pragma once
// Byte-level reading of host files, through a seam that tests can fault.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace talora {

class ReadableFile {
public:
    virtual ~ReadableFile() = default;
    // Reads up to buffer.size() bytes; 0 at the end, nullopt when the read failed.
    virtual std::optional<std::size_t> read(std::span<std::uint8_t> buffer) = 0;
    // Closes the file; false when the close failed. Reads after it fail.
    virtual bool close() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // nullptr when the file cannot be opened for reading (missing, no access,
    // or a folder).
    virtual std::unique_ptr<ReadableFile> openForReading(const std::string& path) = 0;
};

// The host's files.
class HostFileSystem final : public FileSystem {
public:
    std::unique_ptr<ReadableFile> openForReading(const std::string& path) override;
};

// Reads until buffer is full or the end comes; nullopt when a read failed.
std::optional<std::size_t> readFully(ReadableFile& file, std::span<std::uint8_t> buffer);

} // namespace talora
