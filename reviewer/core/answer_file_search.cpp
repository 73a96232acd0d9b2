#include "answer_file_search.h"

#include "paths.h"

#include <algorithm>
#include <dirent.h>
#include <memory>

namespace talora {
namespace {
bool hasAnswerExtension(std::string_view name) {
    return name.size() >= 4 && asciiUpper(name.substr(name.size() - 4)) == ".REP";
}
} // namespace

std::vector<std::string> searchAnswerFiles(std::string_view folder) {
    std::vector<std::string> names;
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
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return asciiUpper(a) < asciiUpper(b);
    });
    return names;
}

} // namespace talora
