/*
 * Loads the scan module at the first call and keeps the outcome, table or reason, for the whole
 * process.
 */
#include "scan_reading.h"

#include "program_module.h"

#include <mutex>

namespace talora::scanning {

const ScanReading* scanReading(std::string* error) {
    static std::once_flag once;
    static const ScanReading* reading = nullptr;
    static std::string reason;
    std::call_once(once, [] {
        auto entry = moduleEntry("libtalora_scan_reading.so", "talora_scan_reading");
        if (auto* why = std::get_if<std::string>(&entry)) {
            reason = "la lecture des copies n'est pas disponible : " + *why;
            // A normal return still completes the call_once: a failed load is not tried again, and
            // later calls give this same reason.
            return;
        }
        using Entry = const ScanReading* (*)();
        reading = reinterpret_cast<Entry>(std::get<void*>(entry))();
    });
    // Concurrent first callers have waited in call_once, so both statics are settled and need no
    // lock.
    if (reading == nullptr && error != nullptr) {
        *error = reason;
    }
    return reading;
}

} // namespace talora::scanning
