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
    // C0 and C1 could only begin overlong forms, so they give 0, as do the continuation bytes 80
    // to BF.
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

// The length of the blank that starts s (a space, a tab, a no-break space or
// another of Unicode's spaces, in UTF-8); 0 when s starts otherwise.
std::size_t leadingBlank(std::string_view s) {
    if (!s.empty() && (s[0] == ' ' || s[0] == '\t')) {
        return 1;
    }
    if (s.starts_with("\xC2\xA0")) { // U+00A0, the no-break space
        return 2;
    }
    if (s.size() >= 3) {
        const auto b1 = static_cast<unsigned char>(s[1]);
        const auto b2 = static_cast<unsigned char>(s[2]);
        const bool generalSpace = s[0] == '\xE2' && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xAF);
        const bool mathSpace = s[0] == '\xE2' && b1 == 0x81 && b2 == 0x9F;
        const bool ideographic = s.starts_with("\xE3\x80\x80");
        if (generalSpace || mathSpace || ideographic) {
            return 3;
        }
    }
    return 0;
}

// The length of the blank that ends s; 0 when s ends otherwise.
std::size_t trailingBlank(std::string_view s) {
    for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        if (s.size() >= length && leadingBlank(s.substr(s.size() - length)) == length) {
            return length;
        }
    }
    return 0;
}

// Blanks at both ends removed: a name of no-break spaces alone is no name.
std::string_view trimBlanks(std::string_view s) {
    while (const std::size_t n = leadingBlank(s)) {
        s.remove_prefix(n);
    }
    while (const std::size_t n = trailingBlank(s)) {
        s.remove_suffix(n);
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
        // A lone C3 at the end announces two bytes where one is left. This test also keeps the
        // look at name[i + 1] below within the text.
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
    // Counts bytes of the code page, not of the typed UTF-8, where an accented letter takes at
    // least two.
    if (ansiName.size() > 255) {
        return NameRefused{"Le nom est trop long : 255 caractères au plus (ici " +
                           std::to_string(ansiName.size()) + ")."};
    }
    return ansiName;
}

} // namespace talora::taker
