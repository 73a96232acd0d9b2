#include "pupil_name.h"

#include "ansi.h"
#include "taker_texts.h"

#include <string>

namespace talora::taker {

namespace {

// Length of the UTF-8 sequence that starts with this byte; 0 when none does.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

std::variant<std::string, NameRefused> checkPupilName(std::string_view typed) {
    const std::string_view name = trimBlanks(typed);
    if (name.empty()) {
        return NameRefused{std::string(text::NameMissing)};
    }
    std::string ansiName;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const std::size_t length = sequenceLength(lead);
        if (length == 0 || i + length > name.size()) {
            return NameRefused{std::string(text::NameNotUtf8)};
        }
        const std::string_view character = name.substr(i, length);
        if (lead == '\r' || lead == '\n') {
            return NameRefused{std::string(text::NameLineBreak)};
        }
        if (lead == 0x1A) {
            return NameRefused{std::string(text::NameCtrlZ)};
        }
        const bool c1Control =
            lead == 0xC2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F; // U+0080-U+009F
        if (lead < 0x20 || lead == 0x7F || c1Control) {
            return NameRefused{std::string(text::NameControl)};
        }
        const auto converted = utf8ToAnsi(character);
        if (!converted) {
            return NameRefused{"Le caractère « " + std::string(character) +
                               " » ne peut pas être écrit dans le fichier de réponses : "
                               "écris ton nom sans lui."};
        }
        ansiName += *converted;
        i += length;
    }
    if (ansiName.size() > 255) {
        return NameRefused{"Le nom est trop long : 255 caractères au plus (ici " +
                           std::to_string(ansiName.size()) + ")."};
    }
    return ansiName;
}

} // namespace talora::taker
