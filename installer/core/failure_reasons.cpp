/*
 * Turns failure codes into French phrases for messages. copyFailureReason() hands system errors on
 * to systemReason(), which takes most of its wording from fileFailureReason().
 * abortUnlessFolderMade() joins shownPath() and folderCodeReason() into the text of the
 * EInstallAbort it throws. The phrases have no capital and no full stop, so they fit after a
 * colon.
 */
#include "failure_reasons.h"

#include "ansi.h"
#include "file_failure_reason.h"
#include "host_drives.h"
#include "install_errors.h"

#include <cerrno>

namespace talora {

std::string systemReason(int error) {
    switch (error) {
    case EINVAL: // what the copies say of a source that is no plain file
        return "ce n'est pas un fichier ordinaire";
    case 0:
        return "erreur de fichier";
    default:
        // An installation reads as much as it writes: a missing path is a
        // file or a folder not found.
        return fileFailureReason(error, FileAccess::Reading);
    }
}

std::string copyFailureReason(const hostio::FileFailure& failure, bool sourceSide) {
    using Kind = hostio::FileFailure::Kind;
    switch (failure.kind) {
    case Kind::Damaged:
        return "le fichier compressé de la disquette est abîmé (il s'arrête avant sa fin)";
    case Kind::ContentDiffers:
        return "le fichier installé diffère de celui de la liste TALOSET.SUM (disquette "
               "abîmée) ; la copie a été retirée";
    case Kind::System:
        // ENOENT has its own wording on the source side alone; for the target it takes the general
        // text of systemReason().
        if (sourceSide && failure.systemError == ENOENT) {
            return "le fichier est absent de la disquette";
        }
        return systemReason(failure.systemError);
    case Kind::None:
        break;
    }
    return "erreur de fichier";
}

std::string folderCodeReason(int code) {
    switch (code) {
    case folder_code::PathNotFound:
        return "le dossier qui doit le contenir n'existe pas";
    case folder_code::OutsideDrive:
        return "ce chemin sort de son lecteur";
    case folder_code::InvalidDrive:
        return "ce lecteur n'existe pas (voir TALORA_DRIVES)";
    case folder_code::WriteProtected:
        // Borrowing the errno wording makes a folder refused by a write-protected or full disk
        // read like a file refused for the same reason.
        return fileFailureReason(EROFS);
    case folder_code::DiskFull:
        return fileFailureReason(ENOSPC);
    default:
        return "le dossier ne peut pas être créé (un fichier porte ce nom, ou accès refusé)";
    }
}

void abortUnlessFolderMade(std::string_view folder, int code) {
    // A folder that already exists is a success here, so installing over an earlier installation
    // goes on.
    if (code != folder_code::Created && code != folder_code::AlreadyExists) {
        throw EInstallAbort("Création du dossier " + shownPath(folder) + " : " +
                            folderCodeReason(code) + ".");
    }
}

std::string shownPath(std::string_view dosPath) {
    return ansiToUtf8(dosPath);
}

} // namespace talora
