#include "program_module.h"

#include "window_library.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <vector>

namespace talora {

std::variant<void*, std::string> moduleEntry(const std::string& file, const char* entry) {
    // Where the window libraries are: beside the program (in any letter
    // case, as the diskettes lay it down), then the package's private folder.
    const std::string folder = runningProgramFolder();
    std::vector<std::filesystem::path> places;
    if (const auto found = findWindowLibrary({"", file}, folder, privateLibraryFolder())) {
        places.emplace_back(*found);
    }
    std::error_code ec;
    const auto built = std::filesystem::weakly_canonical(TALORA_BUILD_FOLDER, ec);
    if (!ec && (folder + "/").starts_with(built.string() + "/")) {
        places.push_back(std::filesystem::path(TALORA_MODULE_FOLDER) / file);
    }
    std::string why; // the loader's reason, for the last place tried
    for (const auto& place : places) {
        if (!std::filesystem::exists(place, ec)) {
            continue;
        }
        // Kept loaded: what it hands out lives on.
        if (void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (void* address = ::dlsym(module, entry)) {
                return address;
            }
            why = "il n'a pas le point d'entrée " + std::string(entry);
            ::dlclose(module);
        } else if (const char* error = ::dlerror(); error != nullptr) {
            why = error;
        }
    }
    const std::string what = "le module " + file;
    return why.empty() ? what + " n'est pas installé."
                       : what + " ne peut pas être chargé : " + why + ".";
}

} // namespace talora
