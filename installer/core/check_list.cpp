/*
 * Turns the text of the check list into a map from file name and target to expected size and
 * SHA-256, then answers look-ups in it. parse() goes line by line and gives up at the first
 * malformed or contradictory line, returning its number instead of a list. find() builds its key
 * with the same keyOf() as parse(), so both sides agree on case.
 */
#include "check_list.h"

#include "paths.h"

#include <charconv>

namespace talora {
namespace {

// The newline cannot occur inside a parsed field, since lines are split at it, so two different
// pairs never share a key.
std::string keyOf(std::string_view name, std::string_view target) {
    return asciiUpper(name) + '\n' + asciiUpper(target);
}

} // namespace

std::variant<CheckList, int> CheckList::parse(std::string_view bytes) {
    // 0x1A is the DOS end-of-file mark; what follows it is ignored.
    if (const auto end = bytes.find('\x1A'); end != std::string_view::npos) {
        bytes = bytes.substr(0, end);
    }
    CheckList list;
    int number = 0;
    while (!bytes.empty()) {
        // Notes and empty lines count too, so the number matches what an editor shows.
        ++number;
        const auto eol = bytes.find('\n');
        std::string_view line = bytes.substr(0, eol);
        bytes = eol == std::string_view::npos ? std::string_view() : bytes.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == ';') {
            continue;
        }
        const auto firstBlank = line.find(' ');
        const auto secondBlank =
            firstBlank == std::string_view::npos ? firstBlank : line.find(' ', firstBlank + 1);
        const auto thirdBlank =
            secondBlank == std::string_view::npos ? secondBlank : line.find(' ', secondBlank + 1);
        if (thirdBlank == std::string_view::npos || thirdBlank + 1 >= line.size()) {
            return number;
        }
        const auto digest = digestFromHex(line.substr(0, firstBlank));
        const std::string_view sizeText = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
        std::uint64_t size = 0;
        const auto [end, error] =
            std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
        const std::string_view name = line.substr(secondBlank + 1, thirdBlank - secondBlank - 1);
        // The number must fill its whole field: "12x" stops at the x and is refused, as is a value
        // beyond 64 bits.
        if (!digest || sizeText.empty() || error != std::errc() ||
            end != sizeText.data() + sizeText.size() || name.empty()) {
            return number;
        }
        const hostio::ContentCheck check{size, *digest};
        const auto [it, added] =
            list.checks_.emplace(keyOf(name, line.substr(thirdBlank + 1)), check);
        // One file with two contents: which one is right cannot be told.
        if (!added && (it->second.size != size || it->second.sha256 != *digest)) {
            return number;
        }
    }
    return list;
}

std::optional<hostio::ContentCheck> CheckList::find(std::string_view name,
                                                    std::string_view target) const {
    const auto it = checks_.find(keyOf(name, target));
    if (it == checks_.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace talora
