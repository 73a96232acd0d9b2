// TALOVUE's print library: --print and --print-all, with Qt Gui and
// PrintSupport, entered from the program once it knows it prints.
#include "command_line.h"
#include "headless.h"
#include "window_library.h"

TALORA_WINDOW_ENTRY {
    const auto options = talora::parseTalovueOptions(talora::argumentsFromBytes(argc, argv));
    return talora::runWithGuiApplication(argc, argv,
                                         [&options] { return talora::runPrintCommand(options); });
}
