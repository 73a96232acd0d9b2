#pragma once
// The main window's printing commands: the print button (the report of the
// sheet on view) and the two correction runs, on the printer that the
// command line names ("--printer SPEC", the default printer otherwise).

#include <string>

namespace talora {

class TE_FMAIN;

// Fills the window's printing hooks. The printer is made anew for every
// command, so that a printer set up meanwhile is found.
void wirePrinting(TE_FMAIN& window, const std::string& printerSpec);

} // namespace talora
