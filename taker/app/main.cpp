// TALOXE: the pupils' test-taking program.
#include "ansi.h"
#include "byte_arguments.h"
#include "exit_status.h"
#include "class_serve.h"
#include "french_qt.h"
#include "journal.h"
#include "product_icon.h"
#include "program_accessibility.h"
#include "taker_boxes.h"
#include "taker_command_line.h"
#include "taker_window.h"
#include "talora_folder.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

using namespace talora;
using namespace talora::taker;

// TALOXE.BMP beside the program, in any letter case; installed by the
// Debian package, in PREFIX/share/talora for PREFIX/bin/taloxe.
QString picturePath() {
    // Needs the application object, from which Qt takes the program's folder. The exact name is
    // tried first, then a scan of the folder in any letter case, then the package's place:
    // /usr/bin gives /usr/share/talora/TALOXE.BMP. An empty string means no picture was found.
    const QDir folder(QCoreApplication::applicationDirPath());
    if (folder.exists(QStringLiteral("TALOXE.BMP"))) {
        return folder.filePath(QStringLiteral("TALOXE.BMP"));
    }
    for (const QString& name : folder.entryList(QDir::Files)) {
        if (name.compare(QStringLiteral("TALOXE.BMP"), Qt::CaseInsensitive) == 0) {
            return folder.filePath(name);
        }
    }
    const QString packaged = folder.filePath(QStringLiteral("../share/talora/TALOXE.BMP"));
    return QFileInfo::exists(packaged) ? QDir::cleanPath(packaged) : QString();
}

// Returns nothing when the dialog is cancelled. ExistingFile allows a single choice, so the first
// selected file is the only one.
std::optional<std::string> chooseQuestionnaire(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Choisir un questionnaire"),
                       QString::fromStdString(talora::dialogStartFolder()),
                       QStringLiteral("Questionnaire (*.QCM *.qcm *.Qcm)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front().toStdString();
}

} // namespace

int main(int argc, char** argv) {
    // A file-size limit is then an ordinary write failure, reported as such.
    std::signal(SIGXFSZ, SIG_IGN);
    // Arguments are parsed before any Qt application exists, so help, version, usage errors and
    // recovery work without a screen.
    const QStringList arguments = talora::argumentsFromBytes(argc, argv);
    const TakerOptions options = parseTakerOptions(arguments);
    switch (options.mode) {
    case TakerOptions::Mode::Help:
    case TakerOptions::Mode::Version:
        std::fputs(options.message.c_str(), stdout);
        return exitstatus::Ok;
    case TakerOptions::Mode::Error:
        std::fprintf(stderr, "TALOXE: %s\n", options.message.c_str());
        return exitstatus::UsageError;
    // Only the path of the recovered file goes to standard output; errors and notes go to standard
    // error, so a script can capture the path alone. A note does not change the exit status, which
    // stays Ok.
    case TakerOptions::Mode::Recover: {
        HostAnswerOutput output;
        const Recovered recovered =
            recoverFromJournal(options.journal, options.folder, output, options.again);
        if (!recovered.written) {
            std::fprintf(stderr, "TALOXE: %s\n", recovered.message.c_str());
            return exitstatus::Failed;
        }
        if (!recovered.note.empty()) {
            std::fprintf(stderr, "TALOXE: %s\n", recovered.note.c_str());
        }
        std::printf("%s\n", recovered.path.c_str());
        return exitstatus::Ok;
    }
    // Must return before the QApplication below: the session creates its own application, and Qt
    // allows one per process. argc and argv are passed on for that purpose.
    case TakerOptions::Mode::Serve:
        // A class session: its lines on standard output, or the teacher's window.
        return session::serveClass({options.questionnaire.value_or(std::string()), options.port,
                                    options.listen, options.shuffle, options.noWindow, argc, argv});
    case TakerOptions::Mode::Window:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TALOXE"));
    QApplication::setWindowIcon(productIcon("talora-taloxe"));
    talora::exposeProgram(QStringLiteral("TALOXE"));
    // The file dialog and the boxes' own buttons in French.
    const auto translator = speakFrench(app);
    // These locals are declared before the window so that they are destroyed after it; with
    // shuffle on, it is given a pointer to random, and otherwise a null one.
    SystemClock clock;
    HostAnswerOutput output;
    QtTakerBoxes boxes;
    HostRandom random;
    TakerWindow window(WindowSetup{clock, output, journalFolder(), boxes, picturePath(),
                                   options.shuffle ? &random : nullptr});
    std::optional<std::string> file = options.questionnaire;
    // The file from the command line gets the first try. If it cannot be opened, file is cleared
    // and the dialog asks for another, again and again until one opens or the dialog is cancelled.
    for (;;) {
        if (!file) {
            file = chooseQuestionnaire(nullptr);
            if (!file) {
                return exitstatus::Ok; // the teacher cancelled
            }
        }
        if (window.openQuestionnaire(*file)) {
            break;
        }
        file.reset();
    }
    // Reached only with a questionnaire open, so cancelling the choice ends the program without
    // this window being shown here.
    window.showMaximized();
    return app.exec();
}
