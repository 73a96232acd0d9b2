// TALOVUE: the window by default, a headless command with an option. The
// commands over the files run here with Qt Core alone; the window, printing
// and the paper tests are in the window library, loaded for them only.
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
    if (talora::runsWithoutWindowLibrary(options.mode)) {
        QCoreApplication app(argc, argv);
        return talora::runHeadless(options);
    }
    return talora::runWindowLibrary({"talovue", "talovue-window.so"}, argc, argv);
}
