#pragma once
// Why a file could not be made or written, in French, from the system's
// errno: the teacher reads "le disque est plein", whatever the desktop's
// language (strerror would follow the locale, or speak English).

#include <string>

namespace talora {

// "le disque est plein", "le dossier est en lecture seule" ...; for a code
// without a text of its own, "erreur système N".
std::string fileFailureReason(int error);

} // namespace talora
