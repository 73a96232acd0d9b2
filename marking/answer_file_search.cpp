/*
 * Reads a folder in a single pass, collecting the names that end in .REP and, on request, the
 * spelling of one other name. The public functions return that list either as read or sorted by
 * upper-case keys. Names come back without their folder.
 */
#include "marking/answer_file_search.h"

#include "paths.h"

#include <algorithm>
#include <dirent.h>
#include <memory>

namespace talora {
namespace {
// Four characters are enough, so a file named just ".rep" counts as an answer file.
bool hasAnswerExtension(std::string_view name) {
    return name.size() >= 4 && asciiUpper(name.substr(name.size() - 4)) == ".REP";
}

// The answer files, and in *otherSpelling (when not null) the spelling of
// otherName as sortedAnswerFiles tells it.
std::vector<std::string> listAnswerFiles(std::string_view folder, std::string_view otherName,
                                         std::string* otherSpelling) {
    std::vector<std::string> names;
    const std::string wanted = asciiUpper(otherName);
    bool exact = false;
    // opendir fails on an empty path, so an empty folder name is read as the current directory.
    const std::string where = folder.empty() ? std::string(".") : std::string(folder);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(where.c_str()), ::closedir);
    if (!dir) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != ".." && hasAnswerExtension(name)) {
            names.emplace_back(name);
        }
        // Looking for "geo.bar" among "geo.BAR" and "Geo.Bar" keeps "Geo.Bar", since "G" sorts
        // before "g". An exact "geo.bar" replaces either and ends the search, whatever the reading
        // order.
        if (otherSpelling != nullptr && !exact && name.size() == wanted.size() &&
            asciiUpper(name) == wanted) {
            // std::string compares its bytes as unsigned values, as memcmp does.
            exact = name == otherName;
            if (exact || otherSpelling->empty() || name < *otherSpelling) {
                *otherSpelling = std::string(name);
            }
        }
    }
    return names;
}

std::vector<std::string> sortedNames(std::vector<std::string> names) {
    // Each name's key made once, not at every comparison.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        keys.emplace_back(asciiUpper(names[i]), i);
    }
    // Names that differ only in letter case have equal keys and stay in the order the folder gave
    // them.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const auto& key : keys) {
        // Each index occurs once among the keys, so no name is moved from twice.
        sorted.push_back(std::move(names[key.second]));
    }
    return sorted;
}

} // namespace

std::vector<std::string> searchAnswerFiles(std::string_view folder) {
    return listAnswerFiles(folder, {}, nullptr);
}

std::vector<std::string> sortedAnswerFiles(std::string_view folder) {
    return sortedNames(listAnswerFiles(folder, {}, nullptr));
}

std::vector<std::string> sortedAnswerFiles(std::string_view folder, std::string_view otherName,
                                           std::string& otherSpelling) {
    // An empty string means "nothing found yet" to the search; an old value would compete with the
    // names read.
    otherSpelling.clear();
    return sortedNames(listAnswerFiles(folder, otherName, &otherSpelling));
}

} // namespace talora
