// The paper tests' commands, in the window library.
#include "headless.h"

#include "exit_status.h"
#include "paper_commands.h"
#include "stream_boxes.h"

#include <iostream>
#include <unistd.h>

namespace talora {

// Turns the parsed options into each command's own arguments. The files are indexed unchecked, so
// at least one must be there for each of the three modes.
int runPaperCommand(const TalovueOptions& options) {
    using Mode = TalovueOptions::Mode;
    StreamBoxes boxes(std::cerr);
    HostFileSystem files;
    ReviewContext context{boxes, files}; // notices captioned "TALOVUE", as in the window
    switch (options.mode) {
    case Mode::AnswerSheets:
        return runAnswerSheets({options.files[0], options.output, options.classList, options.copies,
                                options.paper, options.layout},
                               context, std::cout, std::cerr);
    case Mode::QuestionPaper:
        return runQuestionPaper(options.files[0], options.output, options.paper, context,
                                std::cerr);
    // The braces give `args` a scope of its own: without them the jump to `default` would cross
    // its initialisation, which C++ refuses.
    case Mode::ReadScans: {
        ReadScansArguments args;
        args.questionnaire = options.files[0];
        // The questionnaire comes first and the scans follow: files {q, a, b} give the scans a and
        // b.
        args.scans.assign(options.files.begin() + 1, options.files.end());
        args.folder = options.output;
        // Any other value, an empty one included, means Ask.
        args.uncertain = options.uncertain == "ticked"  ? UncertainBoxes::Ticked
                         : options.uncertain == "empty" ? UncertainBoxes::Empty
                                                        : UncertainBoxes::Ask;
        // Descriptor 2 is standard error: progress shows on a terminal and stays out of a
        // redirected log.
        args.showProgress = ::isatty(2) != 0;
        return runReadScans(args, context, std::cout, std::cerr);
    }
    default:
        // Main hands this library the paper tests' modes alone (commandHome).
        break;
    }
    return exitstatus::UsageError;
}

} // namespace talora
