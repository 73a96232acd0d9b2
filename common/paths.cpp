#include "paths.h"

namespace talora {
namespace {
std::size_t afterLastSeparator(std::string_view path) {
    const auto pos = path.find_last_of("\\:/");
    return pos == std::string_view::npos ? 0 : pos + 1;
}
} // namespace

std::string_view folderPart(std::string_view path) {
    return path.substr(0, afterLastSeparator(path));
}

std::string_view fileNamePart(std::string_view path) {
    return path.substr(afterLastSeparator(path));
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

} // namespace talora
