// The module of the class session (see class_serve.h).
#include "class_serve.h"
#include "exit_status.h"

#include "french_qt.h"
#include "screen_guard.h"
#include "session_console.h"
#include "session_run.h"
#include "session_window.h"
#include "taker_boxes.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace talora::session {
namespace {

int serve(const ServeRequest& request) {
    const ServeOptions serveOptions{request.questionnaire, request.port, request.listen,
                                    request.shuffle};
    // Qt keeps a reference to argc for the application's whole life, so this copy is declared
    // before app and outlives it.
    int argc = request.argc;
    std::unique_ptr<QCoreApplication> app;
    if (request.noWindow) {
        app = std::make_unique<QCoreApplication>(argc, request.argv);
    } else {
        ScreenGuard guard("taloxe", "Sans écran, la séance s'écrit sur la sortie "
                                    "standard : taloxe --serve FICHIER.QCM --no-window.");
        app = std::make_unique<QApplication>(argc, request.argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("TALOXE"));
    quitOnSignals();
    auto started = startSession(serveOptions);
    if (auto* failure = std::get_if<ServeFailure>(&started)) {
        std::fprintf(stderr, "TALOXE: %s\n", failure->message.c_str());
        return failure->status;
    }
    auto& running = *std::get<std::unique_ptr<RunningSession>>(started);
    ConsoleObserver console(stdout);
    if (!request.noWindow) {
        // The cast holds because this branch runs only when a QApplication was made above. Locals
        // die in reverse order: the window goes before the boxes, and both before the session and
        // the application.
        const auto translator = speakFrench(*static_cast<QApplication*>(app.get()));
        taker::QtTakerBoxes boxes;
        SessionWindow window(*running.session, running.address, running.otherAddresses, boxes);
        window.show();
        QCoreApplication::exec();
        running.session->syncJournals(); // every pass on the disk before the end
        return exitstatus::Ok;
    }
    console.line("adresse : " + running.address.toStdString());
    console.line("code : " + running.session->joinCode());
    for (const QString& other : std::as_const(running.otherAddresses)) {
        console.line("adresse aussi : " + other.toStdString());
    }
    // Pupils already there are listed by hand, before the observer is set. No event loop runs in
    // between, so no change is missed or printed twice.
    for (const auto& pupil : running.session->pupils()) {
        console.pupilChanged(SessionEvent::Offered, pupil);
    }
    running.session->setObserver(&console);
    QCoreApplication::exec();
    running.session->syncJournals(); // every pass on the disk before the end
    // console is destroyed before the session, which must not keep a pointer to it.
    running.session->setObserver(nullptr);
    console.line(endLine(*running.session));
    return exitstatus::Ok;
}

} // namespace
} // namespace talora::session

// C linkage keeps the name unmangled and default visibility exports it, so the lookup by string in
// serveClass finds it. The request must not be null and must live until the session ends.
extern "C" __attribute__((visibility("default"))) int
talora_class_serve(const talora::session::ServeRequest* request) {
    return talora::session::serve(*request);
}
