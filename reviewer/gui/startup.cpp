#include "startup.h"

#include "file_hand_over.h"
#include "french_qt.h"
#include "marking/messages.h"
#include "paper_window.h"
#include "printing_commands.h"
#include "program_accessibility.h"
#include "qt_message_boxes.h"
#include "single_instance.h"
#include "wheel_mouse.h"

namespace talora {

TalovueProgram::TalovueProgram(MessageBoxes& boxes) : context{boxes, files, "TALOVUE"} {}

int runTalovueWindow(QApplication& application, const StartupOptions& options) {
    // The units' start-up: the wheel probe; the review state starts empty.
    wheelDriverValues().wheelDriverWindow = ProbeWheelDriver();
    QtMessageBoxes qtBoxes;
    MessageBoxes& boxes = options.boxes ? *options.boxes : qtBoxes;
    TalovueProgram program(boxes);

    // The application's title is the caption of its error box (the
    // ApplicationTitle of the messages); Qt would add a display name to every
    // window's caption, so none is set.
    QApplication::setApplicationName(QStringLiteral("talovue"));
    exposeProgram(QStringLiteral("TALOVUE"));
    const auto translator = speakFrench(application);

    // The main window first, with only what its first frame shows; the one
    // copy per desktop is checked before it is shown. Its view panel and the
    // other three windows, in their order, are made once that frame is on
    // the screen, before the About box comes over it.
    program.E_FMAIN = std::make_unique<TE_FMAIN>(program.state, program.context, nullptr,
                                                 TE_FMAIN::Making::ToolBarFirst);
    const auto instance = SingleInstance::forDesktop(options.instanceName);
    const QString socket = handOverSocketPath(instance->lockPath());
    if (instance->anotherCopyRuns()) {
        // Started with a file (a double click while the program is open):
        // the copy that runs shows it.
        if (!options.startFile.empty() && handOverFile(socket, options.startFile)) {
            return 0;
        }
        ShowNoticeBox(program.context, text::AlreadyRunning);
        return RefusedSecondCopy;
    }
    const FileHandOver handOver(
        socket, [&program](const std::string& path) { program.E_FMAIN->openHandedFile(path); });
    program.E_FMAIN->setStartFile(options.startFile);
    program.E_FMAIN->finishAfterFirstFrame([&program, &options] {
        program.Liste_REP = std::make_unique<TListe_REP>(program.state);
        program.E_Result = std::make_unique<TE_Result>(program.state, program.context);
        program.AboutBox = std::make_unique<TAboutBox>();
        program.E_FMAIN->setForms(program.Liste_REP.get(), program.E_Result.get(),
                                  program.AboutBox.get());
        wirePrinting(*program.E_FMAIN, options.printer);
        wirePaper(*program.E_FMAIN);
        if (options.prepare) {
            options.prepare(program);
        }
    });
    program.E_FMAIN->showMaximized();
    return application.exec();
}

} // namespace talora
