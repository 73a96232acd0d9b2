// The printing commands, in the print library.
#include "headless.h"

#include "review_commands.h"
#include "stream_boxes.h"
#include "terminal_text.h"

#include <iostream>
#include <unistd.h>

namespace talora {

int runPrintCommand(const TalovueOptions& options) {
    StreamBoxes boxes(std::cerr);
    HostFileSystem files;
    ReviewContext context{boxes, files}; // notices captioned "TALOVUE", as in the window
    std::string error;
    // The printer is settled before either command starts: without one, the text left in `error`
    // is shown and nothing is printed.
    const auto printer = makePrinter(options.printer, &error);
    if (!printer) {
        std::cerr << "talovue : " << terminalText(error) << '\n';
        return exitstatus::UsageError;
    }
    if (options.mode == TalovueOptions::Mode::Print) {
        return runPrint({options.files[0], options.files[1]}, context, *printer, std::cerr,
                        options.reportScaleMark);
    }
    // Any mode but Print lands here, so the caller must send the two printing modes alone. The
    // isatty argument is true when standard error is a terminal.
    return runPrintAll(options.files[0], context, *printer, std::cerr, ::isatty(2) != 0,
                       options.reportScaleMark);
}

} // namespace talora
