#pragma once
#include "command_line.h"

namespace talora {
// Whether the command runs with Qt Core alone, without the window library:
// the help, the version, an error, and the commands that read the files and
// write text or a workbook.
bool runsWithoutWindowLibrary(TalovueOptions::Mode mode);
// Runs such a command; returns the exit status.
int runHeadless(const TalovueOptions& options);
// Runs a command that prints or draws (in the window library; the
// application is made by the caller); returns the exit status.
int runPaperCommand(const TalovueOptions& options);
} // namespace talora
