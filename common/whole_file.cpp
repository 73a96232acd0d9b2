#include "whole_file.h"

#include "host_io.h"

#include <sys/stat.h>

namespace talora {

WholeFile readWholeFile(const std::string& path, std::size_t limit) {
    WholeFile file;
    int fd = hostio::openRegularForReading(path);
    if (fd < 0) {
        return file;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && static_cast<std::size_t>(info.st_size) > limit) {
        hostio::closeOnce(fd);
        file.status = WholeFile::Status::TooLarge;
        return file;
    }
    if (info.st_size > 0) {
        // One allocation for a file of known size, not a copy at each doubling.
        file.bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    char chunk[65536];
    ssize_t n = 0;
    while ((n = hostio::readSome(fd, chunk, sizeof chunk)) > 0) {
        if (file.bytes.size() + static_cast<std::size_t>(n) > limit) {
            hostio::closeOnce(fd);
            file.bytes.clear();
            file.status = WholeFile::Status::TooLarge;
            return file;
        }
        file.bytes.append(chunk, static_cast<std::size_t>(n));
    }
    hostio::closeOnce(fd);
    if (n < 0) {
        file.bytes.clear();
        return file;
    }
    file.status = WholeFile::Status::Read;
    return file;
}

} // namespace talora
