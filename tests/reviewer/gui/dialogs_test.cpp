// The chooser, the results dialog, the About box, the message boxes and the
// open dialog's settings.
#include "gui_fixture.h"

#include "about_box.h"
#include "initial_folder.h"
#include "open_dialog.h"
#include "qt_message_boxes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace talora;
using namespace talora::testing;

namespace {

// Runs the dialog for real; `act` runs once it is on screen. A dialog still
// open after two seconds is closed, so that a fault never hangs the suite.
int execWith(QDialog& dialog, const std::function<void()>& act) {
    // A zero timer fires once dialog.exec() below has started its event loop, so `act` meets a
    // dialog that is already running. `act` is copied into the closure, and `dialog` is the
    // timer's context object, so a dialog destroyed earlier takes its timer with it.
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        // A failed QVERIFY returns from this lambda, not from the test: `act` is then skipped and
        // the dialog stays open until the two-second timer ends it.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        act();
    });
    // -1 is neither QDialog::Accepted (1) nor QDialog::Rejected (0), so a dialog ended by this
    // guard fails the caller's comparison of the result.
    QTimer::singleShot(2000, &dialog, [&dialog] { dialog.done(-1); });
    return dialog.exec();
}

// Reads the entries back in the order the chooser holds them, so comparing with a literal list
// checks the sort as well as the content.
QStringList entries(const TListe_REP& chooser) {
    QStringList list;
    for (int i = 0; i < chooser.count(); ++i) {
        list << chooser.entry(i);
    }
    return list;
}

} // namespace

