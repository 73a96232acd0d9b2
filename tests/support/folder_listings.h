#pragma once
// Counts the times a folder is opened to be listed, by any process, as the
// kernel reports them (inotify): a test can tell how often a run lists a
// folder without the program's help.

#include <filesystem>

namespace talora::testing {

class FolderListings {
public:
    // Watches folder from now on; valid() is false where inotify is refused.
    explicit FolderListings(const std::filesystem::path& folder);
    ~FolderListings();
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;

    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    // The openings of the folder itself since the last call (the files in it
    // are not counted); -1 when the kernel dropped events.
    int take();

private:
    int fd_ = -1;
};

} // namespace talora::testing
