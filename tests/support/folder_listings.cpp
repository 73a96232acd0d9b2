/*
 * Reads the kernel's inotify queue for one folder and counts the openings of that folder itself.
 * The constructor sets the watch, and take() drains the queue, so a count covers only what came
 * since the call before.
 */
#include "folder_listings.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace talora::testing {

FolderListings::FolderListings(const std::filesystem::path& folder)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // A refused watch closes the descriptor and leaves -1, which valid(), take() and the
    // destructor all test.
    if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ONLYDIR) < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FolderListings::~FolderListings() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int FolderListings::take() {
    if (fd_ < 0) {
        return -1;
    }
    int openings = 0;
    bool overflow = false;
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
        if (got <= 0) {
            break; // EAGAIN: nothing more
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            overflow = overflow || (event.mask & IN_Q_OVERFLOW) != 0;
            // No name: the event is the watched folder's own.
            if ((event.mask & IN_OPEN) != 0 && (event.mask & IN_ISDIR) != 0 && event.len == 0) {
                ++openings;
            }
            // Records vary in length: event.len bytes of name, padding included, follow the fixed
            // part.
            at += sizeof(inotify_event) + event.len;
        }
    }
    return overflow ? -1 : openings;
}

} // namespace talora::testing
