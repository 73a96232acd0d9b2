#pragma once
// What the installations on a drive wrote, kept beside the installed
// programs as TALOSET.LST: what "taloset --uninstall" takes away. One line
// each, fields separated by one tab, paths being host paths (with "%", tab,
// CR and LF written %25, %09, %0D and %0A):
//
//   F <SHA-256> <size> <file>   a file an installation wrote, as it wrote it
//   D <folder>                  a folder it made
//   M <file>                    a file of the desktop's menu it made
//
// A later installation on the same drive adds to the list.

#include "pending_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talora {

struct InstallRecord {
    static constexpr std::string_view FileName = "TALOSET.LST";

    struct File {
        std::string path;
        hostio::ContentCheck content;
    };
    std::vector<File> files;
    std::vector<std::string> folders;
    std::vector<std::string> menuFiles;

    // The list in folder (the installation folder); nullopt when there is
    // none or it cannot be read.
    static std::optional<InstallRecord> read(const std::string& folder);
    // Written whole under its name, or not at all.
    [[nodiscard]] bool write(const std::string& folder) const;

    // The file as it is now (its size and SHA-256); false when it cannot be
    // read. A file listed already takes its new content.
    bool addFile(const std::string& path);
    void addFolder(const std::string& path);
    void addMenuFile(const std::string& path);
};

// The size and SHA-256 of a file's content; nullopt when it cannot be read.
std::optional<hostio::ContentCheck> contentOf(const std::string& path);

} // namespace talora
