/*
 * Works out what share of memory and of file handles is free, as whole percentages.
 * GetFreeSystemResources picks the measure: each host reader fetches raw figures from the system
 * and hands them to a calculation that does no input of its own, and both calculations end in
 * percentOf. A reader that gets no figures answers 100, so a missing source never lowers the
 * combined result.
 */
#include "free_resources.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/resource.h>

namespace talora {
namespace {

// The colon must follow the name directly, so a longer field name that merely starts the same is
// passed over. Parsing stops at the first non-digit: "MemTotal:   16000 kB" gives 16000. The first
// matching line decides, even when it holds no number.
std::optional<std::uint64_t> meminfoField(std::string_view meminfo, std::string_view name) {
    std::size_t at = 0;
    while (at < meminfo.size()) {
        // The last line may lack a newline; find then gives npos, and the minimum turns that into
        // the end of the text.
        const auto end = std::min(meminfo.find('\n', at), meminfo.size());
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == ':') {
            line.remove_prefix(name.size() + 1);
            while (!line.empty() && line.front() == ' ') {
                line.remove_prefix(1);
            }
            std::uint64_t value = 0;
            const auto [ptr, error] =
                std::from_chars(line.data(), line.data() + line.size(), value);
            if (error == std::errc() && ptr != line.data()) {
                return value;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

int percentOf(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) {
        return 100;
    }
    // Capping part keeps the result within 100. With 2 of 3 the sum is 66.67 + 0.5, cut to 67.
    part = std::min(part, whole);
    // Rounded to the nearest whole percent; no overflow for any 64-bit sizes.
    const long double ratio = static_cast<long double>(part) / static_cast<long double>(whole);
    return static_cast<int>(ratio * 100.0L + 0.5L);
}

int freeMemoryOfHost() {
    std::ifstream in("/proc/meminfo");
    // Read to the end as a stream, because files under /proc report no useful size. If the open
    // fails the text is empty and the answer becomes 100.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return freeMemoryPercent(text).value_or(100);
}

int freeHandlesOfProcess() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 100;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc/self/fd"), ::closedir);
    if (!dir) {
        return 100;
    }
    std::uint64_t open = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        // Skips "." and ".."; the other entries are named after descriptor numbers.
        if (entry->d_name[0] != '.') {
            ++open;
        }
    }
    return freeHandlesPercent(open, limit.rlim_cur);
}

} // namespace

std::optional<int> freeMemoryPercent(std::string_view meminfo) {
    const auto total = meminfoField(meminfo, "MemTotal");
    const auto available = meminfoField(meminfo, "MemAvailable");
    if (!total || !available || *total == 0) {
        return std::nullopt;
    }
    return percentOf(*available, *total);
}

int freeHandlesPercent(std::uint64_t open, std::uint64_t limit) {
    // A limit of 0 means no handle can be opened, so nothing is free; percentOf would answer 100
    // here.
    if (limit == 0) {
        return 0;
    }
    // Capping open at limit stops the unsigned subtraction from wrapping, since a limit can be
    // lowered below what is already open. With 250 open of 1024, 774 are left, which gives 76.
    return percentOf(limit - std::min(open, limit), limit);
}

int GetFreeSystemResources(int kind) {
    switch (static_cast<ResourceKind>(kind)) {
    case ResourceKind::Gdi:
        return freeMemoryOfHost();
    case ResourceKind::User:
        return freeHandlesOfProcess();
    // Any number outside the enum is answered like System.
    case ResourceKind::System:
    default:
        return std::min(freeMemoryOfHost(), freeHandlesOfProcess());
    }
}

} // namespace talora
