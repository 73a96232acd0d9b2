#pragma once
// The program menu's command language: "[Name(arg1,arg2,...)]". Arguments
// are separated by commas; one in double quotes may hold commas and
// parentheses.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talora {

struct ProgmanCommand {
    std::string name;
    std::vector<std::string> arguments; // quotes removed
    friend bool operator==(const ProgmanCommand&, const ProgmanCommand&) = default;
};

// nullopt when the text is not one command of that form. The argument list
// runs from the first "(" to the last ")" before the closing "]", so an
// unquoted parenthesis inside an argument stays part of it.
std::optional<ProgmanCommand> parseProgmanCommand(std::string_view text);

} // namespace talora
