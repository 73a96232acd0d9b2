// The window program's start-up with its boxes on standard output, for the
// two-process tests: prints "window shown" once the main window is up and
// keeps running until it is ended. A first argument is the start file.
#include "startup.h"
#include "stream_boxes.h"

#include <QTimer>

#include <iostream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    talora::StreamBoxes boxes(std::cout);
    talora::StartupOptions options;
    options.boxes = &boxes;
    if (argc > 1) {
        options.startFile = argv[1]; // as TALOVUE takes it: an absolute host path
    }
    options.prepare = [](talora::TalovueProgram& program) {
        program.AboutBox->setAnswer([](talora::ModalDialog& box) {
            static_cast<talora::TAboutBox&>(box).OKButton->click();
        });
        QTimer::singleShot(0, program.E_FMAIN.get(), [&program] {
            if (program.E_FMAIN->isVisible()) {
                std::cout << "window shown" << std::endl;
            }
        });
    };
    const int status = talora::runTalovueWindow(app, options);
    std::cout << "ended " << status << std::endl;
    return status;
}
