/*
 * Picks a folder's answer files by name alone, without opening them or asking what kind of entry
 * they are. The sorted form builds on the unsorted one and orders it by upper-case keys.
 */
#include "answer_file_search.h"

#include "paths.h"

#include <algorithm>
#include <dirent.h>
#include <memory>

namespace talora {
namespace {
bool hasAnswerExtension(std::string_view name) {
    // The size test comes first because substr would otherwise start from a wrapped-round offset.
    return name.size() >= 4 && asciiUpper(name.substr(name.size() - 4)) == ".REP";
}
} // namespace

std::vector<std::string> searchAnswerFiles(std::string_view folder) {
    std::vector<std::string> names;
    // An empty folder part stands for the current directory, which opendir needs spelled out.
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
    }
    return names;
}

std::vector<std::string> sortedAnswerFiles(std::string_view folder) {
    auto names = searchAnswerFiles(folder);
    // Each name's key made once, not at every comparison.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        keys.emplace_back(asciiUpper(names[i]), i);
    }
    // Names that differ only in case have equal keys; the stable sort leaves them in the folder's
    // order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const auto& key : keys) {
        // Each index occurs in one key, so no name is moved from twice.
        sorted.push_back(std::move(names[key.second]));
    }
    return sorted;
}

} // namespace talora