// QtTest runs the private slots in their order of declaration and calls a slot's `_data` twin
// first to get its rows. Tests that need windows build their own `Windows`, so no folder or window
// passes from one to the next. What belongs to the whole process (the environment, the current
// folder, the preset box answer) is put back by the test that changes it.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // The names are chosen for their order: ignoring case gives A, b, C, while plain byte order
    // would put "b.REP" after "R.REP". The extension is matched without regard to case too, as
    // "A.rep" shows.
    void chooserListsEveryAnswerFileSorted() {
        Windows w;
        w.put("b.REP", "x");
        w.put("C.REP", "x");
        w.put("A.rep", "x");
        w.put(".cache.REP", "x"); // hidden
        const auto readOnly = w.put("R.REP", "x");
        // Replaces the file's permissions by owner read alone; a read-only answer file must still
        // be listed.
        std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
        // A folder whose name ends in .REP is expected in the list like a file.
        std::filesystem::create_directory(w.folder.path() / "D.REP");
        w.put("NOTE.TXT", "x");
        // A name that is just "REP", with no dot, has no extension and must stay out of the list,
        // as must NOTE.TXT.
        w.put("REP", "x");
        // CLASSE.QCM is never written: the chooser needs just the folder part of the path to find
        // the answer files.
        w.state.questionnaire.path = w.folder.prefix() + "CLASSE.QCM";

        // Showing the chooser is what fills the list, so the path has to be set in the state
        // beforehand.
        w.chooser.show();
        QCOMPARE(entries(w.chooser),
                 (QStringList{".cache.REP", "A.rep", "b.REP", "C.REP", "D.REP", "R.REP"}));
        // With at least one entry the first is selected and OK means Accepted;
        // emptyFolderClosesWithCancel covers the opposite case.
        QCOMPARE(w.chooser.selectedIndex(), 0);
        QCOMPARE(w.chooser.buttonResult(), int(QDialog::Accepted));
        QVERIFY(w.chooser.BitBtn1->isDefault());
        w.chooser.hide();

        // Shown again for another folder: only that folder's files.
        TempFolder other;
        other.write("Z.REP", "x");
        w.state.questionnaire.path = other.prefix() + "AUTRE.QCM";
        w.chooser.show();
        QCOMPARE(entries(w.chooser), QStringList{"Z.REP"});
        w.chooser.hide();
    }

    void chooserLooks() {
        Windows w;
        QCOMPARE(w.chooser.windowTitle(), QStringLiteral("Réponses"));
        QCOMPARE(w.chooser.size(), QSize(176, 170));
        QCOMPARE(w.chooser.Liste_R->geometry(), QRect(2, 4, 173, 122));
        QCOMPARE(w.chooser.BitBtn1->geometry(), QRect(46, 132, 89, 33));
        QCOMPARE(w.chooser.BitBtn1->text(), QStringLiteral("OK"));
        // The title bar must offer no close button.
        QVERIFY(!(w.chooser.windowFlags() & Qt::WindowCloseButtonHint));
    }

    // In an ordinary single-selection list, Ctrl+click on the selected row deselects it. The
    // chooser must keep the row, or OK would be accepted with no entry behind it.
    void selectionCannotBeEmptied() {
        Windows w;
        w.put("A.REP", "x");
        w.put("B.REP", "x");
        w.state.questionnaire.path = w.folder.prefix() + "CLASSE.QCM";
        w.chooser.show();
        QListWidget& list = *w.chooser.Liste_R;
        list.setCurrentRow(1);
        // Item views take mouse events on their viewport, and visualItemRect gives viewport
        // coordinates, so the click is sent there. The rectangle is meaningful because the list
        // has been shown.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list.visualItemRect(list.item(1)).center());
        QCOMPARE(w.chooser.selectedEntry(), QStringLiteral("B.REP"));
        w.chooser.hide();
    }

    // With no answer file the OK button stays usable but ends the dialog as a cancel, and the
    // selected index is -1, so a caller can't take it for a choice.
    void emptyFolderClosesWithCancel() {
        Windows w;
        w.state.questionnaire.path = w.folder.prefix() + "CLASSE.QCM";
        const int result = execWith(w.chooser, [&w] { w.chooser.BitBtn1->click(); });
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(w.chooser.count(), 0);
        QCOMPARE(w.chooser.selectedIndex(), -1);
    }

    // The third row is used because the first is selected at opening: "C.REP" at the end proves
    // that the mouse moved the selection before the dialog closed.
    void doubleClickActsAsOk() {
        Windows w;
        for (const char* name : {"A.REP", "B.REP", "C.REP"}) {
            w.put(name, "x");
        }
        w.state.questionnaire.path = w.folder.prefix() + "CLASSE.QCM";
        const int result = execWith(w.chooser, [&w] {
            QListWidget& list = *w.chooser.Liste_R;
            const QRect where = list.visualItemRect(list.item(2));
            // A real double click begins with a plain click, so both are sent, at a position
            // measured once beforehand.
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, where.center());
            QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, where.center());
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(w.chooser.selectedEntry(), QStringLiteral("C.REP"));
    }

    void enterPressesOk() {
        Windows w;
        w.put("A.REP", "x");
        w.state.questionnaire.path = w.folder.prefix() + "CLASSE.QCM";
        const int result = execWith(w.chooser, [&w] {
            // The key goes to the list, which holds the focus, and must still reach the default
            // button. Were the focus elsewhere, the lambda would return here and the guard in
            // execWith would end the dialog with -1.
            QVERIFY(w.chooser.Liste_R->hasFocus());
            QTest::keyClick(w.chooser.Liste_R, Qt::Key_Return);
        });
        QCOMPARE(result, int(QDialog::Accepted));
    }

    void resultsDialogFillsItsLabels() {
        Windows w;
        w.put("CLASSE.BAR", "1&0~-1#-0.5\r\n");
        w.state.questionnaire.path = w.folder.prefix() + "CLASSE.QCM";
        // With the scale written above, the mark is 9 x 1 + 2 x 0 - 1 x 1 - 1 x 0.5 = 7.50. It is
        // padded to five characters, hence the leading space that "16.50" doesn't have.
        w.state.tally = Tally{9, 2, 1, 1};
        w.state.sheet.helpCallsText = "1";
        w.results.show();
        QCOMPARE(w.results.B->text(), QStringLiteral("9"));
        QCOMPARE(w.results.M->text(), QStringLiteral("1"));
        QCOMPARE(w.results.O->text(), QStringLiteral("2"));
        QCOMPARE(w.results.A->text(), QStringLiteral("1"));
        QCOMPARE(w.results.L_Note->text(), QStringLiteral(" 7.50"));
        w.results.hide();

        // Shown again after the scale changed: the new coefficients.
        w.put("CLASSE.BAR", "2&0~-1#-0.5\r\n");
        // The scale is read again at each showing: the first coefficient is now 2, so 9 x 2 - 1 -
        // 0.5 = 16.50 with the same counts.
        w.results.show();
        QCOMPARE(w.results.L_Note->text(), QStringLiteral("16.50"));
        w.results.hide();

        QCOMPARE(w.results.L_Note->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(w.results.L_Note->palette().color(QPalette::Window), QColor(255, 255, 0));
        QCOMPARE(w.results.L_Note->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        // A child label paints its Window colour just when it fills its own background, so the
        // yellow checked above depends on this flag.
        QVERIFY(w.results.L_Note->autoFillBackground());
        QCOMPARE(w.results.B->palette().color(QPalette::Window), QColor(255, 255, 255));
        QCOMPARE(w.results.Label4->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(w.results.windowTitle(), QStringLiteral("Résultats"));
        QCOMPARE(w.results.size(), QSize(201, 144));
        QCOMPARE(w.results.Label1->text(), QStringLiteral("Bonne(s) réponse(s)"));
    }

    // No CLASSE.BAR is written, so showing the results has to report the failed reading and fall
    // back on the default scale.
    void missingScaleIsReportedBeforeTheDialogAppears() {
        Windows w;
        w.state.questionnaire.path = w.folder.prefix() + "CLASSE.QCM";
        w.state.tally = Tally{3, 0, 1, 0};
        // Starts as true so that the check below also fails if no box calls onShow.
        bool visibleDuringBox = true;
        w.boxes.onShow = [&](const MessageBoxRequest&) {
            visibleDuringBox = w.results.isVisible();
        };
        w.results.show();
        QCOMPARE(w.boxes.boxes.size(), std::size_t{1});
        QCOMPARE(w.boxes.boxes[0].icon, BoxIcon::Stop);
        QCOMPARE(w.boxes.boxes[0].caption, std::string("TALOVUE pour Windows"));
        QVERIFY(!visibleDuringBox);
        // 3 good answers less 1 gives 2.00, padded to five characters.
        QCOMPARE(w.results.L_Note->text(), QStringLiteral(" 2.00")); // the default scale
        w.results.hide();
    }

    void aboutBoxReadsTheResourcesOnce() {
        std::vector<int> asked;
        std::vector<int> answers{0, 100, 42};
        // The box asks through this callback, which records each kind and answers from `answers`.
        // Both vectors are captured by reference, so they must outlive the box and later changes
        // to `answers` would be seen.
        TAboutBox box(nullptr, [&](int kind) {
            asked.push_back(kind);
            return answers[static_cast<std::size_t>(kind)];
        });
        QCOMPARE(asked, (std::vector<int>{0, 1, 2}));
        QCOMPARE(box.P_Syst->progress(), 0);
        QCOMPARE(box.P_Syst->text(), QStringLiteral("0%"));
        QCOMPARE(box.P_Gdi->progress(), 100);
        QCOMPARE(box.P_Gdi->text(), QStringLiteral("100%"));
        QCOMPARE(box.P_User->progress(), 42);
        // The values change after construction: a second reading at show() would turn 42 into 50
        // and lengthen `asked` beyond three.
        answers = {50, 50, 50};
        box.show();
        box.hide();
        QCOMPARE(asked.size(), std::size_t{3});
        QCOMPARE(box.P_User->progress(), 42);
        QCOMPARE(box.P_Syst->foreColor(), QColor(255, 0, 0));
        QCOMPARE(box.P_Gdi->foreColor(), QColor(0, 255, 0));
        QCOMPARE(box.P_User->foreColor(), QColor(0, 0, 128));
        QCOMPARE(box.CopyRight().size(), std::size_t{12});
        QVERIFY(box.Copyright->text().endsWith(QString::fromStdString(box.CopyRight().str())));
        QCOMPARE(box.windowTitle(), QStringLiteral("à propose de ..."));
        QCOMPARE(box.Version->text(), QStringLiteral("Questionnaires à Choix Multiples"));
        QCOMPARE(box.size(), QSize(298, 192));
    }

    void gaugeTakesOnlyValuesInRange() {
        Gauge gauge;
        // One gauge goes through the whole list, so the order matters. After 50, the values 101
        // and -1 must leave 50 in place; clamping would give 100 and 0. Both bounds are then
        // accepted.
        for (const auto& [value, expected] :
             std::vector<std::pair<int, int>>{{50, 50}, {101, 50}, {-1, 50}, {100, 100}, {0, 0}}) {
            gauge.setProgress(value);
            QCOMPARE(gauge.progress(), expected);
        }
    }

    void messageBoxes_data() {
        // The two enumerations travel as int, a type QtTest columns take without a metatype
        // declaration.
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("qtIcon");
        QTest::newRow("error") << int(BoxIcon::Error) << int(QMessageBox::Critical);
        // Error and Stop are separate values for the program but share Qt's critical icon.
        QTest::newRow("stop") << int(BoxIcon::Stop) << int(QMessageBox::Critical);
        QTest::newRow("plain") << int(BoxIcon::None) << int(QMessageBox::NoIcon);
        QTest::newRow("information") << int(BoxIcon::Information) << int(QMessageBox::Information);
    }
    void messageBoxes() {
        QFETCH(int, icon);
        QFETCH(int, qtIcon);
        // The box is built but not run, so its properties can be read without anyone answering it.
        // The carriage return in the text must come out as a line feed, which Qt shows as a line
        // break.
        const auto box = makeMessageBox(
            {static_cast<BoxIcon>(icon), "TALOVUE pour Windows",
             "Erreur en lecture du fichier barème...\rApplication du bareme par défaut."},
            nullptr);
        QCOMPARE(int(box->icon()), qtIcon);
        QCOMPARE(box->windowTitle(), QStringLiteral("TALOVUE pour Windows"));
        QCOMPARE(box->text(), QStringLiteral("Erreur en lecture du fichier barème...\n"
                                             "Application du bareme par défaut."));
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons()[0]->text(), QStringLiteral("OK"));
    }

    void qtBoxesTakeAPresetAnswer() {
        QString seen;
        // The answer is static and so serves every QtMessageBoxes object. It receives the box in
        // place of a user, which lets show() return by itself.
        QtMessageBoxes::setAnswer([&seen](QMessageBox& box) { seen = box.text(); });
        QtMessageBoxes boxes;
        boxes.show({BoxIcon::None, "TALOVUE", "Plus de fichier..."});
        // Clears the shared answer before `seen` goes out of scope; a later box would otherwise
        // write through a dangling reference.
        QtMessageBoxes::setAnswer({});
        QCOMPARE(seen, QStringLiteral("Plus de fichier..."));
    }

    void openDialogSettings() {
        // The filter is a run of pairs split by "|", a description then its patterns. Each pair
        // becomes one Qt filter, with ";" between patterns turned into a space: "A|*.A;*.B" gives
        // "A (*.A *.B)".
        QCOMPARE(qtNameFilters(QStringLiteral("Questionnaire|*.QCM")),
                 QStringList{QStringLiteral("Questionnaire (*.QCM)")});
        QCOMPARE(qtNameFilters(QStringLiteral("A|*.A;*.B|Tout|*.*")),
                 (QStringList{QStringLiteral("A (*.A *.B)"), QStringLiteral("Tout (*.*)")}));
        PresetOpenFileDialog dialog;
        dialog.settings.fileName = QStringLiteral("*.QCM");
        // One preset name serves one execute(). The second call finds none left and returns
        // nullopt, as a cancel, leaving the file name of the first choice in the settings.
        dialog.setNextFileName("/classe/GEO.QCM");
        QCOMPARE(dialog.execute(nullptr), std::optional<std::string>("/classe/GEO.QCM"));
        QCOMPARE(dialog.settings.fileName, QStringLiteral("/classe/GEO.QCM"));
        QCOMPARE(dialog.execute(nullptr), std::nullopt);
        QCOMPARE(dialog.settings.fileName, QStringLiteral("/classe/GEO.QCM"));
    }

    void initialFolderThroughTheDriveMap_data() {
        QTest::addColumn<QByteArray>("drives"); // "-" for unset
        QTest::addColumn<QString>("expected");
        // The folder is TALORA under the path mapped to C; the entry for D, with its extra word,
        // must not disturb that.
        QTest::newRow("mapped C") << QByteArray("C=/srv/ecole;D=/media/usb:removable")
                                  << QStringLiteral("/srv/ecole/TALORA");
        QTest::newRow("lower-case letter")
            << QByteArray("c=/srv/ecole") << QStringLiteral("/srv/ecole/TALORA");
        // A map that lacks C yields an empty string, not the home folder, which is kept for an
        // unset variable.
        QTest::newRow("no drive C") << QByteArray("D=/media/usb") << QString();
        QTest::newRow("unset: the home folder") << QByteArray("-") << QDir::homePath() + "/TALORA";
    }
    void initialFolderThroughTheDriveMap() {
        QFETCH(QByteArray, drives);
        QFETCH(QString, expected);
        const QByteArray saved = qgetenv("TALORA_DRIVES");
        // qgetenv returns an empty array both for an unset and for an empty variable, so whether
        // it was set is noted separately.
        const bool wasSet = qEnvironmentVariableIsSet("TALORA_DRIVES");
        if (drives == "-") {
            qunsetenv("TALORA_DRIVES");
        } else {
            qputenv("TALORA_DRIVES", drives);
        }
        // The result is kept and the environment restored before comparing, since a failed
        // QCOMPARE leaves the function at once.
        const QString got = taloraFolder();
        if (wasSet) {
            qputenv("TALORA_DRIVES", saved);
        } else {
            qunsetenv("TALORA_DRIVES");
        }
        QCOMPARE(got, expected);
    }
    // Started from its menu entry, TALOVUE runs in its installation folder:
    // the dialog opens in TALORA of that drive.
    void initialFolderOnTheCurrentDrive() {
        const QTemporaryDir temp;
        const QString e = temp.path() + QStringLiteral("/e");
        // The folder must exist because the test makes it the current one below; /srv/c is just
        // text in the map and needs no folder.
        QVERIFY(QDir().mkpath(e + QStringLiteral("/TALORA")));
        const QByteArray saved = qgetenv("TALORA_DRIVES");
        const bool wasSet = qEnvironmentVariableIsSet("TALORA_DRIVES");
        const QString before = QDir::currentPath();
        qputenv("TALORA_DRIVES", ("C=/srv/c;E=" + e).toUtf8());
        QDir::setCurrent(e + QStringLiteral("/TALORA"));
        const QString onE = taloraFolder();
        // The parent of "e" lies under neither mapped drive, so the answer falls back on drive C.
        QDir::setCurrent(temp.path());
        const QString elsewhere = taloraFolder();
        // Goes back before `temp` is destroyed, so that the process isn't left in a folder being
        // removed.
        QDir::setCurrent(before);
        if (wasSet) {
            qputenv("TALORA_DRIVES", saved);
        } else {
            qunsetenv("TALORA_DRIVES");
        }
        QCOMPARE(onE, e + QStringLiteral("/TALORA"));
        QCOMPARE(elsewhere, QStringLiteral("/srv/c/TALORA"));
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc file is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
