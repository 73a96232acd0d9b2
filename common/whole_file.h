#pragma once
// A whole file read into memory, up to a size that its reader sets: a file
// larger than any its format can hold is refused before it fills the memory.

#include <cstddef>
#include <string>

namespace talora {

struct WholeFile {
    enum class Status { Read, CannotRead, TooLarge };
    Status status = Status::CannotRead;
    std::string bytes; // the file's bytes when Read
};

// Reads the regular file at path whole, refusing one of more than `limit`
// bytes (a file that grows past it while it is read too).
WholeFile readWholeFile(const std::string& path, std::size_t limit);

} // namespace talora
