// A screen reader names every control of the reviewer's windows: the speed
// buttons and the gauges, which show no text, by their hint or their figure.
// Each window is walked in the states a teacher sees it in.
#include "accessible_names.h"
#include "gui_fixture.h"

#include "about_box.h"
#include "class_view.h"
#include "marking/tally.h"
#include "program_accessibility.h"
#include "qt_message_boxes.h"

#include <QAccessible>
#include <QSet>
#include <QTest>

#include <array>
#include <functional>

using namespace talora;
using namespace talora::testing;
using samples::Sheet;
using samples::ticks;

namespace {

// Puts all the names in one line of UTF-8, for the failure message.
QByteArray listed(const QStringList& names) {
    return names.join(QStringLiteral(", ")).toUtf8();
}

// What check finds in each of the reviewer's windows, in every state a
// teacher sees it in: the tool bar in both modes, the chooser, the view
// panel with a sheet, the results dialog, each tab of the class dialog, the
// About box and a message box.
QStringList everyWindow(const std::function<QStringList(QWidget&)>& check) {
    Windows w;
    w.main.resize(640, 480);
    w.main.show();
    QStringList found = check(w.main); // the tool bar
    w.main.SB_PRINTER->click();        // the printing mode's buttons
    found << check(w.main);
    w.main.SB_SCREEN->click();

    const auto qcm = w.put("C.QCM", samples::questionnaireFile(samples::geographyQuestions()));
    Sheet sheet;
    sheet.pupil = "Alice";
    sheet.questionnaire = "C.QCM";
    sheet.answers = std::string(10, ticks({1, 2})); // right and wrong ticks in the grid
    w.put("A.REP", samples::answerFile(sheet));
    w.put("C.BAR", "1&0~-1#-0.5\r\n");
    w.chooser.setAnswer([&](ModalDialog&) {
        found << check(w.chooser);
        w.chooser.BitBtn1->click();
    });
    w.view(qcm); // the view panel with its sheet
    if (!w.boxes.boxes.empty()) {
        found << QStringLiteral("the sheet could not be viewed");
    }
    found << check(w.main);

    w.results.setAnswer([&](ModalDialog& d) {
        found << check(d);
        static_cast<TE_Result&>(d).BitBtn1->click();
    });
    w.main.Button1->click();

    TE_Classe classe(w.context);
    classe.setAnswer([&](ModalDialog& d) {
        for (int tab = 0; tab < classe.Onglets->count(); ++tab) {
            classe.Onglets->setCurrentIndex(tab);
            found << check(d);
        }
        d.done(QDialog::Accepted);
    });
    if (!classe.showClass(qcm)) {
        found << QStringLiteral("the class dialog was not shown");
    }

    TAboutBox about(nullptr, [](int) { return 80; });
    about.setAnswer([&](ModalDialog& d) {
        found << check(d);
        d.done(QDialog::Accepted);
    });
    about.runModal();

    const auto box = makeMessageBox({BoxIcon::Error, "Erreur", "Plus de fichier..."}, nullptr);
    box->show();
    found << check(*box);
    return found;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
    TempFolder driveC;

private slots:
    void initTestCase() {
        // As TALOVUE's start-up does, before its first window.
        exposeProgram(QStringLiteral("TALOVUE"));
        qputenv("TALORA_DRIVES", QByteArray::fromStdString("C=" + driveC.path().string()));
    }

    // Every control a screen reader presents has a name.
    void everyControlOfEveryWindowHasAName() {
        const QStringList missing = everyWindow(unnamedControls);
        QVERIFY2(missing.isEmpty(), listed(missing).constData());
    }

    // Every command of the tool bar and of the view panel without the mouse:
    // Tab reaches each, its keys run it, its tool tip shows the keys.
    void keyboardWalkReachesEveryCommand() {
        Windows w;
        const auto qcm = w.put("C.QCM", samples::questionnaireFile(samples::geographyQuestions()));
        for (const char* pupil : {"Alice", "Bruno"}) {
            Sheet sheet;
            sheet.pupil = pupil;
            sheet.questionnaire = "C.QCM";
            sheet.answers = std::string(10, ticks({1}));
            w.put(std::string(pupil) + ".REP", samples::answerFile(sheet));
        }
        w.put("C.BAR", "1&0~-1#-0.5\r\n");
        int printed = 0, one = 0, all = 0, setUp = 0, classShown = 0, resultsShown = 0;
        w.main.printing.printSheet = [&](TE_FMAIN&) { ++printed; };
        w.main.printing.correctOne = [&](TE_FMAIN&) { ++one; };
        w.main.printing.correctAll = [&](TE_FMAIN&) { ++all; };
        w.main.printing.setUpPrinter = [&](TE_FMAIN&) { ++setUp; };
        w.main.classDialog().setAnswer([&](ModalDialog& d) {
            ++classShown;
            d.done(QDialog::Accepted);
        });
        w.results.setAnswer([&](ModalDialog& d) {
            ++resultsShown;
            static_cast<TE_Result&>(d).BitBtn1->click();
        });
        w.main.resize(640, 480);
        w.main.show();
        w.main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.main));
        const auto key = [&](const char* keys) {
            // A dialog just closed: the desktop gives the main window back its keys.
            if (QApplication::activeWindow() != &w.main) {
                w.main.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&w.main));
            }
            const QKeySequence sequence(QString::fromLatin1(keys));
            QTest::keySequence(&w.main, sequence);
            QTest::qWait(150); // a button's keys press it for a moment first
        };
        // The keys each hint shows.
        const std::pair<QToolButton*, const char*> hints[] = {
            {w.main.SB_VISU, "(Ctrl+O)"},           {w.main.SB_COR, "(Ctrl+Maj+U)"},
            {w.main.SB_COR_TOUT, "(Ctrl+Maj+T)"},   {w.main.SB_PRINTER, "(Ctrl+Maj+I)"},
            {w.main.SB_SCREEN, "(Ctrl+Maj+E)"},     {w.main.SB_QUIT, "(Ctrl+Q)"},
            {w.main.SBPrint, "(Ctrl+P)"},           {w.main.SBNext, "(Ctrl+Maj+S)"},
            {w.main.SBClasse, "(Ctrl+Maj+C)"},      {w.main.SBApercu, "(Ctrl+Maj+A)"},
            {w.main.SB_IMPRIMANTE, "(Ctrl+Maj+P)"}, {w.main.SB_FEUILLES, "(Ctrl+Maj+F)"},
            {w.main.SB_COPIES, "(Ctrl+Maj+L)"},
        };
        for (const auto& [button, keys] : hints) {
            QVERIFY2(button->toolTip().contains(QLatin1String(keys)),
                     qPrintable(button->toolTip()));
            QVERIFY(button->focusPolicy() & Qt::TabFocus);
        }
        // Tab goes round the tool bar, in both modes.
        const auto tabRound = [&] {
            QSet<QWidget*> reached;
            w.main.SB_QUIT->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 12; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                reached.insert(QApplication::focusWidget());
            }
            return reached;
        };
        QCOMPARE(tabRound(), (QSet<QWidget*>{w.main.SB_VISU, w.main.SB_PRINTER, w.main.SB_SCREEN,
                                             w.main.SB_QUIT}));
        key("Ctrl+Shift+I");
        QVERIFY(w.main.SB_PRINTER->isChecked());
        QCOMPARE(tabRound(),
                 (QSet<QWidget*>{w.main.SB_COR, w.main.SB_COR_TOUT, w.main.SB_IMPRIMANTE,
                                 w.main.SB_PRINTER, w.main.SB_SCREEN, w.main.SB_QUIT,
                                 w.main.SB_FEUILLES, w.main.SB_COPIES}));
        key("Ctrl+Shift+U");
        key("Ctrl+Shift+T");
        key("Ctrl+Shift+P");
        QCOMPARE((std::array{one, all, setUp}), (std::array{1, 1, 1}));
        // Space on the focused button, as Enter does.
        w.main.SB_SCREEN->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.main.SB_SCREEN, Qt::Key_Space);
        QVERIFY(w.main.SB_SCREEN->isChecked());
        QVERIFY(w.main.SB_VISU->isVisible());

        // The view, by its keys; the grid is one Tab stop.
        w.dialog->setNextFileName(qcm);
        key("Ctrl+O");
        QTRY_VERIFY(w.main.Panel->isVisible());
        QCOMPARE(w.main.Nom->accessibleName(), QStringLiteral("Alice"));
        w.main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.main));
        // Tab goes round the view panel: its buttons, then the grid once.
        {
            QSet<QWidget*> reached;
            w.main.Button1->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < 12; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                reached.insert(QApplication::focusWidget());
            }
            QCOMPARE(reached, (QSet<QWidget*>{w.main.Button1, w.main.Button2, w.main.SBPrint,
                                              w.main.SBNext, w.main.SBClasse, w.main.SBApercu,
                                              w.main.SBImprimante, w.main.tableau}));
        }
        w.main.tableau->setFocus(Qt::TabFocusReason);
        w.main.tableau->setCurrentCell(0, 0);
        QTest::keyClick(w.main.tableau, Qt::Key_Down);
        QTest::keyClick(w.main.tableau, Qt::Key_Right);
        QCOMPARE(w.main.tableau->currentIndex().row(), 1);
        QTest::keyClick(w.main.tableau, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != w.main.tableau);
        key("Ctrl+P");
        QCOMPARE(printed, 1);
        key("Alt+R");
        QCOMPARE(resultsShown, 1);
        key("Ctrl+Shift+C");
        QCOMPARE(classShown, 1);
        key("Ctrl+Shift+S");
        QCOMPARE(w.main.Nom->accessibleName(), QStringLiteral("Bruno"));
        // "Fermer": the focus goes to the tool bar, on view again.
        w.main.Button2->setFocus(Qt::TabFocusReason);
        key("Alt+F");
        QVERIFY(!w.main.Panel->isVisible());
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
        QCOMPARE(QApplication::focusWidget(), w.main.SB_VISU);
        key("Ctrl+Q");
        QVERIFY(!w.main.isVisible());
    }

    // A screen reader hears the grid's marks as words.
    void gridCellsAreSpokenAsWords() {
        const struct {
            const char* proposal;
            const char* solution;
            const char* first;
            const char* second;
        } cases[] = {
            {"\xAE Paris", "\xAB", "coché : Paris", "solution, bonne réponse"},
            {"Lyon", "\xAB", "non coché : Lyon", "solution, oubli"},
            {"\xAE Lille", " ", "coché : Lille", "mauvaise réponse"},
            {"Nice", " ", "non coché : Nice", "pas une solution"},
            {"\xAE   ", " ", "coché : proposition vide", "mauvaise réponse"},
            {"  ", " ", "", ""},
            {"", "", "", ""},
        };
        for (const auto& c : cases) {
            const auto words = spokenCells(c.proposal, c.solution);
            QCOMPARE(QString::fromStdString(words.proposal), QString::fromUtf8(c.first));
            QCOMPARE(QString::fromStdString(words.solution), QString::fromUtf8(c.second));
        }
        // Through the grid's own interface.
        Windows w;
        const auto qcm = w.put("C.QCM", samples::questionnaireFile(samples::geographyQuestions()));
        Sheet sheet;
        sheet.pupil = "Alice";
        sheet.questionnaire = "C.QCM";
        sheet.answers = std::string(10, ticks({1}));
        w.put("A.REP", samples::answerFile(sheet));
        w.put("C.BAR", "1&0~-1#-0.5\r\n");
        w.main.show();
        w.view(qcm);
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(w.main.tableau);
        QVERIFY(grid && grid->tableInterface());
        QVERIFY(w.cell(1, 1).startsWith(QStringLiteral("® ")));
        const QString said = grid->tableInterface()->cellAt(0, 1)->text(QAccessible::Name);
        QVERIFY2(said.startsWith(QStringLiteral("coché : ")), qPrintable(said));
        const QString mark = grid->tableInterface()->cellAt(0, 2)->text(QAccessible::Name);
        QVERIFY2(mark.contains(QStringLiteral("réponse")) ||
                     mark.contains(QStringLiteral("solution")),
                 qPrintable(mark));
    }

    // The tree an assistive tool walks, window by window: nothing shown or
    // focusable goes unsaid, and the main window is a frame of "TALOVUE".
    void everyWindowsTreeSaysWhatItShows() {
        QCOMPARE(QAccessible::queryAccessibleInterface(qApp)->text(QAccessible::Name),
                 QStringLiteral("TALOVUE"));
        QStringList silent = everyWindow(silentElements);
        silent.removeDuplicates();
        QVERIFY2(silent.isEmpty(), listed(silent).constData());
    }
};

// Supplies the main function, with the application object the windows need.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
