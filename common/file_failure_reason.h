#pragma once
// Why a file could not be made or written, in French, from the system's
// errno: the teacher reads "le disque est plein", whatever the desktop's
// language (strerror would follow the locale, or speak English).

#include <string>

namespace talora {

// What the failed operation was doing: a missing path or an interruption
// reads differently when the file was being read.
enum class FileAccess { Writing, Reading };

// The one table of these reasons, for every program: "le disque est plein",
// "le disque est en lecture seule" ...; for a code without a text of its own,
// "erreur système N".
std::string fileFailureReason(int error, FileAccess access = FileAccess::Writing);

} // namespace talora
