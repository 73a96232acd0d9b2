/*
 * Decides where each command runs, and runs those that need neither fonts nor a printer. A caller
 * asks commandHome first and comes to runHeadless with the modes placed in CommandHome::Program.
 * The commands there share one ReviewContext, with notices on standard error, and each one's exit
 * status goes back unchanged.
 */
#include "headless.h"

#include "class_commands.h"
#include "review_commands.h"
#include "stream_boxes.h"
#include "terminal_text.h"

#include <iostream>

namespace talora {

CommandHome commandHome(TalovueOptions::Mode mode) {
    using Mode = TalovueOptions::Mode;
    switch (mode) {
    case Mode::Print:
    case Mode::PrintAll:
        return CommandHome::PrintLibrary;
    case Mode::Window:
    case Mode::AnswerSheets:
    case Mode::QuestionPaper:
    case Mode::ReadScans:
        return CommandHome::WindowLibrary;
    case Mode::Results:
    case Mode::Show:
    case Mode::Summary:
    case Mode::Stats:
    case Mode::Answers:
    case Mode::Export:
    case Mode::Help:
    case Mode::Version:
    case Mode::Error:
        break;
    }
    // The modes that break out of the switch end here, and so would a value outside the enum.
    return CommandHome::Program;
}

int runHeadless(const TalovueOptions& options) {
    using Mode = TalovueOptions::Mode;
    StreamBoxes boxes(std::cerr);
    HostFileSystem files;
    ReviewContext context{boxes, files}; // notices captioned "TALOVUE", as in the window
    // Any format but exactly "csv" gives the text table, an empty one included.
    const auto format = options.format == "csv" ? TableFormat::Csv : TableFormat::Text;
    switch (options.mode) {
    case Mode::Help:
    case Mode::Version:
        std::cout << options.message << '\n';
        return exitstatus::Ok;
    case Mode::Error:
        std::cerr << "talovue : " << terminalText(options.message) << '\n';
        return exitstatus::UsageError;
    case Mode::Results:
        // The files are indexed without a look at their number: the options must already hold two
        // here, and one for the modes that read files[0] alone.
        return runResults({options.files[0], options.files[1]}, context, std::cout, std::cerr);
    case Mode::Show:
        return runShow({options.files[0], options.files[1]}, context, std::cout, std::cerr);
    case Mode::Summary:
        return runSummary(options.files[0], format, context, std::cout, std::cerr,
                          options.classList);
    case Mode::Stats:
        return runStats(options.files[0], format, context, std::cout, std::cerr);
    case Mode::Answers:
        return runAnswers(options.files[0], format, context, std::cout, std::cerr,
                          options.classList);
    case Mode::Export:
        // The export's result goes to options.output, so it is handed no standard output.
        return runExport(options.files[0], options.output, context, std::cerr, options.classList);
    case Mode::Print:
    case Mode::PrintAll:
    case Mode::Window:
    case Mode::AnswerSheets:
    case Mode::QuestionPaper:
    case Mode::ReadScans:
        // The print and window libraries run these (see commandHome); every
        // other mode is named above, so that a new one cannot be forgotten.
        break;
    }
    return exitstatus::UsageError;
}

} // namespace talora
