/*
 * Writes the answers to a temporary file in the target folder, flushes it to the disk, then gives
 * it the first numbered name that is free. A reader of the folder thus finds the final name only
 * on complete content. Failures come back as errno values in a WriteFailure, which the last two
 * functions turn into French sentences.
 */
#include "answer_output.h"

#include "host_io.h"
#include "pupil_name.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talora::taker {

namespace {

// Gives the temporary file its name unless that name exists: 0, or errno.
int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    // The kernel tests the name and renames in a single step, so no other program can take the
    // name in between.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // These two say that the file system or the kernel lacks the flag. Other errors, EEXIST among
    // them, are final answers.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
#endif
    // A file system without the flag: a hard link fails on an existing name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
        return errno;
    }
    // Nor links (FAT keys): look, then rename.
    struct stat st {};
    // lstat does not follow links, so a symbolic link that leads nowhere also counts as a taken
    // name.
    if (::lstat(to.c_str(), &st) == 0) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

std::variant<std::string, WriteFailure> HostAnswerOutput::writeNew(const std::string& folder,
                                                                   std::string_view base,
                                                                   std::string_view bytes) {
    // In the same folder as the final file, because neither a rename nor a hard link can cross
    // file systems. mkostemp replaces the X's in place, so temp then holds the real name.
    std::string temp = folder + "/.taloxe-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return WriteFailure{errno};
    }
    ::fchmod(fd, hostio::creationMode());
    // Cleared so that an older error is not taken for the cause. A write that fails without
    // setting errno is reported as a full disk.
    errno = 0;
    bool written =
        hostio::writeAll(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    int error = written ? 0 : (errno != 0 ? errno : ENOSPC);
    // The content must reach the disk before the final name exists, or a power cut could leave
    // that name on a truncated file.
    if (written && ::fsync(fd) != 0) {
        written = false;
        error = errno;
    }
    // Closed in either case, but its error counts only when all went well so far, so the first
    // failure is the one reported.
    if (!hostio::closeOnce(fd) && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temp.c_str());
        return WriteFailure{error};
    }
    // Only a taken name moves on to the next number: with 1 and 2 in use, the file gets the name
    // for 3. The content is not written again.
    for (int n = 1; n < 10000; ++n) {
        const std::string name = answerFileName(base, n);
        const int result = renameNoReplace(temp, folder + "/" + name);
        if (result == EEXIST) {
            continue;
        }
        if (result != 0) {
            ::unlink(temp.c_str());
            return WriteFailure{result};
        }
        // The new name is an entry of the folder, which the file's own fsync does not cover.
        hostio::syncFolder(folder);
        return name;
    }
    ::unlink(temp.c_str());
    return WriteFailure{EEXIST};
}

// The missing text completes the sentence on an absent folder: "n'existe plus" gives "Le dossier «
// D » n'existe plus : …".
std::string writeFailureReason(const WriteFailure& failure, std::string_view folder,
                               std::string_view missing) {
    const std::string where = "« " + std::string(folder) + " »";
    switch (failure.error) {
    case ENOSPC:
    case EDQUOT:
    // What a write past the file-size limit returns, since main ignores SIGXFSZ.
    case EFBIG:
        return "Le disque est plein : le fichier de réponses n'a pas pu être écrit dans " + where +
               ".";
    case EACCES:
    case EPERM:
    case EROFS:
        return "Le dossier " + where +
               " est protégé en écriture : le fichier de réponses n'a pas pu y être écrit.";
    case ENOENT:
    case ENOTDIR:
        return "Le dossier " + where + " " + std::string(missing) +
               " : le fichier de réponses n'a pas pu y être écrit.";
    default:
        return "Le fichier de réponses n'a pas pu être écrit dans " + where + " (erreur " +
               std::to_string(failure.error) + ").";
    }
}

std::string writeFailureMessage(const WriteFailure& failure, std::string_view folder) {
    return writeFailureReason(failure, folder, "n'existe plus") +
           " Tes réponses sont gardées : appelle ton professeur, puis appuie de nouveau sur "
           "« Terminer ».";
}

} // namespace talora::taker
