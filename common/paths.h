#pragma once
// Folder and file-name parts of a path, and the letter-case fold of name
// comparisons.

#include <string>
#include <string_view>

namespace talora {

// The path up to and including its last "\", ":" or "/"; empty when it has none.
std::string_view folderPart(std::string_view path);
// What follows the last "\", ":" or "/"; the whole path when it has none.
std::string_view fileNamePart(std::string_view path);
// The letters a to z become A to Z; every other byte, accented letters
// included, stays as it is.
std::string asciiUpper(std::string_view text);

} // namespace talora
