#pragma once
// The package's modules: parts of a program that it loads only when they
// are first needed (the reading of scans, the class session), so that it
// starts without their libraries. Plain C++20.

#include <string>
#include <variant>

namespace talora {

// The entry point named entry of the module file ("libtalora_x.so"),
// loaded once and kept: where the window libraries are (beside the program
// in any letter case, then the package's private folder), or, for a program
// of the build tree and only for it, in the build tree's folder of modules. The French reason when it cannot be loaded.
std::variant<void*, std::string> moduleEntry(const std::string& file, const char* entry);

} // namespace talora
