/*
 * Finds talora_class_serve in the module at run time and calls it through a cast pointer that
 * nothing checks, so its signature there must stay int(const ServeRequest*).
 */
#include "class_serve.h"

#include "exit_status.h"
#include "program_module.h"

#include <cstdio>

namespace talora::session {

int serveClass(const ServeRequest& request) {
    auto entry = moduleEntry("libtalora_class_session.so", "talora_class_serve");
    if (auto* why = std::get_if<std::string>(&entry)) {
        std::fprintf(stderr, "TALOXE: la séance de classe n'est pas disponible : %s\n",
                     why->c_str());
        return exitstatus::Failed;
    }
    using Serve = int (*)(const ServeRequest*);
    return reinterpret_cast<Serve>(std::get<void*>(entry))(&request);
}

} // namespace talora::session
