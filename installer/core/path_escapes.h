#pragma once
// A host path on one line of the installer's own records (the run's journal,
// the list of what an installation wrote): "%", tab, CR and LF as %25, %09,
// %0D and %0A, so that any path a host allows fits between two tabs.

#include <optional>
#include <string>
#include <string_view>

namespace talora {

std::string escapedPath(std::string_view path);
// nullopt for a text the escaping cannot have made (a "%" without two hex
// digits).
std::optional<std::string> unescapedPath(std::string_view text);

} // namespace talora
