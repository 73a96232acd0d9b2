/*
 * Keeps a log on disk of what an installation changes, so that the changes can be undone even
 * after the process died. folderMade() and beforeWriting() append a line per change, and
 * beforeWriting() also puts the old file aside under a second name. commit() and rollBack() close
 * the log, read it back and pass its records to undo(), which either drops the kept files or
 * restores them. repairLeftOver() does the same for a log found in the folder; it has to come
 * before begin(), which empties that log and with it the only record of the kept names.
 */
#include "install_journal.h"

#include "path_escapes.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talora {
namespace {

constexpr std::string_view KeptPrefix = ".taloset-garde-";

// kind is the first letter of the line: D a folder made, N a target that did not exist, K a target
// with the kept name of its old file, F the end of a finished run. kept is filled for K alone.
struct Record {
    char kind = 0;
    std::string path;
    std::string kept;
};

// The records of a journal's finished lines; nullopt when it cannot be read.
std::optional<std::vector<Record>> readRecords(const std::string& journal) {
    std::ifstream in(journal, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::vector<Record> records;
    std::size_t at = 0;
    for (;;) {
        const auto eol = text.find('\n', at);
        if (eol == std::string::npos) {
            break; // a line the run had not finished: nothing of it was done
        }
        const std::string_view line(text.data() + at, eol - at);
        at = eol + 1;
        if (line.size() < 1) {
            continue;
        }
        Record record;
        record.kind = line.front();
        // Fields start after the letter and its tab. "F" has none and is stored with empty paths.
        if (line.size() > 2) {
            const std::string_view rest = line.substr(2);
            const auto tab = rest.find('\t');
            const auto path = unescapedPath(rest.substr(0, tab));
            const auto kept = tab == std::string_view::npos
                                  ? std::optional<std::string>(std::string())
                                  : unescapedPath(rest.substr(tab + 1));
            if (!path || !kept) {
                continue; // not a line this program wrote
            }
            record.path = *path;
            record.kept = *kept;
        }
        records.push_back(std::move(record));
    }
    return records;
}

// An F record anywhere means the installation stands, so the kept files and the log are deleted
// and nothing is restored. Without it the records are taken back newest first. The order matters
// when a target was written twice: N then K first renames the first version back, then deletes it,
// and the path ends up absent as before the run. In the other order that first version would
// remain.
InstallJournal::Undone undo(const std::vector<Record>& records, const std::string& journal) {
    InstallJournal::Undone result;
    const bool finished =
        std::any_of(records.begin(), records.end(), [](const Record& r) { return r.kind == 'F'; });
    if (finished) {
        result.wasComplete = true;
        for (const auto& record : records) {
            if (record.kind == 'K' && !record.kept.empty()) {
                ::unlink(record.kept.c_str());
            }
        }
        ::unlink(journal.c_str());
        return result;
    }
    const auto leave = [&](const std::string& path) {
        result.complete = false;
        result.left.push_back(path);
    };
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->kind == 'N') {
            if (::unlink(it->path.c_str()) == 0) {
                ++result.files;
            } else if (errno != ENOENT) {
                leave(it->path);
            }
        } else if (it->kind == 'K' && !it->kept.empty()) {
            // A copy that did not get through left the kept file itself at
            // the path (rename would then do nothing).
            struct stat kept {};
            struct stat now {};
            // Same device and inode means that both names still lead to the old file. Dropping the
            // kept name is enough, and it is not counted as a restored file.
            if (::lstat(it->kept.c_str(), &kept) == 0 && ::lstat(it->path.c_str(), &now) == 0 &&
                kept.st_dev == now.st_dev && kept.st_ino == now.st_ino) {
                if (::unlink(it->kept.c_str()) != 0) {
                    leave(it->path);
                }
            } else if (::rename(it->kept.c_str(), it->path.c_str()) == 0) {
                ++result.files;
            } else if (errno != ENOENT) {
                leave(it->path);
            }
        }
    }
    // With something left over the log stays, so that repairLeftOver() can try again. It is
    // removed before the folders because a folder still holding it could not be removed.
    if (result.complete) {
        ::unlink(journal.c_str());
    }
    // Folders last, newest first; one that holds something else stays.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->kind == 'D') {
            ::rmdir(it->path.c_str());
        }
    }
    return result;
}

