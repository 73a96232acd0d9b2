// The main window: mode toggle, view, next, close, results and the printing
// hooks, with the open dialog, the chooser and every box answered by the test.
#include "gui_fixture.h"
#include "marking/answer_file_search.h"

#include "correction_runs.h"
#include "marking/messages.h"
#include "printer.h"
#include "printing_commands.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <filesystem>

#include <QHeaderView>
#include <QTest>
#include <QTimer>

using namespace talora;
using namespace talora::testing;
using samples::Question;
using samples::Sheet;
using samples::ticks;

namespace {

// Three questions with the grid's edge cases: an empty correct slot left
// unticked, a question with two correct answers and nothing ticked, a ticked
// empty proposal.
std::vector<Question> classQuestions() {
    // Each question takes eight rows of the grid, used or not, so these three start at rows 1, 9
    // and 17 and row 25 is the first free one. The row numbers in the tests below follow from
    // that.
    return {
        {"Capitale de la France ?", {{"Lyon", false}, {"Paris", true}, {"", true}}},
        {"Fleuves ?", {{"la Loire", true}, {"le Rhône", true}, {"le Danube", false}}},
        {"Vide coché ?", {{"", false}}},
    };
}

// The questionnaire named here has to match the file being viewed, or the sheet is refused with a
// box. The default fits the CLASSE.QCM that most tests write.
Sheet sheetOf(const std::string& pupil, const std::string& questionnaire = "CLASSE.QCM") {
    Sheet sheet;
    sheet.pupil = pupil;
    sheet.questionnaire = questionnaire;
    sheet.start = "22/12/2026 09:00:00";
    sheet.end = "22/12/2026 09:25:00";
    // The answers hold one character per question, in the order of classQuestions(): Paris ticked,
    // nothing ticked, the empty first proposal ticked. Another number of questions needs a string
    // of another length.
    sheet.answers = std::string{ticks({2}), ticks({}), ticks({1})};
    return sheet;
}

// The first proposal is the correct one in every question, so a sheet made of ticks({1})
// throughout scores one good answer per question.
std::vector<Question> manyQuestions(int count) {
    std::vector<Question> questions;
    for (int q = 1; q <= count; ++q) {
        questions.push_back({"Question " + std::to_string(q),
                             {{"oui", true}, {"non", false}, {"peut-être", false}}});
    }
    return questions;
}

// What the mode buttons change: the first two fields say which button is down, the last three
// which commands are on offer.
struct ToolBarState {
    bool printerDown, screenDown, visu, cor, corTout;
};

// Visibility is read through isHidden(), not isVisible(): most tests never show the window, and a
// child of a window that is not shown is not visible even when nothing has hidden it.
ToolBarState toolBar(const TE_FMAIN& w) {
    return {w.SB_PRINTER->isChecked(), w.SB_SCREEN->isChecked(), !w.SB_VISU->isHidden(),
            !w.SB_COR->isHidden(), !w.SB_COR_TOUT->isHidden()};
}

// A printer that hands each detached job on to the printer behind it, the
// jobs drawn only once `open` is set: the run then has to wait for its
// reports however fast the machine draws them.
class GatedJob final : public DetachedJob {
public:
    // Takes over the job but only refers to the flag, which must therefore outlive every job made
    // with it.
    GatedJob(std::unique_ptr<DetachedJob> job, const std::atomic<bool>& open)
        : job_(std::move(job)), open_(open) {}
    // Waits for the flag before passing the drawing on. This must run on another thread than the
    // window's: the flag is set by a timer of the window's event loop, so waiting on that thread
    // would never end.
    bool run(const std::function<bool(Printer&)>& draw) override {
        while (!open_.load()) {
            std::this_thread::yield();
        }
        return job_->run(draw);
    }
    [[nodiscard]] std::string lastError() const override { return job_->lastError(); }

private:
    std::unique_ptr<DetachedJob> job_;
    // Shared by all the jobs of a run and atomic, since the window's thread writes it while the
    // drawing threads read it.
    const std::atomic<bool>& open_;
};

// Everything but detachJob() goes straight through, so only drawing done in detached jobs is held
// back.
class GatedPrinter final : public Printer {
public:
    GatedPrinter(Printer& printer, const std::atomic<bool>& open) : p_(printer), open_(open) {}
    void setTitle(std::string_view title) override { p_.setTitle(title); }
    bool beginDoc() override { return p_.beginDoc(); }
    bool setFontName(std::string_view name) override { return p_.setFontName(name); }
    bool setFontSize(int points) override { return p_.setFontSize(points); }
    bool rectangle(int l, int t, int r, int b) override { return p_.rectangle(l, t, r, b); }
    bool textOut(int x, int y, std::string_view text) override { return p_.textOut(x, y, text); }
    int pageHeight() override { return p_.pageHeight(); }
    int pageWidth() override { return p_.pageWidth(); }
    bool newPage() override { return p_.newPage(); }
    bool moveTo(int x, int y) override { return p_.moveTo(x, y); }
    bool lineTo(int x, int y) override { return p_.lineTo(x, y); }
    bool endDoc() override { return p_.endDoc(); }
    [[nodiscard]] bool printing() const override { return p_.printing(); }
    [[nodiscard]] std::string lastError() const override { return p_.lastError(); }
    // A null job from the printer behind is handed on as null. Wrapping it would hide the refusal
    // from the caller and make run() call through a null pointer.
    std::unique_ptr<DetachedJob> detachJob(std::string_view title) override {
        auto job = p_.detachJob(title);
        return job ? std::make_unique<GatedJob>(std::move(job), open_) : nullptr;
    }
    bool endRun() override { return p_.endRun(); }

private:
    // Not owned: the printer behind has to outlive this one.
    Printer& p_;
    const std::atomic<bool>& open_;
};

} // namespace

