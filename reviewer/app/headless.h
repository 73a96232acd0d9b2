#pragma once
#include "command_line.h"

#include <functional>

namespace talora {

// What the screen guard says when no screen can be opened.
inline constexpr const char* TalovueHeadlessHint =
    "Sans écran, TALOVUE travaille en ligne de commande : talovue --results, --show, --print, "
    "--print-all, --summary, --stats (voir « talovue --help »), ou avec "
    "QT_QPA_PLATFORM=offscreen.";

// Where a command runs: in the program with Qt Core alone (the help, the
// version, an error, the commands that read the files and write text or a
// workbook), in the print library (--print, --print-all), or in the window
// library (the window, the paper tests).
enum class CommandHome { Program, PrintLibrary, WindowLibrary };
CommandHome commandHome(TalovueOptions::Mode mode);

// Runs a command of the program; returns the exit status.
int runHeadless(const TalovueOptions& options);
// Runs --print or --print-all (in the print library).
int runPrintCommand(const TalovueOptions& options);
// Runs a paper test's command (in the window library).
int runPaperCommand(const TalovueOptions& options);

// For a command that draws with fonts: runs `command` within a
// QGuiApplication, offscreen when there is no screen, Qt's notes kept off
// standard error; returns its exit status.
int runWithGuiApplication(int argc, char** argv, const std::function<int()>& command);

} // namespace talora
