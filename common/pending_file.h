#pragma once
// A file being written that takes its name only when it is whole.
//
// On Linux the new file is made unnamed in the target's folder (O_TMPFILE)
// and linked under its name when it is placed: a copy cut short by kill -9,
// a signal, a full disk or a file-size limit leaves nothing under any name.
// Where the file system cannot make unnamed files, the file is written under
// a hidden name ".talora-XXXXXX" beside the target, locked while it is
// written; such a file left by a run that died is removed by the next file
// made in that folder (removeStaleTemporaries), or once by a run that makes
// many files in one folder (it sweeps the folder itself, then makes each
// file with Sweep::Done).
//
// When the expected content is given (size and SHA-256), placing a file that
// differs fails and leaves the path as it was.

#include "sha256.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace talora::hostio {

struct ContentCheck {
    std::uint64_t size = 0;
    Sha256Digest sha256{};
};

enum class PlaceResult { Placed, Failed, ContentDiffers };

// Why a file operation failed, for a message the user can act on.
struct FileFailure {
    enum class Kind {
        None,
        System,         // the file system said no: systemError is its errno
        Damaged,        // a compressed file that does not expand to its announced length
        ContentDiffers, // the written file is not the one expected
    };
    Kind kind = Kind::None;
    int systemError = 0;
};

class PendingFile {
public:
    // Whether create first removes the folder's stale temporaries: Done when
    // the caller has already swept that folder in this run.
    enum class Sweep { Folder, Done };
    // The file for path (mode: read and write for all, less the umask);
    // nullptr when it cannot be made, errno then tells why.
    static std::unique_ptr<PendingFile> create(const std::string& path,
                                               Sweep sweep = Sweep::Folder);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Writes everything; false on a failure or a write that takes nothing (a
    // full disk). After a failure every later write fails too.
    bool write(const std::uint8_t* data, std::size_t size);
    void expect(const ContentCheck& check) { check_ = check; }
    // The descriptor, open for reading and writing (e.g. to set the mode).
    [[nodiscard]] int fd() const { return fd_; }
    // The errno of the first failure, 0 when none.
    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] std::uint64_t written() const { return written_; }
    [[nodiscard]] bool unnamed() const { return tempPath_.empty(); }

    // Closes the file and gives it its name, replacing what stood there.
    // Anything but Placed leaves the path as it was and removes the file.
    PlaceResult place();
    // Gives the file the name path only if no file bears it yet (a report
    // never replaces another), then closes it. Taken: the name is someone
    // else's, the file stays pending and another name may be tried. Failed:
    // the file is removed, error() tells why.
    enum class NewName { Placed, Taken, Failed };
    NewName placeAsNew(const std::string& path);
    // Closes and removes the file; the path is left as it was.
    void discard();

    // Made by create only.
    PendingFile(int fd, std::string folder, std::string finalPath, std::string tempPath);

private:
    bool linkUnder(const std::string& name);

    int fd_;
    std::string folder_;
    std::string finalPath_;
    std::string tempPath_; // the hidden name; empty for an unnamed file
    std::optional<ContentCheck> check_;
    Sha256 hash_;
    std::uint64_t written_ = 0;
    int error_ = 0;
};

// Removes the hidden ".talora-XXXXXX" files of folder that no running copy
// holds (a file being written is locked). Returns how many were removed.
// Each call lists the whole folder.
int removeStaleTemporaries(const std::string& folder);

} // namespace talora::hostio
