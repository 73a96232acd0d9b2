#pragma once
// A program's window, and all that needs Qt's Gui, Widgets and PrintSupport
// (printing, the paper tests), lives in libraries of its own that the
// program loads only when it shows its window or prints: a headless command
// starts with Qt Core alone, without the time the loader spends binding the
// window's libraries (and printing without the paper tests' readers).
//
// The library is looked for beside the program (in any letter case, as an
// installation from diskettes lays it down), then in the package's private
// folder (PREFIX/lib/<triplet>/talora for PREFIX/bin/program). It exports
// one entry, WindowEntryName, the program's main for what it does.

#include <optional>
#include <ostream>
#include <string>

// Declares a window library's entry: `TALORA_WINDOW_ENTRY { ... }` with
// `argc` and `argv` in scope, returning the exit status.
#define TALORA_WINDOW_ENTRY                                                                        \
    extern "C" __attribute__((visibility("default"))) int talora_window_main(int argc, char** argv)

namespace talora {

inline constexpr const char* WindowEntryName = "talora_window_main";

struct WindowLibrary {
    std::string program;  // the name before a message: "talovue"
    std::string fileName; // "talovue-window.so"
};

// The file of `library` for a program in `programFolder`: beside the
// program under its own name, then in the private folder `privateFolder`
// (relative to the program's folder unless absolute), then beside the
// program in another letter case; nullopt when none is there.
std::optional<std::string> findWindowLibrary(const WindowLibrary& library,
                                             const std::string& programFolder,
                                             const std::string& privateFolder);

// Loads `library` so found and runs its entry with argc and argv. When it is
// not there or cannot be loaded, says so in French on `err` ("program :
// ...") and returns exit status Failed.
int runWindowLibrary(const WindowLibrary& library, const std::string& programFolder,
                     const std::string& privateFolder, int argc, char** argv, std::ostream& err);

// The same for the running program: its folder from /proc/self/exe, the
// package's private folder as this build installs it.
int runWindowLibrary(const WindowLibrary& library, int argc, char** argv);

// The running program's folder (from /proc/self/exe; "." when unknown), and
// the package's private folder relative to it as this build installs it:
// the places where the window libraries and the modules are looked for.
std::string runningProgramFolder();
std::string privateLibraryFolder();

} // namespace talora
