#pragma once
// Saving a file whole or not at all: the bytes go to a temporary file in the
// target's folder, are flushed to the disk, and only then renamed over the
// target. The previous version is kept beside it as NAME.bak.

#include <string>
#include <string_view>

namespace talora {

struct SaveOutcome {
    bool saved = false;
    std::string error; // French, UTF-8, when not saved
};

// The backup of a file: its name followed by ".bak".
std::string backupPathOf(const std::string& path);

// Writes bytes to path (a host path, UTF-8). With keepBackup, an existing file
// at path becomes its backup. A failure leaves the previous file as it was and
// no temporary file behind.
SaveOutcome saveFileAtomically(const std::string& path, std::string_view bytes,
                               bool keepBackup = true);

} // namespace talora
