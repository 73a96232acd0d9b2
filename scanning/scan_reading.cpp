#include "scan_reading.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace talora::scanning {

namespace {

struct Loaded {
    const ScanReading* reading = nullptr;
    std::string error;
};

Loaded load() {
    // An installed program finds the module in the package's folder, from
    // its own; a program of the build tree (and only such a program) in the
    // build tree's folder of modules.
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::vector<std::string> places;
    if (!ec) {
        places.push_back(
            (program.parent_path() / TALORA_SCAN_READING_INSTALLED).lexically_normal().string());
        const auto built = std::filesystem::weakly_canonical(TALORA_BUILD_FOLDER, ec);
        if (!ec && program.string().starts_with(built.string() + "/")) {
            places.emplace_back(TALORA_SCAN_READING_BUILT);
        }
    }
    std::string why; // the loader's reason, for the last place tried
    for (const std::string& name : places) {
        if (!std::filesystem::exists(name, ec)) {
            continue;
        }
        if (void* module = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            using Entry = const ScanReading* (*)();
            if (auto entry = reinterpret_cast<Entry>(::dlsym(module, "talora_scan_reading"))) {
                return {entry(), {}};
            }
            ::dlclose(module);
        } else if (const char* error = ::dlerror(); error != nullptr) {
            why = error;
        }
    }
    return {nullptr, why.empty() ? "le module de lecture des copies (" TALORA_SCAN_READING_MODULE
                                   ") n'est pas installé."
                                 : "le module de lecture des copies (" TALORA_SCAN_READING_MODULE
                                   ") ne peut pas être chargé : " +
                                       why + "."};
}

} // namespace

const ScanReading* scanReading(std::string* error) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    if (loaded.reading == nullptr && error != nullptr) {
        *error = loaded.error;
    }
    return loaded.reading;
}

} // namespace talora::scanning