// Lets the struct travel through the test's data table, in addColumn and QFETCH. The macro has to
// stand at global scope and before the first use of the type there.
Q_DECLARE_METATYPE(ToolBarState)

class MainWindowTest : public QObject {
    Q_OBJECT
    TempFolder driveC;

private slots:
    // Qt Test calls this once before the first test, so the drive mapping is in place before any
    // window is built. It keeps the dialog's starting folder inside a temporary folder, whatever
    // the machine holds.
    void initTestCase() {
        qputenv("TALORA_DRIVES", QByteArray::fromStdString("C=" + driveC.path().string()));
        // The open dialog starts in C:\TALORA when it exists (the home
        // folder otherwise), as the other programs' dialogs do.
        std::filesystem::create_directories(driveC.path() / "TALORA");
    }

    // The five flags are printer down, screen down, then view, correct one and correct all on
    // offer. In every row, view is offered exactly when the printer button is up, and the two
    // corrections exactly when it is down. For example "PPS" goes from screen to printer, then to
    // neither, then back to screen.
    void modeToggle_data() {
        QTest::addColumn<QString>("clicks"); // P printer, S screen
        QTest::addColumn<ToolBarState>("expected");
        QTest::newRow("start: screen") << "" << ToolBarState{false, true, true, false, false};
        QTest::newRow("printer") << "P" << ToolBarState{true, false, false, true, true};
        QTest::newRow("printer again: neither")
            << "PP" << ToolBarState{false, false, true, false, false};
        QTest::newRow("screen again: neither, nothing changes")
            << "S" << ToolBarState{false, false, true, false, false};
        QTest::newRow("printer then screen")
            << "PS" << ToolBarState{false, true, true, false, false};
        QTest::newRow("neither then printer")
            << "SP" << ToolBarState{true, false, false, true, true};
        QTest::newRow("neither then screen")
            << "SS" << ToolBarState{false, true, true, false, false};
        QTest::newRow("printer, neither, screen")
            << "PPS" << ToolBarState{false, true, true, false, false};
    }
    // The flags are compared one at a time because the struct has no equality operator; a failure
    // then also names the flag that differs.
    void modeToggle() {
        QFETCH(QString, clicks);
        QFETCH(ToolBarState, expected);
        Windows w;
        // Each row starts from a new window, hence from screen mode. The empty string clicks
        // nothing and so checks the starting state itself.
        for (const QChar c : clicks) {
            (c == QLatin1Char('P') ? w.main.SB_PRINTER : w.main.SB_SCREEN)->click();
        }
        const ToolBarState got = toolBar(w.main);
        QCOMPARE(got.printerDown, expected.printerDown);
        QCOMPARE(got.screenDown, expected.screenDown);
        QCOMPARE(got.visu, expected.visu);
        QCOMPARE(got.cor, expected.cor);
        QCOMPARE(got.corTout, expected.corTout);
    }

