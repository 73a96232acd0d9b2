#pragma once
// Folder and file-name parts of a path, the letter-case fold of name
// comparisons, and the spelling under which a folder holds a name.

#include <string>
#include <string_view>

namespace talora {

// Host paths (everything the reviewer opens, the installer's own program
// file): the folder part ends at the last "/" only, since ":" and "\" are
// ordinary characters of a Linux file name ("A:GEO.QCM" is one name).
// The path up to and including its last "/"; empty when it has none.
std::string_view folderPart(std::string_view path);
// What follows the last "/"; the whole path when it has none.
std::string_view fileNamePart(std::string_view path);

// DOS paths ("X:\TALORA\GEO.QCM", the program menu's command lines): split at
// the last "\", ":" or "/".
std::string_view dosFolderPart(std::string_view path);
std::string_view dosFileNamePart(std::string_view path);

// The letters a to z become A to Z; every other byte, accented letters
// included, stays as it is.
std::string asciiUpper(std::string_view text);

// The host path under which its folder holds the file, found as the old file
// system found names, whatever their letter case: the path itself when that
// spelling exists, otherwise the name of the folder that differs from it only
// in the case of a to z, the first in byte order when several do. The path
// unchanged when none does (opening it then fails as it would have).
std::string existingSpelling(std::string_view path);

} // namespace talora
