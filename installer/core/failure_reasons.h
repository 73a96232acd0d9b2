#pragma once
// The reasons of a failed installation, in French, for the detail of the
// "Erreur à l'installation" box: which step, which file, and why.

#include "pending_file.h"

#include <string>
#include <string_view>

namespace talora {

// The system's reason for an errno value ("le disque est plein").
std::string systemReason(int error);
// The reason of a failed copy: a system error, a damaged compressed file or
// a file that differs from the check list.
std::string copyFailureReason(const hostio::FileFailure& failure, bool sourceSide);
// The reason of a folder-creation result code.
std::string folderCodeReason(int code);
// Ends the run (EInstallAbort) with the folder's creation and its reason
// unless the code says the folder is there.
void abortUnlessFolderMade(std::string_view folder, int code);
// A DOS path (Windows ANSI) for a message (UTF-8).
std::string shownPath(std::string_view dosPath);

namespace reason_text {
inline constexpr std::string_view Interrupted =
    "Installation interrompue (Ctrl-C ou demande d'arrêt) : aucune copie inachevée n'est "
    "restée.";
} // namespace reason_text

} // namespace talora
