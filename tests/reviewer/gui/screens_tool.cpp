// Screenshots of TALOVUE's windows on a class folder, for looking at them as
// a teacher would: talovue-screens FOLDER.QCM ANSWER.REP OUTPUT_FOLDER
// (run on a real display or under Xvfb); "--grab FILE.PNG" takes the whole
// screen as it is, with another program's windows on it.
#include "startup.h"

#include "class_view.h"
#include "initial_folder.h"
#include "printing_commands.h"
#include "qt_message_boxes.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <iostream>

namespace {

// Builds the program's windows as the real program has them, drives them through their buttons and
// saves a picture of each state. Pictures are taken from the screen, not from the widgets, so a
// window has to be shown, raised and fully drawn first. Windows that block their caller are caught
// by a timer started beforehand, which takes the picture and closes them. The steps build on each
// other: the questionnaire opened early on is the one the later pictures show. The numbers in the
// file names do not follow the order of the shots.
void settle() {
    // One pass is not enough, as handling events can post new ones, such as repaints. Each pass
    // ends when no event is left or after about 20 ms, so the whole takes some 400 ms at most.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The screen around one window.
void grab(const QString& folder, const QString& name, const QWidget& around) {
    settle();
    // The frame is included, with 16 pixels more on each side: a frameless 1000 x 640 window at
    // 0,0 gives an area of 1032 x 672 starting at -16,-16.
    const QRect area = around.frameGeometry().adjusted(-16, -16, 16, 16);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    std::cout << name.toStdString() << '\n';
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Tested before the count of arguments below, which would refuse this two-argument form.
    if (argc == 3 && QByteArray(argv[1]) == "--grab") {
        // The whole screen, with whatever program is on it.
        return QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(argv[2]))
                   ? 0
                   : 1;
    }
    if (argc != 4) {
        std::cerr << "usage: talovue-screens FILE.QCM ANSWER.REP OUTPUT_FOLDER\n"
                     "       talovue-screens --grab FILE.PNG\n";
        return 2;
    }
    const auto french = talora::speakFrench(app);
    const QString output = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(output);
    talora::QtMessageBoxes boxes;
    talora::TalovueProgram program(boxes);
    program.E_FMAIN = std::make_unique<talora::TE_FMAIN>(program.state, program.context);
    program.Liste_REP = std::make_unique<talora::TListe_REP>(program.state);
    program.E_Result = std::make_unique<talora::TE_Result>(program.state, program.context);
    program.AboutBox = std::make_unique<talora::TAboutBox>();
    auto& main = *program.E_FMAIN;
    main.setForms(program.Liste_REP.get(), program.E_Result.get(), nullptr);

    auto dialog = std::make_unique<talora::PresetOpenFileDialog>();
    // Answers the open dialog that SB_VISU brings up later, so no one has to choose a file.
    dialog->setNextFileName(std::string(argv[1]));
    main.setOpenDialog(std::move(dialog));
    const QString wanted = QString::fromLocal8Bit(argv[2]);
    // Runs when the chooser is opened: selects the row equal to ANSWER.REP and confirms. With no
    // such row the selection stays as it was, and the button is clicked all the same.
    program.Liste_REP->setAnswer([wanted](talora::ModalDialog& d) {
        auto& chooser = static_cast<talora::TListe_REP&>(d);
        for (int i = 0; i < chooser.count(); ++i) {
            if (chooser.entry(i) == wanted) {
                chooser.Liste_R->setCurrentRow(i);
            }
        }
        chooser.BitBtn1->click();
    });

    talora::wirePrinting(main, "default");
    main.showMaximized();
    // Without a window manager (Xvfb) nothing maximizes: a fixed size then.
    main.setGeometry(0, 0, 1000, 640);
    grab(output, QStringLiteral("1-main-empty"), main);
    main.SB_PRINTER->click();
    grab(output, QStringLiteral("2-main-printer-mode"), main);
    main.SB_SCREEN->click();
    main.SB_VISU->click();
    grab(output, QStringLiteral("3-main-sheet"), main);

    // The printing choices: the set-up, the preview, the box without a printer.
    const auto modalShot = [&output](const QString& name) {
        // Must be called before the window is opened: opening blocks this code, and the timer then
        // fires in the window's own event loop. Closing the window lets the blocked call return.
        // The name is copied because the parameter is gone by the time the timer fires; output
        // lives as long as main.
        QTimer::singleShot(1500, [&output, name] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                grab(output, name, *modal);
                modal->close();
            }
        });
    };
    auto dialogs = talora::qtPrintDialogs();
    modalShot(QStringLiteral("11-print-setup"));
    bool scaleMark = false;
    dialogs.setUp(&main, "default", false, scaleMark);
    modalShot(QStringLiteral("12-print-setup-pdf"));
    dialogs.setUp(&main, "default", true, scaleMark);
    modalShot(QStringLiteral("13-preview"));
    main.SBApercu->click();
    modalShot(QStringLiteral("14-no-printer"));
    dialogs.offerPdf(&main, "Aucune imprimante n'est installée sur cet ordinateur.");
    main.Button2->click();
    main.SB_PRINTER->click();
    grab(output, QStringLiteral("15-main-printer-mode-setup"), main);
    main.SB_SCREEN->click();
    main.SB_VISU->click();

    // Takes the automatic answer away, so that the list can be shown without being confirmed at
    // once.
    program.Liste_REP->setAnswer({});
    program.Liste_REP->show();
    // Whatever lies on top would be in the picture, so each window is raised before its shot and
    // hidden after it.
    program.Liste_REP->raise();
    grab(output, QStringLiteral("4-chooser"), *program.Liste_REP);
    program.Liste_REP->hide();

    program.E_Result->show();
    program.E_Result->raise();
    grab(output, QStringLiteral("5-results"), *program.E_Result);
    program.E_Result->hide();

    // The class of the questionnaire on view, both pages.
    auto& classe = main.classDialog();
    // Works on the questionnaire that SB_VISU opened. If Collect returns false, the three class
    // pictures are left out, and the rest goes on.
    if (classe.Collect(std::string(program.state.questionnaire.path.view()))) {
        classe.show();
        classe.raise();
        grab(output, QStringLiteral("9-class-pupils"), classe);
        classe.Onglets->setCurrentIndex(1);
        grab(output, QStringLiteral("10-class-questions"), classe);
        classe.Onglets->setCurrentIndex(2);
        grab(output, QStringLiteral("10-class-test"), classe);
        classe.Onglets->setCurrentIndex(0);
        classe.hide();
    }

    program.AboutBox->show();
    program.AboutBox->raise();
    grab(output, QStringLiteral("6-about"), *program.AboutBox);
    program.AboutBox->hide();

    // The open dialog as the view command prepares it.
    talora::QtOpenFileDialog open;
    // Starts from the main window's own settings, then replaces the file name and the folder.
    open.settings = main.OD().settings;
    open.settings.fileName = QStringLiteral("*.QCM");
    open.settings.initialFolder = talora::taloraFolder();
    QTimer::singleShot(1500, [&output] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal) {
            grab(output, QStringLiteral("8-open-dialog"), *modal);
            modal->close();
        }
    });
    // Blocks until the timer above has closed the dialog; what it returns is of no interest here.
    open.execute(nullptr);

    // A box of the program, as the teacher sees it.
    talora::QtMessageBoxes::setAnswer([&output](QMessageBox& box) {
        // Shown by hand, because the answer callback gets the box in place of a user; the picture
        // needs it on the screen.
        box.show();
        grab(output, QStringLiteral("7-notice-box"), box);
    });
    main.SBNext->click();
    // Moves to the last answer, index 4 if the list holds 5, so that the next click has no answer
    // left to go to.
    main.currentIndex = static_cast<std::int16_t>(program.Liste_REP->count() - 1);
    main.SBNext->click();
    return 0;
}