    void controlsCarryTheirNamesAndHints() {
        Windows w;
        const std::vector<std::pair<const char*, const char*>> hints{
            {"SB_VISU", "Visualise les réponses d'un élève"},
            {"SB_COR", "Corrige un questionnaire"},
            {"SB_COR_TOUT", "Corrige tous les questionnaires"},
            {"SB_PRINTER", "Impression sur l'imprimante"},
            {"SB_SCREEN", "Visualisation sur l'écran"},
            {"SB_QUIT", "Quitte TALOVUE"},
            {"Nom_Qcm", "Nom du fichier QCM"},
            {"Nom_Rpp", "Nom du fichier contenant les réponses"},
            {"Nom", "Nom de l'élève"},
            {"Debut", "Début du questionnaire"},
            {"Fin", "Fin du questionnaire"},
            {"Button1", "Visualisation des résultats"},
            {"Button2", "Fermeture de la visualisation"},
            {"SBPrint", "Impression des réponses"},
            {"SBNext", "Fichier suivant"},
        };
        // Controls are looked up by object name, so renaming one breaks this test even if its
        // member keeps its name. A missing control is reported by that name before its tool tip is
        // read.
        for (const auto& [name, hint] : hints) {
            auto* widget = w.main.findChild<QWidget*>(QLatin1String(name));
            QVERIFY2(widget, name);
            // The hint, then the keys of a command that has some.
            QVERIFY2(widget->toolTip() == QString::fromUtf8(hint) ||
                         widget->toolTip().startsWith(QString::fromUtf8(hint) +
                                                      QStringLiteral(" (Ctrl+")),
                     qPrintable(widget->toolTip()));
        }
        QCOMPARE(w.main.Button1->text(), QStringLiteral("&Résultats"));
        QCOMPARE(w.main.Button2->text(), QStringLiteral("&Fermer"));
        QCOMPARE(w.main.QWidget::windowTitle(), QStringLiteral("Talovue pour Windows"));
        // Until a sheet has been viewed the label still carries its own name as text.
        QCOMPARE(w.main.Nom_Qcm->text(), QStringLiteral("Nom_Qcm"));
        QVERIFY(!w.main.Panel1->isHidden());
        QVERIFY(w.main.Panel->isHidden());
        // Both buttons occupy the same place on the tool bar, which works because the mode shows
        // only one of them at a time.
        QCOMPARE(w.main.SB_COR->geometry(), w.main.SB_VISU->geometry());
        QCOMPARE(w.main.SB_QUIT->geometry(), QRect(150, 2, 25, 25));
        QCOMPARE(w.main.SBNext->geometry(), QRect(269, 2, 20, 20));
        // The index is 0 before anything has been viewed; it becomes -1 only once an empty list
        // has been taken over from the chooser.
        QCOMPARE(w.main.currentIndex, 0);
        QVERIFY(w.main.findChild<TIntellimouse*>(QStringLiteral("Intellimouse1")));
    }

