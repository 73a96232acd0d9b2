#pragma once
// A file system over the host's that fails where a test tells it to: a read
// after N bytes, or the close.

#include "byte_stream.h"

#include <string>

namespace talora::testing {

class FaultyFileSystem final : public FileSystem {
public:
    std::unique_ptr<ReadableFile> openForReading(const std::string& path) override;

    std::size_t failReadAfter = static_cast<std::size_t>(-1); // bytes delivered before a read fails
    bool failClose = false;
    int opened = 0;
    int closed = 0; // files closed (also the ones whose close "failed")

private:
    HostFileSystem host_;
};

} // namespace talora::testing
