#include "window_library.h"

#include "exit_status.h"
#include "terminal_text.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace talora {

namespace {

bool sameLetters(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

std::vector<std::string> windowLibraryCandidates(const WindowLibrary& library,
                                                 const std::string& programFolder,
                                                 const std::string& privateFolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> candidates;
    const fs::path folder(programFolder);
    candidates.push_back((folder / library.fileName).string());
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != library.fileName && sameLetters(name, library.fileName)) {
            candidates.push_back(it->path().string());
            break;
        }
    }
    if (!privateFolder.empty()) {
        const fs::path packaged(privateFolder);
        candidates.push_back(
            ((packaged.is_absolute() ? packaged : folder / packaged) / library.fileName)
                .lexically_normal()
                .string());
    }
    return candidates;
}

int runWindowLibrary(const WindowLibrary& library, const std::vector<std::string>& candidates,
                     int argc, char** argv, std::ostream& err) {
    namespace fs = std::filesystem;
    for (const std::string& candidate : candidates) {
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec)) {
            continue;
        }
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
            err << library.program << " : la bibliothèque des fenêtres " << terminalText(candidate)
                << " ne peut pas être chargée ("
                << terminalText(reason != nullptr ? reason : "raison inconnue")
                << "). Réinstallez TALORA.\n";
            return exitstatus::Failed;
        }
        using Entry = int (*)(int, char**);
        auto entry = reinterpret_cast<Entry>(::dlsym(handle, WindowEntryName));
        if (entry == nullptr) {
            err << library.program << " : la bibliothèque des fenêtres " << terminalText(candidate)
                << " n'est pas celle de ce programme. Réinstallez TALORA.\n";
            return exitstatus::Failed;
        }
        return entry(argc, argv);
    }
    err << library.program << " : la bibliothèque des fenêtres " << terminalText(library.fileName)
        << " est introuvable (cherchée dans :";
    for (const std::string& candidate : candidates) {
        err << ' ' << terminalText(fs::path(candidate).parent_path().string());
    }
    err << "). Sans elle, seules les commandes sans fenêtre ni impression fonctionnent ; "
           "réinstallez TALORA.\n";
    return exitstatus::Failed;
}

int runWindowLibrary(const WindowLibrary& library, int argc, char** argv) {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string folder = ec ? std::string(".") : program.parent_path().string();
    return runWindowLibrary(library,
                            windowLibraryCandidates(library, folder, TALORA_PRIVATE_LIBRARY_FOLDER),
                            argc, argv, std::cerr);
}

} // namespace talora
