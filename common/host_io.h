#pragma once
// The host's file calls as the copies and readers use them: large page-
// aligned transfers, reads and writes that go on after an interruption, and
// the opening of regular files only.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/types.h>

namespace talora::hostio {

// The system sees large transfers whatever the callers' block size; small
// blocks then cost a memory copy, not a system call.
inline constexpr std::size_t TransferSize = std::size_t{1} << 20;

struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
using TransferBuffer = std::unique_ptr<std::uint8_t, FreeDeleter>;

// TransferSize bytes aligned to a page; nullptr when memory is short.
TransferBuffer makeTransferBuffer();

// Reads up to size bytes; -1 when the read failed.
ssize_t readSome(int fd, void* data, std::size_t size);

// Writes everything; false on a failure or a write that takes nothing (a
// full disk).
bool writeAll(int fd, const std::uint8_t* data, std::size_t size);

// Closes fd once and marks it closed (-1); true when it was already closed or
// the close succeeded.
bool closeOnce(int& fd);

// The mode a new file gets: read and write for all, less the umask.
mode_t creationMode();

// Opens a regular file for reading (a folder, a device or a pipe named like
// one is refused); -1 when it cannot.
int openRegularForReading(const std::string& path);

// Makes the folder and those above it that are missing, each with mode (less
// the umask); true when the folder is there in the end.
bool makeFolders(const std::string& folder, mode_t mode);

// Puts a folder's entries (a name just given) on the disk; false when the
// folder cannot be opened or flushed.
bool syncFolder(const std::string& folder);

} // namespace talora::hostio
