// TALOVUE: the window by default, a headless command with an option. The
// commands over the files run here with Qt Core alone; printing and the
// window (with the paper tests) are in window libraries, each loaded for
// them only.
#include "command_line.h"
#include "headless.h"
#include "window_library.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>

int main(int argc, char** argv) {
    // A file-size limit makes a report's write fail, like a full disk, and
    // the failure is told, instead of ending the program mid-report.
    std::signal(SIGXFSZ, SIG_IGN);
    const auto options = talora::parseTalovueOptions(talora::argumentsFromBytes(argc, argv));
    switch (talora::commandHome(options.mode)) {
    case talora::CommandHome::Program:
        break;
    case talora::CommandHome::PrintLibrary:
        return talora::runWindowLibrary({"talovue", "talovue-print.so"}, argc, argv);
    case talora::CommandHome::WindowLibrary:
        return talora::runWindowLibrary({"talovue", "talovue-window.so"}, argc, argv);
    }
    QCoreApplication app(argc, argv);
    return talora::runHeadless(options);
}
