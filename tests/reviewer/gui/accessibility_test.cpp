// A screen reader names every control of the reviewer's windows: the speed
// buttons and the gauges, which show no text, by their hint or their figure.
// Each window is walked in the states a teacher sees it in.
#include "accessible_names.h"
#include "gui_fixture.h"

#include "about_box.h"
#include "class_view.h"
#include "qt_message_boxes.h"

#include <QTest>

using namespace talora;
using namespace talora::testing;
using samples::Sheet;
using samples::ticks;

namespace {

// Puts all the names in one line of UTF-8, for the failure message.
QByteArray listed(const QStringList& names) {
    return names.join(QStringLiteral(", ")).toUtf8();
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
    TempFolder driveC;

private slots:
    // Qt Test runs this before the test slot, so the drive is set before a window exists.
    void initTestCase() {
        qputenv("TALORA_DRIVES", QByteArray::fromStdString("C=" + driveC.path().string()));
    }

    // Gathers the gaps of all the windows and judges them once at the end, so a single run reports
    // them together.
    void everyControlOfEveryWindowHasAName() {
        Windows w;
        w.main.resize(640, 480);
        w.main.show();
        QStringList missing = unnamedControls(w.main); // the tool bar
        w.main.SB_PRINTER->click();                    // the printing mode's buttons
        missing << unnamedControls(w.main);
        w.main.SB_SCREEN->click();

        const auto qcm = w.put("C.QCM", samples::questionnaireFile(samples::geographyQuestions()));
        Sheet sheet;
        sheet.pupil = "Alice";
        sheet.questionnaire = "C.QCM";
        sheet.answers = std::string(10, ticks({1}));
        w.put("A.REP", samples::answerFile(sheet));
        // With a grading scale present no message box comes up, which the check after the view
        // relies on.
        w.put("C.BAR", "1&0~-1#-0.5\r\n");
        QStringList chooser;
        // The handler must be set before the view starts: it walks the chooser while it is open,
        // then closes it with the button.
        w.chooser.setAnswer([&](ModalDialog&) {
            chooser = unnamedControls(w.chooser);
            w.chooser.BitBtn1->click();
        });
        w.view(qcm); // the view panel with its sheet
        QVERIFY(w.boxes.boxes.empty());
        missing << unnamedControls(w.main) << chooser;

        QStringList results;
        w.results.setAnswer([&](ModalDialog& d) {
            results = unnamedControls(d);
            static_cast<TE_Result&>(d).BitBtn1->click();
        });
        w.main.Button1->click();
        missing << results;

        TE_Classe classe(w.context);
        QStringList classWindow;
        classe.setAnswer([&](ModalDialog& d) {
            // Qt hides the pages of a tab widget that are not current, so each tab is brought
            // forward before its controls are walked.
            for (int tab = 0; tab < classe.Onglets->count(); ++tab) {
                classe.Onglets->setCurrentIndex(tab);
                classWindow << unnamedControls(d);
            }
            d.done(QDialog::Accepted);
        });
        QVERIFY(classe.showClass(qcm));
        missing << classWindow;

        TAboutBox about(nullptr, [](int) { return 80; });
        QStringList aboutBox;
        about.setAnswer([&](ModalDialog& d) {
            aboutBox = unnamedControls(d);
            d.done(QDialog::Accepted);
        });
        about.runModal();
        missing << aboutBox;

        // This box is shown without a modal run, so it can be walked directly, with no handler to
        // close it.
        const auto box = makeMessageBox({BoxIcon::Error, "Erreur", "Plus de fichier..."}, nullptr);
        box->show();
        missing << unnamedControls(*box);

        QVERIFY2(missing.isEmpty(), listed(missing).constData());
    }
};

// Supplies the main function, with the application object the windows need.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
