#include "window_library.h"

#include "exit_status.h"
#include "terminal_text.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace talora {

namespace {

bool sameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

namespace fs = std::filesystem;

fs::path privatePlace(const std::string& programFolder, const std::string& privateFolder) {
    const fs::path packaged(privateFolder);
    return (packaged.is_absolute() ? packaged : fs::path(programFolder) / packaged)
        .lexically_normal();
}

} // namespace

std::optional<std::string> findWindowLibrary(const WindowLibrary& library,
                                             const std::string& programFolder,
                                             const std::string& privateFolder) {
    std::error_code ec;
    const fs::path beside = fs::path(programFolder) / library.fileName;
    if (fs::is_regular_file(beside, ec)) {
        return beside.string();
    }
    if (!privateFolder.empty()) {
        const fs::path packaged = privatePlace(programFolder, privateFolder) / library.fileName;
        if (fs::is_regular_file(packaged, ec)) {
            return packaged.string();
        }
    }
    // Last, as it reads the whole folder (an installation from diskettes
    // names its files in capitals).
    for (fs::directory_iterator it(programFolder, ec), end; !ec && it != end; it.increment(ec)) {
        if (sameLetters(it->path().filename().string(), library.fileName) &&
            fs::is_regular_file(it->path(), ec)) {
            return it->path().string();
        }
    }
    return std::nullopt;
}

namespace {

using Entry = int (*)(int, char**);

// The library's entry, or what to say on standard error without it.
struct OpenedLibrary {
    Entry entry = nullptr;
    std::string error;
};

OpenedLibrary openWindowLibrary(const WindowLibrary& library, const std::string& programFolder,
                                const std::string& privateFolder) {
    const auto found = findWindowLibrary(library, programFolder, privateFolder);
    if (!found) {
        std::string error = library.program + " : la bibliothèque des fenêtres " +
                            terminalText(library.fileName) +
                            " est introuvable (cherchée dans : " + terminalText(programFolder);
        if (!privateFolder.empty()) {
            error += ", " + terminalText(privatePlace(programFolder, privateFolder).string());
        }
        error += "). Sans elle, seules les commandes sans fenêtre ni impression fonctionnent ; "
                 "réinstallez TALORA.\n";
        return {nullptr, error};
    }
    const std::string& candidate = *found;
    // Never closed: the window's objects live until the program ends.
    // Global, so that Qt's Gui and Widgets are the whole process's, as
    // when the program linked them (a tool preloaded to wrap one of
    // their functions finds the real one behind it); the library itself
    // exports its entry alone. Lazy for the system's libraries behind it,
    // as at a program's start (binding all their functions now would
    // cost the window's start some milliseconds); the library's own
    // references are bound at once all the same (it is linked "now").
    void* handle = ::dlopen(candidate.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        return {nullptr, library.program + " : la bibliothèque des fenêtres " +
                             terminalText(candidate) + " ne peut pas être chargée (" +
                             terminalText(reason != nullptr ? reason : "raison inconnue") +
                             "). Réinstallez TALORA.\n"};
    }
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, WindowEntryName));
    if (entry == nullptr) {
        return {nullptr, library.program + " : la bibliothèque des fenêtres " +
                             terminalText(candidate) +
                             " n'est pas celle de ce programme. Réinstallez TALORA.\n"};
    }
    return {entry, {}};
}

} // namespace

int runWindowLibrary(const WindowLibrary& library, const std::string& programFolder,
                     const std::string& privateFolder, int argc, char** argv, std::ostream& err) {
    const OpenedLibrary opened = openWindowLibrary(library, programFolder, privateFolder);
    if (opened.entry == nullptr) {
        err << opened.error;
        return exitstatus::Failed;
    }
    return opened.entry(argc, argv);
}

std::string runningProgramFolder() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : program.parent_path().string();
}

std::string privateLibraryFolder() {
    return TALORA_PRIVATE_LIBRARY_FOLDER;
}

int runWindowLibrary(const WindowLibrary& library, int argc, char** argv) {
    // Said through C's standard error: a C++ stream, even std::cerr, sets up
    // the C++ locale, which costs the window's start half a megabyte.
    const OpenedLibrary opened =
        openWindowLibrary(library, runningProgramFolder(), privateLibraryFolder());
    if (opened.entry == nullptr) {
        std::fputs(opened.error.c_str(), stderr);
        return exitstatus::Failed;
    }
    return opened.entry(argc, argv);
}

} // namespace talora
