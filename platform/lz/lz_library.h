#pragma once
// Expansion of compressed files (the SZDD format, normal and QBasic headers)
// through the five calls of the old LZ library: start, open, copy, close,
// done. A file that is not compressed is read unchanged.
//
// Paths are host paths (UTF-8). Results keep the old library's convention:
// a handle or a byte count, or a negative error code.
//
// A file opened in create mode is written unnamed (or under a hidden
// temporary name) in its folder and put in place, replacing what was there,
// only when its handle is closed after a successful copy: a failed or
// interrupted expansion never truncates or half-writes the file that already
// stood at the path, and leaves nothing under any other name.

#include "pending_file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace talora {

enum class LzOpenStyle : std::uint16_t {
    Read = 0x0000,   // an existing file, compressed or not
    Create = 0x1000, // a new file, replacing any file of that name
};

namespace lz_error {
inline constexpr int BadInHandle = -1;
inline constexpr int BadOutHandle = -2;
inline constexpr int Read = -3; // also: a compressed file cut short
inline constexpr int Write = -4;
inline constexpr int GlobalAlloc = -5;
inline constexpr int BadValue = -7;
} // namespace lz_error

// Why the last failing call failed.
using LzFailure = hostio::FileFailure;

class LzLibrary {
public:
    virtual ~LzLibrary() = default;
    // Opens the bracket of one or more copies; 1, or a negative code.
    virtual int start() = 0;
    // A handle (>= 0), or BadInHandle when a file to read cannot be opened,
    // BadOutHandle when a file to create cannot be made.
    virtual int openFile(const std::string& hostPath, LzOpenStyle style) = 0;
    // Expands (or copies) everything of source into target: the number of
    // bytes written, or a negative code (Read, Write, BadInHandle,
    // BadOutHandle). A target that a copy has failed into is discarded.
    virtual std::int64_t copyFile(int source, int target) = 0;
    // Closes a handle. For a created file: true when the written file now
    // stands at its path; false when it could not be put there or a copy into
    // it failed (nothing was changed at the path then).
    virtual bool close(int handle) = 0;
    // Closes the bracket; handles still open are closed and their unfinished
    // files discarded.
    virtual void done() = 0;
    // For a created file: close puts it in place only when what was written
    // has this size and SHA-256. False when the handle is no created file or
    // the library cannot check.
    virtual bool expectContent(int /*handle*/, const hostio::ContentCheck& /*check*/) {
        return false;
    }
    // The size a file to read expands to (its header's length, or its own
    // size when it is not compressed), without expanding it; nullopt when it
    // cannot be opened (lastFailure tells why) or this library cannot tell.
    virtual std::optional<std::uint64_t> expandedSize(const std::string& /*hostPath*/) {
        return std::nullopt;
    }
    // Why the last call that failed did.
    [[nodiscard]] virtual LzFailure lastFailure() const { return {}; }
};

// The host's files, expanded with libmspack.
class MspackLz final : public LzLibrary {
public:
    MspackLz();
    ~MspackLz() override;
    MspackLz(const MspackLz&) = delete;
    MspackLz& operator=(const MspackLz&) = delete;

    int start() override;
    int openFile(const std::string& hostPath, LzOpenStyle style) override;
    std::int64_t copyFile(int source, int target) override;
    bool close(int handle) override;
    void done() override;
    bool expectContent(int handle, const hostio::ContentCheck& check) override;
    std::optional<std::uint64_t> expandedSize(const std::string& hostPath) override;
    [[nodiscard]] LzFailure lastFailure() const override { return failure_; }

    struct Handle;
    struct Engine;

private:
    std::unique_ptr<Engine> engine_;
    std::map<int, std::unique_ptr<Handle>> handles_;
    int nextHandle_ = 1;
    LzFailure failure_;
};

} // namespace talora
