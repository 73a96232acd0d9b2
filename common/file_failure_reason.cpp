/*
 * Turns an errno value into the French words that follow the colon in a message, through one
 * switch.
 */
#include "file_failure_reason.h"

#include "numbers.h"

#include <cerrno>

namespace talora {

std::string fileFailureReason(int error, FileAccess access) {
    // Only ENOENT and EINTR have two wordings; the other codes read the same for both kinds of
    // access.
    const bool reading = access == FileAccess::Reading;
    switch (error) {
    case ENOSPC:
        return "le disque est plein";
    case EDQUOT:
        return "le quota du disque est dépassé";
    case EFBIG:
        return "le fichier dépasse la taille permise";
    case EROFS:
        return "le disque est en lecture seule";
    case EACCES:
    case EPERM:
        // No final period here or in the other texts: the caller builds the sentence around them,
        // as saveFileAtomically's message does.
        return "accès refusé (le dossier est peut-être en lecture seule)";
    case ENOENT:
        return reading ? "fichier ou dossier introuvable" : "le dossier n'existe pas";
    case ENOTDIR:
        return "un élément du chemin n'est pas un dossier";
    case EISDIR:
        return "un dossier porte ce nom";
    case ENAMETOOLONG:
        return "le nom est trop long";
    case EIO:
        return "erreur d'entrée-sortie du disque";
    case EINTR:
        return reading ? "lecture interrompue" : "écriture interrompue";
    case ENOMEM:
        return "mémoire insuffisante";
    case EMFILE:
    case ENFILE:
        return "trop de fichiers ouverts";
    case EEXIST:
        return "un fichier porte déjà ce nom";
    default:
        // A code without its own case keeps its number, so 40 gives "erreur système 40".
        return "erreur système " + integerText(error);
    }
}

} // namespace talora
