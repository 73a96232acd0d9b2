#include "scan_reading.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace talora::scanning {

namespace {

struct Loaded {
    const ScanReading* reading = nullptr;
    std::string error;
};

Loaded load() {
    // The build tree's programs find the module through their run path; an
    // installed program in the package's folder, found from its own.
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string installed =
        ec ? std::string()
           : (program.parent_path() / TALORA_SCAN_READING_INSTALLED).lexically_normal().string();
    for (const std::string& name : {std::string(TALORA_SCAN_READING_MODULE), installed}) {
        if (name.empty()) {
            continue;
        }
        if (void* module = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            using Entry = const ScanReading* (*)();
            if (auto entry = reinterpret_cast<Entry>(::dlsym(module, "talora_scan_reading"))) {
                return {entry(), {}};
            }
            ::dlclose(module);
        }
    }
    return {nullptr,
            "le module de lecture des copies (" TALORA_SCAN_READING_MODULE ") n'est pas installé."};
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
