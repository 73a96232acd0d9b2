/*
 * Splits paths at their last separator and finds a file whose name differs from the wanted one in
 * letter case only. The part functions share one search and return views into the caller's text,
 * which must outlive them.
 */
#include "paths.h"

#include <dirent.h>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace talora {
namespace {

// Returning 0 without a separator makes the folder part empty and the name the whole path.
// "X:GEO.QCM" gives 2 with the DOS separators, hence "X:" and "GEO.QCM".
std::size_t afterLast(std::string_view path, std::string_view separators) {
    const auto pos = path.find_last_of(separators);
    return pos == std::string_view::npos ? 0 : pos + 1;
}

constexpr std::string_view HostSeparators = "/";
constexpr std::string_view DosSeparators = "\\:/";

bool exists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a link whose target is gone still counts as an existing
    // name.
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

std::string_view folderPart(std::string_view path) {
    return path.substr(0, afterLast(path, HostSeparators));
}

std::string_view fileNamePart(std::string_view path) {
    return path.substr(afterLast(path, HostSeparators));
}

std::string_view dosFolderPart(std::string_view path) {
    return path.substr(0, afterLast(path, DosSeparators));
}

std::string_view dosFileNamePart(std::string_view path) {
    return path.substr(afterLast(path, DosSeparators));
}

std::string asciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string existingSpelling(std::string_view path) {
    const std::string exact(path);
    const std::string_view name = fileNamePart(path);
    if (name.empty() || exists(exact)) {
        return exact;
    }
    const std::string folder(folderPart(path));
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                                  ::closedir);
    if (!dir) {
        return exact;
    }
    const std::string wanted = asciiUpper(name);
    std::optional<std::string> first;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view candidate(entry->d_name);
        // std::string compares its bytes as unsigned values, as memcmp does.
        if (asciiUpper(candidate) == wanted && (!first || candidate < *first)) {
            // Copied because the next readdir may overwrite the entry. Between "Geo.qcm" and
            // "GEO.QCM" the second wins, "E" (69) coming before "e" (101).
            first = std::string(candidate);
        }
    }
    return first ? folder + *first : exact;
}

} // namespace talora
