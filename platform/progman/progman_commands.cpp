/*
 * Splits one bracketed command text into a name and its arguments: the brackets and parentheses
 * are checked and cut off first, then one pass over the argument list builds each argument.
 */
#include "progman_commands.h"

namespace talora {

std::optional<ProgmanCommand> parseProgmanCommand(std::string_view text) {
    // Four characters at least leave two in inner, so inner.back() below is valid.
    if (text.size() < 4 || text.front() != '[' || text.back() != ']') {
        return std::nullopt;
    }
    const std::string_view inner = text.substr(1, text.size() - 2);
    const auto open = inner.find('(');
    if (open == std::string_view::npos || inner.back() != ')' || open == 0) {
        return std::nullopt;
    }
    ProgmanCommand command;
    command.name = std::string(inner.substr(0, open));
    const std::string_view args = inner.substr(open + 1, inner.size() - open - 2);
    std::string current;
    bool quoted = false;
    for (const char c : args) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            command.arguments.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // An odd number of quotes refuses the whole text.
    if (quoted) {
        return std::nullopt;
    }
    command.arguments.push_back(std::move(current)); // "[X()]" has one empty argument
    return command;
}

} // namespace talora
