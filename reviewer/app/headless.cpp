#include "headless.h"

#include "class_commands.h"
#include "paper_commands.h"
#include "review_commands.h"
#include "stream_boxes.h"
#include "terminal_text.h"

#include <iostream>
#include <unistd.h>

namespace talora {

int runHeadless(const TalovueOptions& options) {
    using Mode = TalovueOptions::Mode;
    StreamBoxes boxes(std::cerr);
    HostFileSystem files;
    ReviewContext context{boxes, files}; // notices captioned "TALOVUE", as in the window
    switch (options.mode) {
    case Mode::Help:
    case Mode::Version:
        std::cout << options.message << '\n';
        return exitcode::Done;
    case Mode::Error:
        std::cerr << "talovue : " << terminalText(options.message) << '\n';
        return exitcode::BadArguments;
    case Mode::Results:
        return runResults({options.files[0], options.files[1]}, context, std::cout, std::cerr);
    case Mode::Show:
        return runShow({options.files[0], options.files[1]}, context, std::cout, std::cerr);
    case Mode::Print:
    case Mode::PrintAll: {
        std::string error;
        const auto printer = makePrinter(options.printer, &error);
        if (!printer) {
            std::cerr << "talovue : " << terminalText(error) << '\n';
            return exitcode::BadArguments;
        }
        if (options.mode == Mode::Print) {
            return runPrint({options.files[0], options.files[1]}, context, *printer, std::cerr,
                            options.reportScaleMark);
        }
        return runPrintAll(options.files[0], context, *printer, std::cerr, ::isatty(2) != 0,
                           options.reportScaleMark);
    }
    case Mode::Summary:
    case Mode::Stats: {
        const auto format = options.format == "csv" ? TableFormat::Csv : TableFormat::Text;
        return options.mode == Mode::Summary
                   ? runSummary(options.files[0], format, context, std::cout, std::cerr,
                                options.classList)
                   : runStats(options.files[0], format, context, std::cout, std::cerr);
    }
    case Mode::Answers:
        return runAnswers(options.files[0],
                          options.format == "csv" ? TableFormat::Csv : TableFormat::Text, context,
                          std::cout, std::cerr, options.classList);
    case Mode::Export:
        return runExport(options.files[0], options.output, context, std::cerr, options.classList);
    case Mode::AnswerSheets:
        return runAnswerSheets({options.files[0], options.output, options.classList, options.copies,
                                options.paper, options.layout},
                               context, std::cout, std::cerr);
    case Mode::QuestionPaper:
        return runQuestionPaper(options.files[0], options.output, options.paper, context,
                                std::cerr);
    case Mode::ReadScans: {
        ReadScansArguments args;
        args.questionnaire = options.files[0];
        args.scans.assign(options.files.begin() + 1, options.files.end());
        args.folder = options.output;
        args.uncertain = options.uncertain == "ticked"  ? UncertainBoxes::Ticked
                         : options.uncertain == "empty" ? UncertainBoxes::Empty
                                                        : UncertainBoxes::Ask;
        args.showProgress = ::isatty(2) != 0;
        return runReadScans(args, context, std::cout, std::cerr);
    }
    case Mode::Window:
        // The window is main's to open, never a headless command; every
        // other mode is named above, so that a new one cannot be forgotten.
        break;
    }
    return exitcode::BadArguments;
}

} // namespace talora