    void gridLayout() {
        Windows w;
        QTableWidget& grid = *w.main.tableau;
        QCOMPARE(grid.columnCount(), 3);
        // The table itself has 161 rows, numbered 0 to 160. The cell() helper counts the header as
        // row 0, so its row 161 is the table's row 160.
        QCOMPARE(grid.rowCount() + 1, 162); // the header is the fixed row
        QCOMPARE(grid.columnWidth(0), 264);
        QCOMPARE(grid.columnWidth(1), 249);
        QCOMPARE(grid.columnWidth(2), 93);
        QCOMPARE(grid.rowHeight(0), 24);
        QCOMPARE(grid.rowHeight(160), 24);
        QCOMPARE(grid.horizontalHeader()->height(), 24);
        QVERIFY(grid.verticalHeader()->isHidden());
        QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(grid.showGrid());
        QCOMPARE(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        // family() gives back the name that was asked for, not the font found, so this holds on a
        // machine without Times New Roman.
        QCOMPARE(grid.font().family(), QStringLiteral("Times New Roman"));
        QVERIFY(grid.font().bold());
        QCOMPARE(grid.font().pixelSize(), 13);
    }

    // The whole path of a view: the button opens the preset dialog, the questionnaire is loaded,
    // the chooser answers OK on its selected entry, then the sheet fills the labels and the grid
    // and the panel replaces the tool bar.
    void viewShowsTheSheet() {
        Windows w;
        const auto qcm = w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        w.put("ALICE.REP", samples::answerFile(sheetOf("Élodie Martin")));
        w.view(qcm);

        // On failure the message gives the first box's text, which tells what the program
        // complained about. Element 0 is read only when there is one.
        QVERIFY2(w.boxes.boxes.empty(), w.boxes.texts().empty() ? "" : w.boxes.texts()[0].c_str());
        QCOMPARE(w.chooserShown, 1);
        QVERIFY(w.main.Panel1->isHidden());
        QVERIFY(!w.main.Panel->isHidden());
        QCOMPARE(w.main.Nom_Qcm->text(), QStringLiteral("CLASSE.QCM"));
        QCOMPARE(w.main.Nom_Rpp->text(), QStringLiteral("ALICE.REP"));
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Élodie Martin"));
        QCOMPARE(w.main.Debut->text(), QStringLiteral("22/12/2026 09:00:00"));
        QCOMPARE(w.main.Fin->text(), QStringLiteral("22/12/2026 09:25:00"));

        // Question q starts at row 8(q - 1) + 1, its title standing beside its first proposal. A
        // ticked proposal is preceded by "® " and an empty one is shown as two spaces, so a ticked
        // empty one reads "®" and three spaces. The last column holds "«" for a correct proposal
        // and a single space for a wrong one; rows past the last question are really empty.
        const std::vector<std::tuple<int, int, QString>> cells{
            {0, 0, QStringLiteral("Questions posées")},
            {0, 1, QStringLiteral("® = Réponse proposée")},
            {0, 2, QStringLiteral("Solutions")},
            {1, 0, QStringLiteral("1-Capitale de la France ?")},
            {1, 1, QStringLiteral("Lyon")},
            {1, 2, QStringLiteral(" ")},
            {2, 0, QString()},
            {2, 1, QStringLiteral("® Paris")},
            {2, 2, QStringLiteral("«")},
            {3, 1, QStringLiteral("  ")}, // empty slot, correct, not ticked
            {3, 2, QStringLiteral("«")},
            {8, 1, QStringLiteral("  ")},
            {9, 0, QStringLiteral("2-Fleuves ?")},
            {9, 1, QStringLiteral("la Loire")},
            {9, 2, QStringLiteral("«")},
            {10, 1, QStringLiteral("le Rhône")},
            {10, 2, QStringLiteral("«")},
            {11, 2, QStringLiteral(" ")},
            {17, 0, QStringLiteral("3-Vide coché ?")},
            {17, 1, QStringLiteral("®   ")}, // ticked empty proposal
            {25, 0, QString()},
            {25, 1, QString()},
            {161, 2, QString()},
        };
        for (const auto& [row, column, text] : cells) {
            QCOMPARE(w.cell(row, column), text);
        }
        // Counted by proposal, not by question: Paris is the good one, the ticked empty proposal
        // of question 3 the bad one. Forgotten are the empty correct slot of question 1 and both
        // rivers of question 2, so 1 + 2 = 3.
        QCOMPARE(w.state.tally.good, 1);
        QCOMPARE(w.state.tally.bad, 1);
        QCOMPARE(w.state.tally.forgotten, 3);
        QCOMPARE(w.main.currentIndex, 0);
        // No hourglass may be left once the sheet is on view.
        QVERIFY(!QApplication::overrideCursor());

        // The open dialog as the view prepares it on every click.
        QCOMPARE(w.dialog->runs.size(), std::size_t{1});
        const OpenDialogSettings& settings = w.dialog->runs[0];
        QCOMPARE(settings.title, QStringLiteral("Sélection d'un QCM"));
        QCOMPARE(settings.filter, QStringLiteral("Questionnaire|*.QCM"));
        QCOMPARE(settings.fileName, QStringLiteral("*.QCM"));
        QCOMPARE(settings.defaultExtension, QStringLiteral("QCM"));
        QCOMPARE(settings.initialFolder,
                 QString::fromStdString(driveC.path().string()) + QStringLiteral("/TALORA"));
    }

    void viewClearsTheRowsOfALongerQuestionnaire() {
        Windows w;
        // The two questionnaires get a folder each, with a single answer file beside them, so the
        // entry selected in the chooser is the right sheet both times.
        const auto big = w.put("A/BIG.QCM", samples::questionnaireFile(manyQuestions(20)));
        Sheet bigSheet = sheetOf("Bruno", "BIG.QCM");
        // One character repeated twenty times, one for each question.
        bigSheet.answers = std::string(20, ticks({1}));
        w.put("A/BRUNO.REP", samples::answerFile(bigSheet));
        w.view(big);
        // Question 20 starts at row 8 x 19 + 1 = 153 and ends at row 160, so twenty questions fill
        // the grid but for its last row.
        QCOMPARE(w.cell(153, 0), QStringLiteral("20-Question 20"));
        QCOMPARE(w.cell(160, 1), QStringLiteral("  "));
        QCOMPARE(w.state.tally.good, 20);

        const auto small = w.put("B/CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        w.put("B/ALICE.REP", samples::answerFile(sheetOf("Alice")));
        // Closing the first sheet brings the tool bar back, as a user would have to do before
        // viewing another.
        w.main.Button2->click();
        w.view(small);
        QVERIFY(w.boxes.boxes.empty());
        QCOMPARE(w.cell(17, 0), QStringLiteral("3-Vide coché ?"));
        // The long questionnaire had written rows 25 to 160, even its unused slots, which hold two
        // spaces. They must be empty again, not merely look blank.
        for (int row = 25; row <= 161; ++row) {
            for (int column = 0; column < 3; ++column) {
                QVERIFY2(w.cell(row, column).isEmpty(), qPrintable(QString::number(row)));
            }
        }
        QCOMPARE(w.state.tally.good, 1);
    }

    void nextWalksTheListToItsEnd() {
        Windows w;
        const auto qcm = w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        // Made out of order: the chooser sorts them.
        w.put("c.REP", samples::answerFile(sheetOf("Chloé")));
        w.put("A.REP", samples::answerFile(sheetOf("Alice")));
        // The extension in small letters must be found as well, and the name is shown later as it
        // is written on disk.
        w.put("B.rep", samples::answerFile(sheetOf("Bruno")));
        w.view(qcm);
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Alice"));

        w.main.SBNext->click();
        QCOMPARE(w.main.currentIndex, 1);
        QCOMPARE(w.main.Nom_Rpp->text(), QStringLiteral("B.rep"));
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Bruno"));
        w.main.SBNext->click();
        QCOMPARE(w.main.currentIndex, 2);
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Chloé"));
        QVERIFY(w.boxes.boxes.empty());

        // A click past the last entry only shows a box: the index stays at 2 rather than moving to
        // 3, and the last sheet remains on view.
        w.main.SBNext->click();
        QCOMPARE(w.boxes.boxes.size(), std::size_t{1});
        QCOMPARE(w.boxes.boxes[0],
                 (MessageBoxRequest{BoxIcon::None, "TALOVUE", "Plus de fichier..."}));
        QCOMPARE(w.main.currentIndex, 2);
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Chloé"));
        QVERIFY(!w.main.Panel->isHidden());
        // The list is the one built when the chooser was shown: not searched again.
        QCOMPARE(w.chooserShown, 1);
    }

    void failedNextLeavesThePreviousSheetOnView() {
        Windows w;
        const auto qcm = w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        w.put("A.REP", samples::answerFile(sheetOf("Alice")));
        Sheet other = sheetOf("Bruno", "AUTRE.QCM");
        // Every proposal is ticked, so this sheet would give another tally than Alice's: both
        // rivers of question 2 would be good instead of forgotten. If it were counted before being
        // refused, the comparison of tallies below would show it.
        other.answers = std::string(3, ticks({1, 2, 3}));
        w.put("B.REP", samples::answerFile(other));
        w.put("C.REP", samples::answerFile(sheetOf("Chloé")));
        w.view(qcm);
        const Tally alice = w.state.tally;

        // Set by the test so that the check further down has something to find: a failed load must
        // also remove an hourglass that was already there.
        QApplication::setOverrideCursor(Qt::WaitCursor); // a leftover hourglass
        w.main.SBNext->click();
        QCOMPARE(w.boxes.texts(),
                 std::vector<std::string>{"Correspondance des fichiers QCM et REP incorrecte"});
        QCOMPARE(w.boxes.boxes[0].caption, std::string("Erreur"));
        // The index moves on although the load failed, while the labels, grid and tally stay
        // Alice's. Without that, the following click would try the same bad file again and never
        // reach Chloé.
        QCOMPARE(w.main.currentIndex, 1);
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Alice"));
        QCOMPARE(w.cell(2, 1), QStringLiteral("® Paris"));
        QVERIFY(w.state.tally == alice);
        QVERIFY(!QApplication::overrideCursor());

        w.main.SBNext->click(); // goes on from the failed entry
        QCOMPARE(w.main.currentIndex, 2);
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Chloé"));
    }

    void loadFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("short record") << "short";
        QTest::newRow("name beyond the limit") << "long";
    }
    // Both kinds end with two boxes, first the precise cause, then the general loading error. The
    // order matters, as the texts are compared as a list.
    void loadFailures() {
        QFETCH(QString, kind);
        Windows w;
        std::string path;
        std::vector<std::string> expected;
        if (kind == QStringLiteral("short")) {
            // The file exists and opens, but its hundred bytes are too few for a record, so the
            // failure comes from reading and not from opening.
            path = w.put("BAD.QCM", std::string(100, 'x'));
            expected = {"Erreur en lecture du fichier.", "Erreur au chargement du fichier"};
        } else {
            // A path too long to hold: refused, never cut to another name.
            path = w.folder.prefix() + std::string(300, 'Q') + ".QCM";
            expected = {"Erreur à l'ouverture du fichier", "Erreur au chargement du fichier"};
        }
        w.view(path);
        QCOMPARE(w.boxes.texts(), expected);
        // The chooser comes only after a successful load, so a bad questionnaire never gets as far
        // as choosing a pupil.
        QCOMPARE(w.chooserShown, 0);
        QVERIFY(!w.main.Panel1->isHidden());
        QVERIFY(w.main.Panel->isHidden());
        QCOMPARE(w.main.currentIndex, -1); // the chooser's empty list has no selection
        // The refused path must not be left in the shared state either. This is checked for the
        // long name only.
        if (kind == QStringLiteral("long")) {
            QVERIFY(w.state.questionnaire.path.empty());
        }
    }

    // A cancelled view still copies the chooser's selection into the index. "Next" had moved the
    // index to 1 but not the chooser's selection, which is still on entry 0, so the index falls
    // back from 1 to 0.
    void cancelledDialogOnlySetsCurrentIndex() {
        Windows w;
        const auto qcm = w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        w.put("A.REP", samples::answerFile(sheetOf("Alice")));
        w.put("B.REP", samples::answerFile(sheetOf("Bruno")));
        w.view(qcm);
        w.main.SBNext->click();
        QCOMPARE(w.main.currentIndex, 1);
        w.main.Button2->click();

        // The single file name given by view() has been used up by the first run of the dialog.
        w.main.SB_VISU->click(); // the preset dialog has no answer left: Cancel
        QVERIFY(w.boxes.boxes.empty());
        QCOMPARE(w.chooserShown, 1);
        QCOMPARE(w.main.currentIndex, 0); // the chooser's selected entry
        QVERIFY(!w.main.Panel1->isHidden());
    }

    // The questionnaire loads but has no answer file beside it. The chooser is still shown, with
    // an empty list, and pressing OK there ends the view without any box.
    void emptyFolderShowsNothing() {
        Windows w;
        const auto qcm = w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        w.view(qcm);
        QCOMPARE(w.chooserShown, 1);
        QVERIFY(w.boxes.boxes.empty());
        QVERIFY(w.main.Panel->isHidden());
        QCOMPARE(w.main.currentIndex, -1);
    }

    void escapedErrorGoesToTheApplicationBox() {
        Windows w;
        const auto qcm = w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        w.put("A.REP", samples::answerFile(sheetOf("Alice")));
        w.put("B.REP", samples::answerFile(sheetOf("Bruno")));
        w.view(qcm);
        // From here on, every opening of a file throws, in place of returning a failure the reader
        // could handle itself.
        w.files.throwOnOpen = "Disque illisible";
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The exception must be caught on its way out of the click. The box then carries the
        // application's own title, unlike the "TALOVUE" of the other messages, and its text gains
        // a full stop.
        w.main.SBNext->click();
        QCOMPARE(w.boxes.boxes.size(), std::size_t{1});
        QCOMPARE(w.boxes.boxes[0],
                 (MessageBoxRequest{BoxIcon::Stop, "TALOVUE pour Windows", "Disque illisible."}));
        QVERIFY(!QApplication::overrideCursor());
        // The failed file has not touched the sheet on view.
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Alice"));
        // The program goes on.
        w.files.throwOnOpen.clear();
        w.main.Button2->click();
        QVERIFY(!w.main.Panel1->isHidden());
    }

    void closeBringsBackTheToolBarWithItsMode() {
        Windows w;
        const auto qcm = w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        w.put("A.REP", samples::answerFile(sheetOf("Alice")));
        // The screen button is down at the start, so one click releases it and leaves both up.
        // This is the state that closing must restore, and it differs from the starting one, so a
        // mere reset would be noticed.
        w.main.SB_SCREEN->click(); // neither button down
        w.view(qcm);
        w.main.Button2->click();
        QVERIFY(!w.main.Panel1->isHidden());
        QVERIFY(w.main.Panel->isHidden());
        QVERIFY(!w.main.SB_SCREEN->isChecked());
        QVERIFY(!w.main.SB_PRINTER->isChecked());
        QVERIFY(!w.main.SB_VISU->isHidden());
        // The sheet stays in the grid, hidden.
        QCOMPARE(w.cell(2, 1), QStringLiteral("® Paris"));
    }

    void resultsButtonShowsTheResults() {
        Windows w;
        const auto qcm = w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        // The marking scale lies beside the questionnaire under the same base name, and the mark
        // checked below depends on it.
        w.put("CLASSE.BAR", "2&0~-1#-0.5\r\n");
        w.put("A.REP", samples::answerFile(sheetOf("Alice")));
        w.view(qcm);
        int shown = 0;
        // Replaces the fixture's answer, so it has to press the button itself: the dialog is
        // modal, and the click that opens it returns only once it is closed.
        w.results.setAnswer([&shown](ModalDialog& d) {
            ++shown;
            QVERIFY(d.isVisible());
            static_cast<TE_Result&>(d).BitBtn1->click();
        });
        w.main.Button1->click();
        // Checked because the answer's own checks would say nothing if the dialog had never
        // opened.
        QCOMPARE(shown, 1);
        QCOMPARE(w.results.B->text(), QStringLiteral("1"));
        QCOMPARE(w.results.L_Note->text(), QStringLiteral(" 1.00")); // 2 x 1 - 1 x 1
        QVERIFY(w.boxes.boxes.empty());
    }

    void printingCommandsCallTheirHooks() {
        Windows w;
        // Without their code, the three buttons do nothing.
        w.main.SB_PRINTER->click();
        // click() also works on a button whose panel is hidden, so SBPrint can be pressed below
        // without a sheet on view.
        w.main.SB_COR->click();
        w.main.SB_COR_TOUT->click();
        w.main.SBPrint->click();
        QVERIFY(w.boxes.boxes.empty());

        std::vector<std::string> calls;
        w.main.printing.printSheet = [&calls](TE_FMAIN&) { calls.push_back("print"); };
        w.main.printing.correctOne = [&calls](TE_FMAIN&) { calls.push_back("one"); };
        // Each hook receives the window it was called from, which gives the printing code access
        // to the seams without a global.
        w.main.printing.correctAll = [&calls](TE_FMAIN& window) {
            calls.push_back("all");
            // The seams the correction runs take: a prepared open dialog.
            const auto seams = window.correctionSeams();
            // The dialog has no file name prepared, so it answers Cancel and the choice must come
            // back as false.
            QVERIFY(!seams.chooseQuestionnaire(true));
        };
        w.main.SB_COR->click();
        w.main.SB_COR_TOUT->click();
        w.main.SBPrint->click();
        // Exactly one call per click, in the order of the clicks.
        QCOMPARE(calls, (std::vector<std::string>{"one", "all", "print"}));
        QCOMPARE(w.dialog->runs.back().fileName, QStringLiteral("*.QCM"));
    }

    void noCommandStartsWhileAReportPrints() {
        Windows w;
        const auto qcm = w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        w.put("A.REP", samples::answerFile(sheetOf("Alice")));
        w.put("B.REP", samples::answerFile(sheetOf("Bruno")));
        w.view(qcm);
        // A printer that lets the window's events through between pages: the
        // teacher presses "next" in the middle of the report.
        int reportsPrinted = 0;
        // The hook stands in for a report in progress: "next" is pressed from inside the print
        // command, before it has returned. The click must be dropped, not kept for later, which
        // the single step to index 1 at the end confirms.
        w.main.printing.printSheet = [&](TE_FMAIN& window) {
            window.SBNext->click();
            QCOMPARE(window.currentIndex, 0);
            QCOMPARE(window.Nom->text(), QStringLiteral("Alice"));
            // Shows that the hook ran at all; otherwise the checks inside it would have passed
            // unseen.
            ++reportsPrinted;
        };
        w.main.SBPrint->click();
        QCOMPARE(reportsPrinted, 1);
        // Once the report is done the commands answer again.
        w.main.SBNext->click();
        QCOMPARE(w.main.currentIndex, 1);
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Bruno"));
    }

    void printingOnATracePrinter() {
        Windows w;
        const auto qcm = w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        w.put("A.REP", samples::answerFile(sheetOf("Alice")));
        w.put("B.REP", samples::answerFile(sheetOf("Bruno")));
        // Names another questionnaire. Viewed with "next", such a sheet brings up an error box;
        // the run over the whole class has to skip it silently.
        w.put("X.REP", samples::answerFile(sheetOf("Xavier", "AUTRE.QCM")));
        const std::string trace = w.folder.prefix() + "trace.txt";
        wirePrinting(w.main, "trace:" + trace);
        // Counts the documents begun by looking for "begin" at the end of a line. The file is read
        // afresh at each call and gathers every job of the test, so the numbers add up; a trace
        // that does not exist counts as 0.
        const auto jobs = [&trace] {
            std::ifstream in(trace);
            std::stringstream text;
            text << in.rdbuf();
            const std::string all = text.str();
            int begun = 0;
            for (std::size_t at = all.find("begin\n"); at != std::string::npos;
                 at = all.find("begin\n", at + 1)) {
                ++begun;
            }
            return begun;
        };

        w.view(qcm);
        w.main.SBPrint->click();
        QVERIFY(w.boxes.boxes.empty());
        QCOMPARE(jobs(), 1);
        QVERIFY(!QApplication::overrideCursor());

        // All the class's sheets of this questionnaire; the other one is passed over.
        w.main.Button2->click();
        w.main.SB_PRINTER->click();
        // Viewing has used up the earlier file name, and the correction run asks for a
        // questionnaire again.
        w.dialog->setNextFileName(qcm);
        w.main.SB_COR_TOUT->click();
        QVERIFY2(w.boxes.boxes.empty(), w.boxes.texts().empty() ? "" : w.boxes.texts()[0].c_str());
        // One job from the single sheet, plus Alice's and Bruno's: 1 + 2 = 3. Xavier's would have
        // made it 4.
        QCOMPARE(jobs(), 3);

        // A --printer text that names nothing is reported; nothing is printed.
        wirePrinting(w.main, "nulle-part");
        w.main.SB_COR->click();
        QCOMPARE(w.boxes.boxes.size(), std::size_t{1});
        QCOMPARE(w.boxes.boxes[0].caption, std::string("Erreur"));
        // Still 3: the failed command has begun no document.
        QCOMPARE(jobs(), 3);
    }

    // The class's reports drawn on other threads: the window goes on handling
    // its events meanwhile (a command pressed then is ignored), and the PDF
    // folder gets every report, numbered in the folder's order.
    void classPrintedToPdfKeepsTheWindowAlive() {
        Windows w;
        const auto qcm = w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        for (int i = 0; i < 40; ++i) {
            w.put("E" + std::to_string(i) + ".REP",
                  samples::answerFile(sheetOf("Eleve" + std::to_string(i))));
        }
        w.view(qcm);
        const int shownIndex = w.main.currentIndex;
        const auto out = w.folder.path() / "pdf";
        wirePrinting(w.main, "pdf:" + out.string());
        // The reports are drawn only once the window has handled an event:
        // a run that did not let the events through would never end.
        std::atomic<bool> open{false};
        // Takes the place of the hook just wired, so that the same run goes through the gated
        // printer. Both the printer and the gate are locals here, so the run must be done with all
        // its jobs before it returns.
        w.main.printing.correctAll = [&](TE_FMAIN& window) {
            const auto pdf = makePrinter("pdf:" + out.string(), nullptr);
            QVERIFY(pdf);
            GatedPrinter gated(*pdf, open);
            CorrectAllAnswerFiles(window.state(), window.context(), gated,
                                  window.correctionSeams());
        };
        int ticks = 0;
        QTimer timer;
        // "Next" is pressed before the gate opens, so the first press surely falls while no report
        // has been drawn yet.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            w.main.SBNext->click(); // ignored while the run goes on
            open = true;
        });
        // With an interval of 0 the timer fires whenever events are handled. The test runs no
        // event loop of its own, so a tick can only come from within a command.
        timer.start(0);
        w.main.Button2->click();
        w.main.SB_PRINTER->click();
        w.dialog->setNextFileName(qcm);
        w.main.SB_COR_TOUT->click();
        timer.stop();
        QVERIFY2(w.boxes.boxes.empty(), w.boxes.texts().empty() ? "" : w.boxes.texts()[0].c_str());
        QVERIFY(ticks > 0);
        // None of the presses made during the run has changed the sheet selected.
        QCOMPARE(w.main.currentIndex, shownIndex);
        QVERIFY(!QApplication::overrideCursor());
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order, so both lists are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected;
        int number = 0;
        // The numbers follow the order of the search, starting at 0001. The pupil's number is what
        // remains of the file name without its "E" and ".REP", five characters in all: "E12.REP"
        // has 7, so substr(1, 2) gives "12" and the report's name ends in "-Eleve12.pdf".
        for (const auto& name : searchAnswerFiles(w.folder.prefix())) {
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%04d", ++number);
            expected.push_back(std::string(prefix) + "-Eleve" + name.substr(1, name.size() - 5) +
                               ".pdf");
        }
        std::sort(expected.begin(), expected.end());
        QCOMPARE(names, expected);
    }

    void quitClosesTheWindow() {
        Windows w;
        // The window has to be shown first: one that was never shown is not visible either, and
        // the last check would hold without the button doing anything.
        w.main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.main));
        w.main.SB_QUIT->click();
        QVERIFY(!w.main.isVisible());
    }
};

// Supplies main() with the QApplication that the widgets need, then runs the private slots as
// tests.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