// "/c/GEO.QCM" gives "/c", "/GEO.QCM" gives "/" and a bare "GEO.QCM" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Keeps target's file under a new hidden name beside it: a second name of
// the same file where the file system allows it, a copy otherwise.
bool keep(const std::string& target, const std::string& kept) {
    // A second name protects the old content only as long as the target is replaced by another
    // file; writing into it in place would change both names.
    if (::link(target.c_str(), kept.c_str()) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    std::error_code ec;
    return std::filesystem::copy_file(target, kept, ec) && !ec;
}

// The name lies in the target's own folder, so the rename in undo() stays within one file system.
std::string keptNameFor(const std::string& target) {
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = folderOf(target) + "/" + std::string(KeptPrefix);
    auto value = random();
    for (int i = 0; i < 12; ++i) {
        name += digits[value & 15];
        value >>= 4;
    }
    return name;
}

} // namespace

// Takes over the descriptor, and with it the lock that begin() obtained.
InstallJournal::InstallJournal(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

InstallJournal::~InstallJournal() {
    // A journal neither committed nor taken back stays for the next run.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Returns null with errno set on failure; EBUSY means that another run holds the lock.
std::unique_ptr<InstallJournal> InstallJournal::begin(const std::string& folder) {
    std::string path = folder + "/" + std::string(FileName);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    // Held while the run lives; emptied only once held.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        // Saved first because close() may change errno.
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return std::make_unique<InstallJournal>(fd, std::move(path));
}

// Returns true once the whole line is written and synced, which lets callers change the disk only
// after its record. write() may take part of the text, hence the loop.
bool InstallJournal::append(const std::string& line) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // EINVAL is what a file that does not support syncing answers; the line is accepted then.
    return ::fdatasync(fd_) == 0 || errno == EINVAL;
}

bool InstallJournal::folderMade(const std::string& path) {
    wrote_ = true;
    folders_.push_back(path);
    return append("D\t" + escapedPath(path));
}

// To be called before the target is touched. False means that the record or the old file could not
// be secured, with the target still unchanged.
bool InstallJournal::beforeWriting(const std::string& target) {
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link counts as present even when it leads
    // nowhere.
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            return true; // the copy meets the same trouble and says it
        }
        wrote_ = true;
        files_.push_back(target);
        return append("N\t" + escapedPath(target));
    }
    if (S_ISDIR(info.st_mode)) {
        return true; // no copy can replace a folder
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string kept = keptNameFor(target);
        // The line comes before the kept name exists. A run cut between the two makes undo() meet
        // ENOENT, and the target stays as it is.
        if (!append("K\t" + escapedPath(target) + "\t" + escapedPath(kept))) {
            return false;
        }
        wrote_ = true;
        if (attempt == 0) {
            files_.push_back(target);
        }
        if (keep(target, kept)) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

void InstallJournal::commit() {
    // Whichever of commit() and rollBack() comes first ends the journal; a later call of either
    // does nothing.
    if (ended_) {
        return;
    }
    ended_ = true;
    append("F");
    const auto records = readRecords(path_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // If the log cannot be read back, a lone F record stands in for it, so that undo() takes the
    // finished branch and leaves the installed files alone.
    undo(records.value_or(std::vector<Record>{{'F', {}, {}}}), path_);
}

InstallJournal::Undone InstallJournal::rollBack() {
    if (ended_) {
        return {};
    }
    ended_ = true;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    const auto records = readRecords(path_);
    // An unreadable log is left in place and reported as the one thing not undone.
    if (!records) {
        Undone failed;
        failed.complete = false;
        failed.left.push_back(path_);
        return failed;
    }
    return undo(*records, path_);
}

std::optional<InstallJournal::Undone> InstallJournal::repairLeftOver(const std::string& folder) {
    const std::string path = folder + "/" + std::string(FileName);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // The system drops the lock when its process ends, so a lock still held means a run in
    // progress, whose log must not be undone.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        Undone busy;
        busy.running = true;
        return busy;
    }
    const auto records = readRecords(path);
    if (fd >= 0) {
        ::close(fd);
    }
    if (!records) {
        Undone failed;
        failed.complete = false;
        failed.left.push_back(path);
        return failed;
    }
    // A log already holding F comes from a run cut during its final cleanup; undo() then finishes
    // that and sets wasComplete.
    return undo(*records, path);
}

} // namespace talora
