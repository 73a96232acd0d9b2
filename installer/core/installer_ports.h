#pragma once
// What the installer's engine asks of its surroundings. The window, the
// headless front end and the tests each give their own.

#include "byte_stream.h"
#include "pending_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace talora {

enum class CursorShape { Default, Hourglass };

// The mouse cursor of the whole screen.
class ScreenCursor {
public:
    virtual ~ScreenCursor() = default;
    virtual void set(CursorShape shape) = 0;
};

// The progress bar `Jauge`: 0 to 100, shown (repainted) before show returns.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual void show(int percent) = 0;
};

// Paces the diskette prompt. In a window the prompt's box is modal and
// neither call needs to do anything; a headless front end waits for Enter
// after the prompt, or, answering by itself, lets a second pass before the
// prompt comes back.
class DisketteClock {
public:
    virtual ~DisketteClock() = default;
    // The prompt has been shown; returns when its OK is given.
    virtual void afterPrompt() {}
    // The label file is still missing; returns when the prompt may come back.
    virtual void beforeRepeat() {}
    // False when nobody can insert a diskette (answering by itself): a
    // diskette that is not there then ends the run instead of a wait.
    [[nodiscard]] virtual bool canAsk() const { return true; }
};

class WritableFile {
public:
    virtual ~WritableFile() = default;
    // Writes the bytes; the number written (fewer on a full disk), nullopt
    // when the write failed.
    virtual std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) = 0;
    // False when the close failed (including data that could not be written).
    virtual bool close() = 0;
    // Gives the file up after a failed copy: what was written must not stand
    // at the path as if it were the whole file. (The host's files leave the
    // path as it was; a file that is neither closed nor given up is given up
    // at its end.)
    virtual void discard() {}
    // close puts the file in place only when what was written has this size
    // and SHA-256; false when this file cannot check.
    virtual bool expectContent(const hostio::ContentCheck& /*check*/) { return false; }
    // Why the last failing write or close failed.
    [[nodiscard]] virtual hostio::FileFailure failure() const { return {}; }
};

// The files of the plain copy and the script. Paths are host paths (UTF-8).
class InstallerFiles {
public:
    virtual ~InstallerFiles() = default;
    virtual std::unique_ptr<ReadableFile> openForReading(const std::string& path) = 0;
    // Created, or emptied when it exists; nullptr when that fails.
    virtual std::unique_ptr<WritableFile> createForWriting(const std::string& path) = 0;
    // True when both paths exist and name one and the same file.
    virtual bool sameFile(const std::string& a, const std::string& b) = 0;
};

// The host's files. Reads and writes go to the system in large aligned
// transfers, whatever the size of the calls: a failure shows at the latest
// by the close. A file created for writing is written unnamed in its folder
// (or under a hidden temporary name, see hostio::PendingFile) and takes the
// place of the file at the path only when it is closed without a failure: a
// copy cut short (a full disk, a diskette taken out, a signal, kill -9)
// never leaves a partial file under the target's name or any other.
// True for an installer installed on the system: no script beside its
// program file, and the shared data of an installed product beside its
// folder (PREFIX/share/talora for PREFIX/bin/taloset).
bool isInstalledProgram(const std::string& programFile);

class HostInstallerFiles final : public InstallerFiles {
public:
    std::unique_ptr<ReadableFile> openForReading(const std::string& path) override;
    std::unique_ptr<WritableFile> createForWriting(const std::string& path) override;
    bool sameFile(const std::string& a, const std::string& b) override;
};

} // namespace talora
