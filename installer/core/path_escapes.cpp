/*
 * Writes a path without tabs or line breaks, as percent escapes, and reads it back.
 */
#include "path_escapes.h"

#include <charconv>

namespace talora {

std::string escapedPath(std::string_view path) {
    std::string out;
    for (const char c : path) {
        switch (c) {
        // Escaped too, so that a literal "%09" becomes "%2509" and does not come back as a tab.
        case '%':
            out += "%25";
            break;
        case '\t':
            out += "%09";
            break;
        case '\r':
            out += "%0D";
            break;
        case '\n':
            out += "%0A";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<std::string> unescapedPath(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        // Two characters must follow: "%2" at the end is refused.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const auto [end, error] =
            std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        // Both digits must be used; "%4G" stops after one and is refused.
        if (error != std::errc() || end != text.data() + i + 3) {
            return std::nullopt;
        }
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

} // namespace talora
