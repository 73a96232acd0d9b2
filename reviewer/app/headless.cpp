#include "headless.h"

#include "review_commands.h"
#include "stream_boxes.h"

#include <iostream>

namespace talora {

int runHeadless(const TalovueOptions& options) {
    using Mode = TalovueOptions::Mode;
    StreamBoxes boxes(std::cerr);
    HostFileSystem files;
    ReviewContext context{boxes, files, "talovue"};
    switch (options.mode) {
    case Mode::Help:
    case Mode::Version:
        std::cout << options.message << '\n';
        return exitcode::Done;
    case Mode::Error:
        std::cerr << "talovue : " << options.message << '\n';
        return exitcode::BadArguments;
    case Mode::Results:
        return runResults({options.files[0], options.files[1]}, context, std::cout, std::cerr);
    case Mode::Show:
        return runShow({options.files[0], options.files[1]}, context, std::cout, std::cerr);
    default:
        std::cerr << "talovue : cette commande n'est pas encore disponible.\n";
        return exitcode::BadArguments;
    }
}

} // namespace talora
