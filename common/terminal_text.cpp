/*
 * Decodes the text one UTF-8 sequence at a time, so a byte from 0x80 to 0x9F inside a valid
 * character is kept and only a decoded control character or an undecodable byte is escaped.
 */
#include "terminal_text.h"

#include "ansi.h"

namespace talora {
namespace {

constexpr char Hex[] = "0123456789ABCDEF";

void appendEscapedByte(std::string& out, unsigned char byte) {
    out += "\\x";
    out += Hex[byte >> 4];
    out += Hex[byte & 0x0F];
}

} // namespace

std::string terminalText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        char32_t code = 0;
        const std::size_t length = utf8SequenceAt(utf8, code);
        // Skipping a single byte lets decoding resume at the very next one, so a valid character
        // after a stray byte survives.
        if (length == 0) {
            appendEscapedByte(out, static_cast<unsigned char>(utf8.front()));
            utf8.remove_prefix(1);
            continue;
        }
        if (code < 0x20 || code == 0x7F) {
            appendEscapedByte(out, static_cast<unsigned char>(code));
        } else if (code >= 0x80 && code <= 0x9F) {
            out += "\\u00";
            out += Hex[code >> 4];
            out += Hex[code & 0x0F];
        } else {
            out.append(utf8.substr(0, length));
        }
        utf8.remove_prefix(length);
    }
    return out;
}

} // namespace talora
