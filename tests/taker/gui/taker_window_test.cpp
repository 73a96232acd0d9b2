#include "taker_window.h"

#include "accessible_names.h"
#include "answer_file.h"
#include "program_accessibility.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace talora;
using namespace talora::taker;
using talora::testing::readText;
using talora::testing::TempFolder;

namespace {

// The host's files, or a full disk when told to.
class SwitchOutput final : public AnswerOutput {
public:
    // Can be switched while a window is running. init does not reset it, so the test that sets it
    // also clears it before its last hand-in.
    bool diskFull = false;
    std::variant<std::string, WriteFailure>
    writeNew(const std::string& folder, std::string_view base, std::string_view bytes) override {
        if (diskFull) {
            // ENOSPC is the system's code for a full device. Returning before host_ is reached
            // means no file is created, and the same hand-in can be tried again afterwards.
            return WriteFailure{ENOSPC};
        }
        return host_.writeNew(folder, base, bytes);
    }

private:
    HostAnswerOutput host_;
};

// Three questions with four, two and two visible proposals. A pass keeps its ticks as one bit per
// slot, slot n being bit n - 1, so Paris in slot 2 gives 2 and La Loire in slot 5 gives 16.
std::vector<samples::Question> questions() {
    return {
        {"Quelle est la capitale de la France ?",
         {{"Lyon"}, {"Paris", true}, {"Marseille"}, {"Lille"}}},
        // Empty slots are not shown: keys 1 and 2 are slots 2 and 5.
        {"Fleuves & rivières : lesquels passent à Paris ?",
         {{""}, {"La Seine & la Marne", true}, {""}, {""}, {"La Loire"}}},
        {"Un pays sans mer ?", {{"La Suisse", true}, {"L'Italie"}}},
    };
}

} // namespace

// One object serves every test, so what its members hold lasts from one test to the next unless
// init or cleanup resets it. window_ is declared after the clock, output and boxes it works with
// and is therefore destroyed before them.
class TakerWindowTest : public QObject {
    Q_OBJECT

    TempFolder folder_;
    FixedClock clock_{SheetTime{2027, 1, 5, 9, 0, 7}};
    SwitchOutput output_;
    // Records each box in shown, in order, and answers it without anybody at the screen. The tests
    // index into shown, so one box too many or too few shifts the later checks.
    PresetTakerBoxes boxes_;
    std::unique_ptr<TakerWindow> window_;
    std::string qcm_;

    // Finds a control by object name and type, at any depth below the window. It returns a value,
    // so QVERIFY, which leaves with a bare return, cannot be used here; qFatal stops the whole run
    // instead of handing back null.
    template <typename T> T* child(const char* name) {
        auto* found = window_->findChild<T*>(QLatin1String(name));
        if (!found) {
            qFatal("no control %s", name);
        }
        return found;
    }
    // Keys go where the pupil's focus is, as on a real desktop.
    QWidget* focused() {
        // keyClick sends the event straight to the widget it is given, whether or not that widget
        // has the focus. Passing this one makes a key test fail when the window leaves the focus
        // nowhere or on a hidden control.
        QWidget* w = QApplication::focusWidget();
        if (!w || !w->isVisible()) {
            qFatal("no visible widget has the focus");
        }
        return w;
    }
    // 0 is the welcome page, 1 the questions and 2 the hand-in page.
    int page() { return child<QStackedWidget>("Pages")->currentIndex(); }
    QString text(const char* label) { return child<QLabel>(label)->text(); }
    // Saves a picture of the window only when TALOXE_SCREENS names a folder, which must already
    // exist. The result of save is ignored, so a failed picture does not fail a test.
    void grab(const char* name) {
        const QByteArray folder = qgetenv("TALOXE_SCREENS");
        if (!folder.isEmpty()) {
            window_->grab().save(QString::fromUtf8(folder) + QLatin1Char('/') +
                                 QLatin1String(name) + QStringLiteral(".png"));
        }
    }
    // Every control a pupil can reach has a name for a screen reader.
    void checkAccessibleNames() {
        // QVERIFY2 returns from this helper only: the calling test is marked as failed but still
        // runs on to its next line.
        const QStringList missing = talora::testing::unnamedControls(*window_);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

private slots:
    // As TALOXE's main does, before its first window.
    void initTestCase() { exposeProgram(QStringLiteral("TALOXE")); }

    // Tests also call this directly to start the program again. It leaves the state folder alone,
    // which is how a new window can find an unfinished pass, and it empties shown so that indexes
    // start from 0 again.
    void init() {
        qcm_ = folder_.write("TALORA/GÉO.QCM", samples::questionnaireFile(questions()));
        boxes_.shown.clear();
        clock_.set({2027, 1, 5, 9, 0, 7});
        // The new window is built before the assignment destroys the old one. After a restart by a
        // direct call, both exist for a moment, the old one already closed.
        window_ = std::make_unique<TakerWindow>(WindowSetup{
            clock_, output_, folder_.prefix() + "state", boxes_, QStringLiteral(TALOXE_PICTURE)});
        window_->resize(800, 600);
        window_->show();
        window_->activateWindow();
        // The focus goes to the active window only, so without this wait focusWidget could still
        // be null when the first key is sent.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    // The window goes first, so that nothing still uses the files when they are deleted. A missing
    // state folder is no error for remove_all, and resetting a window that is already gone does
    // nothing.
    void cleanup() {
        window_.reset();
        std::filesystem::remove_all(folder_.path() / "state");
        // Answer files are written next to the questionnaire. One left behind would make a later
        // pass under the same name look already handed in. init writes the questionnaire again
        // before the next test.
        for (const auto& e : std::filesystem::directory_iterator(folder_.path() / "TALORA")) {
            std::filesystem::remove(e.path());
        }
    }

    void welcomeShowsThePictureTheQuestionnaireAndRefusesBadNames() {
        QVERIFY(window_->openQuestionnaire(qcm_));
        QCOMPARE(page(), 0);
        QVERIFY(!child<QLabel>("Image")->pixmap().isNull());
        QCOMPARE(text("L_Qcm"), QStringLiteral("Questionnaire : GÉO.QCM"));
        QCOMPARE(text("L_Nombre"), QStringLiteral("3 questions"));
        QCOMPARE(window_->windowTitle(), QStringLiteral("TALOXE - GÉO.QCM"));
        checkAccessibleNames();
        // An empty name, a name with a refused character, which the message must quote, and a name
        // of 256 letters. After each one the page must still be 0, so the three cases can share
        // one window.
        struct Case {
            QString typed;
            QString part;
        } cases[] = {{QString(), QStringLiteral("Écris ton nom")},
                     {QStringLiteral("Ali ☺"), QStringLiteral("« ☺ »")},
                     {QString(256, QLatin1Char('a')), QStringLiteral("trop long")}};
        for (const auto& c : cases) {
            child<QLineEdit>("E_NOM")->setText(c.typed);
            QTest::mouseClick(child<QPushButton>("B_COMMENCER"), Qt::LeftButton);
            QCOMPARE(page(), 0);
            QVERIFY2(text("L_Erreur").contains(c.part), qPrintable(text("L_Erreur")));
        }
        grab("taloxe-accueil-refus");
        // A refused name is told in the label on the page, never in a box.
        QVERIFY(boxes_.shown.empty());
    }

    // One pass from start to hand-in, where each step builds on the ones before it. Question 1
    // ends with Paris ticked, question 2 with nothing and question 3 with its first proposal, and
    // both the boxes and the final file are checked against that.
    void aWholePassWithKeysHelpJumpsAndAFullDisk() {
        QVERIFY(window_->openQuestionnaire(qcm_));
        child<QLineEdit>("E_NOM")->setText(QStringLiteral("  Élodie MARTIN "));
        grab("taloxe-accueil");
        // Enter in the name field starts the pass just as a click on B_COMMENCER does. The spaces
        // around the name are typed on purpose: the file read at the end must hold the name
        // without them.
        QTest::keyClick(child<QLineEdit>("E_NOM"), Qt::Key_Return);
        QCOMPARE(page(), 1);
        QCOMPARE(text("L_Numero"), QStringLiteral("Question 1 sur 3"));
        QCOMPARE(child<QCheckBox>("CB_2")->text(), QStringLiteral("2."));
        QCOMPARE(text("L_Proposition_2"), QStringLiteral("Paris"));
        QVERIFY(child<QCheckBox>("CB_4")->isVisible());
        // CB_5 exists but is hidden, because child would stop the run if it were absent. Question
        // 1 has four proposals.
        QVERIFY(!child<QCheckBox>("CB_5")->isVisible());

        // Question 1: key 2 ticks Paris, a click ticks Lyon, key 1 unticks it.
        QTest::keyClick(focused(), Qt::Key_2);
        QVERIFY(child<QCheckBox>("CB_2")->isChecked());
        // mouseClick aims at the centre by default, and a check box reacts only on its mark and
        // text. If the layout stretches it, the centre can miss both, hence a point near the left
        // edge.
        QTest::mouseClick(child<QCheckBox>("CB_1"), Qt::LeftButton, {},
                          QPoint(10, child<QCheckBox>("CB_1")->height() / 2));
        QVERIFY(child<QCheckBox>("CB_1")->isChecked());
        // The modifier marks the digit as coming from the number pad, which must work like the top
        // row.
        QTest::keyClick(focused(), Qt::Key_1, Qt::KeypadModifier);
        QVERIFY(!child<QCheckBox>("CB_1")->isChecked());
        QTest::keyClick(focused(), Qt::Key_9); // no ninth proposal: nothing
        // Only Paris is left: slot 2 is bit 1, so the value is 2. Key 9 must not have set a bit of
        // its own.
        QCOMPARE(window_->session()->pass().answers[0], 2);
        QTest::mouseClick(child<QPushButton>("B_AIDE"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>("B_AIDE"), Qt::LeftButton);
        QVERIFY2(text("L_Aide").contains(QStringLiteral("Appels à l'aide : 2")),
                 qPrintable(text("L_Aide")));
        grab("taloxe-question-1");

        // Question 2: the shown proposals are slots 2 and 5; "&" is shown as it stands.
        QTest::keyClick(focused(), Qt::Key_Right);
        QCOMPARE(text("L_Numero"), QStringLiteral("Question 2 sur 3"));
        QCOMPARE(text("L_Question"),
                 QStringLiteral("Fleuves & rivières : lesquels passent à Paris ?"));
        QCOMPARE(text("L_Proposition_1"), QStringLiteral("La Seine & la Marne"));
        QCOMPARE(child<QCheckBox>("CB_1")->accessibleName(),
                 QStringLiteral("Proposition 1 : La Seine & la Marne"));
        // A click on the text ticks its box.
        QTest::mouseClick(child<QLabel>("L_Proposition_2"), Qt::LeftButton);
        // The second proposal on screen is slot 5 of the file, so bit 4 is set and the value is
        // 16. A result of 2 would mean that screen positions were stored instead of slots.
        QCOMPARE(window_->session()->pass().answers[1], 1 << 4);
        QTest::mouseClick(child<QLabel>("L_Proposition_2"), Qt::LeftButton);
        QCOMPARE(window_->session()->pass().answers[1], 0);
        QVERIFY(!child<QCheckBox>("CB_3")->isVisible());
        QTest::keyClick(focused(), Qt::Key_Eacute); // "2" of a French keyboard
        QCOMPARE(window_->session()->pass().answers[1], 1 << 4);
        // Unticked again so that question 2 stays without an answer; the boxes of "Terminer" and
        // the zero byte in the file depend on it.
        QTest::keyClick(focused(), Qt::Key_Eacute);
        QCOMPARE(window_->session()->pass().answers[1], 0);
        QTest::keyClick(focused(), Qt::Key_PageDown);
        QCOMPARE(text("L_Numero"), QStringLiteral("Question 3 sur 3"));
        QVERIFY(!child<QPushButton>("B_SUIVANTE")->isEnabled());
        QVERIFY(
            child<QPushButton>("Q_2")->accessibleName().contains(QStringLiteral("sans réponse")));
        QVERIFY(child<QPushButton>("Q_1")->accessibleName().contains(QStringLiteral("répondue")));
        QCOMPARE(child<QPushButton>("Q_1")->text(), QStringLiteral("1 ✓"));
        QCOMPARE(child<QPushButton>("Q_2")->text(), QStringLiteral("2"));
        checkAccessibleNames();
        grab("taloxe-question-3");

        // The overview jumps; arrows and Page Up go back.
        QTest::mouseClick(child<QPushButton>("Q_1"), Qt::LeftButton);
        QCOMPARE(text("L_Numero"), QStringLiteral("Question 1 sur 3"));
        QTest::keyClick(focused(), Qt::Key_Left); // already the first
        QCOMPARE(text("L_Numero"), QStringLiteral("Question 1 sur 3"));
        QTest::mouseClick(child<QPushButton>("Q_3"), Qt::LeftButton);
        QTest::keyClick(focused(), Qt::Key_PageUp);
        QCOMPARE(text("L_Numero"), QStringLiteral("Question 2 sur 3"));

        // "Terminer" names the questions left without a tick; Non stays.
        boxes_.answerNext(false);
        // The box opens and gets its "Non" inside this click, so the result can be checked on the
        // next line.
        QTest::mouseClick(child<QPushButton>("B_TERMINER"), Qt::LeftButton);
        QCOMPARE(boxes_.shown.size(), std::size_t{1});
        QVERIFY(boxes_.shown[0].question);
        QVERIFY2(boxes_.shown[0].text.contains(
                     QStringLiteral("les questions 2 et 3 n'ont aucune case cochée")),
                 qPrintable(boxes_.shown[0].text));
        QCOMPARE(page(), 1);

        // A full disk: a clear message, the pass stays.
        QTest::mouseClick(child<QPushButton>("Q_3"), Qt::LeftButton);
        // Question 3 now has a tick, so the next box must name question 2 alone, in the singular.
        QTest::keyClick(focused(), Qt::Key_1);
        output_.diskFull = true;
        boxes_.answerNext(true);
        QTest::mouseClick(child<QPushButton>("B_TERMINER"), Qt::LeftButton);
        QVERIFY(boxes_.shown[1].text.contains(QStringLiteral("la question 2 n'a aucune case")));
        // Three boxes so far: the question answered "Non", the question answered "Oui", then the
        // error. The failed write must leave the pass open on page 1.
        QCOMPARE(boxes_.shown.size(), std::size_t{3});
        QCOMPARE(boxes_.shown[2].tone, Tone::Error);
        QVERIFY(boxes_.shown[2].text.contains(QStringLiteral("Le disque est plein")));
        QCOMPARE(page(), 1);

        // Handed in.
        output_.diskFull = false;
        // The clock moves on only after the failed try, so an end time of 09:20:00 in the file
        // shows that it was taken at the hand-in that worked.
        clock_.set({2027, 1, 5, 9, 20, 0});
        boxes_.answerNext(true);
        QTest::mouseClick(child<QPushButton>("B_TERMINER"), Qt::LeftButton);
        QCOMPARE(page(), 2);
        QCOMPARE(text("L_Remis"), QStringLiteral("Ton test est remis. Merci !"));
        QVERIFY(text("L_Fichier").contains(QStringLiteral("ELODIEMARTIN.REP")));
        grab("taloxe-remis");
        HostFileSystem files;
        AnswerSheet sheet;
        // Reads the file back from disk, so the checks below cover what was really written and not
        // what the window holds in memory.
        QCOMPARE(readSheetFile(files, folder_.prefix() + "TALORA/ELODIEMARTIN.REP", qcm_, sheet),
                 SheetRead::Read);
        // É is stored as the single byte C9. The escape ends there because the following l is not
        // a hexadecimal digit.
        QCOMPARE(sheet.pupilName.str(), std::string("\xC9lodie MARTIN"));
        QCOMPARE(sheet.startText.str(), std::string("05/01/2027 09:00:07"));
        QCOMPARE(sheet.endText.str(), std::string("05/01/2027 09:20:00"));
        QCOMPARE(sheet.helpCallsText.str(), std::string("2"));
        // One byte per question: 2 for Paris, 0 for no tick, 1 for slot 1. The length 3 must be
        // given, since the zero byte would otherwise end the string after its first character.
        QCOMPARE(sheet.answers.str(), std::string("\x02\x00\x01", 3));
        // Closing now asks nothing.
        const auto shown = boxes_.shown.size();
        QVERIFY(window_->close());
        QCOMPARE(boxes_.shown.size(), shown);
    }

    // Checks both answers to the closing question, then a restart on the same state folder. The
    // pass is left on question 3 with a tick on question 1, so the resumed window has to bring
    // back the position as well as the answers.
    void closingDuringAPassAsksAndTheNextStartOffersThePass() {
        QVERIFY(window_->openQuestionnaire(qcm_));
        child<QLineEdit>("E_NOM")->setText(QStringLiteral("Bob"));
        QTest::mouseClick(child<QPushButton>("B_COMMENCER"), Qt::LeftButton);
        QTest::keyClick(focused(), Qt::Key_3);
        QTest::mouseClick(child<QPushButton>("Q_3"), Qt::LeftButton);
        boxes_.answerNext(false);
        // close returns false when the window refuses to go, which is the effect of "Non" here.
        QVERIFY(!window_->close());
        QVERIFY(window_->isVisible());
        QVERIFY(boxes_.shown.back().text.contains(QStringLiteral("Tes réponses sont gardées")));
        boxes_.answerNext(true);
        QVERIFY(window_->close());

        // Started again: the same pupil is offered the pass, with its ticks.
        init();
        QVERIFY(window_->openQuestionnaire(qcm_));
        // Typed in capitals on purpose: the pass of "Bob" must still be found, and the box shows
        // the name as it was first typed.
        child<QLineEdit>("E_NOM")->setText(QStringLiteral("BOB"));
        boxes_.answerNext(true);
        QTest::mouseClick(child<QPushButton>("B_COMMENCER"), Qt::LeftButton);
        QVERIFY(!boxes_.shown.empty());
        QVERIFY2(boxes_.shown.back().text.contains(
                     QStringLiteral("commencé le 05/01/2027 à 09:00:07 au nom de « Bob »")),
                 qPrintable(boxes_.shown.back().text));
        QCOMPARE(text("L_Numero"), QStringLiteral("Question 3 sur 3"));
        QTest::mouseClick(child<QPushButton>("Q_1"), Qt::LeftButton);
        QVERIFY(child<QCheckBox>("CB_3")->isChecked());
        // The pass is still open, so closing asks again and needs an answer.
        boxes_.answerNext(true);
        window_->close();
    }

    // A pass whose journal was changed between the crash and the start again
    // is not gone on with: the pupil is told to call the teacher, who reads
    // where the journal is; the welcome page stays.
    void aDoctoredJournalIsSaidForTheTeacherAndNotResumed() {
        QVERIFY(window_->openQuestionnaire(qcm_));
        child<QLineEdit>("E_NOM")->setText(QStringLiteral("Bob"));
        QTest::mouseClick(child<QPushButton>("B_COMMENCER"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>("B_AIDE"), Qt::LeftButton);
        QTest::keyClick(focused(), Qt::Key_1);
        boxes_.answerNext(true);
        QVERIFY(window_->close());
        const std::string folder = folder_.prefix() + "state";
        std::string journal;
        // The journal's file name is not fixed here, so it is looked up by its extension. One
        // pupil has started one pass, so one such file is expected.
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            if (e.path().extension() == ".journal") {
                journal = e.path().string();
            }
        }
        std::string text = readText(journal);
        // Cuts 72 characters, of which the first 7 are "help 1 " itself. If the entry were not in
        // the journal, find would return npos and erase would throw, so the test cannot go on with
        // an unchanged journal.
        text.erase(text.find("help 1 "), 7 + 64 + 1); // the help call erased
        // The unnamed stream is closed at the end of this statement, so the shorter text is on
        // disk before the next window reads it. Binary mode keeps the line ends as they were.
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;

        init();
        QVERIFY(window_->openQuestionnaire(qcm_));
        child<QLineEdit>("E_NOM")->setText(QStringLiteral("Bob"));
        QTest::mouseClick(child<QPushButton>("B_COMMENCER"), Qt::LeftButton);
        QCOMPARE(page(), 0);
        // A single box, the error: the pupil is not also asked whether to go on with the pass.
        QCOMPARE(boxes_.shown.size(), std::size_t{1});
        QCOMPARE(boxes_.shown[0].tone, Tone::Error);
        QVERIFY2(boxes_.shown[0].text.contains(QStringLiteral("a été modifié en dehors de TALOXE")),
                 qPrintable(boxes_.shown[0].text));
        QVERIFY(boxes_.shown[0].text.contains(QString::fromStdString(journal)));
    }

    // A pupil who already handed in is warned before a second pass: "Non"
    // (Enter) keeps the welcome page; "Oui" (the teacher agrees) starts it.
    void aSecondPassUnderTheSameNameIsWarnedFirst() {
        struct Case {
            std::string file, pupil, questionnaire;
            bool warned;
        };
        const Case cases[] = {
            {"ZOE.REP", "  zoé   LAMBERT", "GÉO.QCM", true},  // folded as the class tools fold
            {"AUTRE.REP", "Zoé Lambert", "HIST.QCM", false},  // another questionnaire's
            {"ZOEBIS.REP", "Zoé Lamberte", "géo.qcm", false}, // another pupil
        };
        for (const auto& c : cases) {
            // Qt Test calls these two around the whole test and not around each case. Without them
            // the answer file and the open pass of one case would change the result of the next.
            cleanup();
            init();
            QVERIFY(window_->openQuestionnaire(qcm_));
            // Written after the questionnaire is opened, so the warned case also shows that the
            // folder is searched when the pupil starts and not only at opening.
            folder_.write("TALORA/" + c.file,
                          samples::answerFile({.pupil = c.pupil,
                                               .questionnaire = c.questionnaire,
                                               .end = "05/01/2027 08:45:12",
                                               .answers = std::string("\x02\x00\x01", 3)}));
            child<QLineEdit>("E_NOM")->setText(QStringLiteral("Zoé Lambert"));
            QTest::mouseClick(child<QPushButton>("B_COMMENCER"), Qt::LeftButton); // "Non"
            if (!c.warned) {
                QVERIFY2(boxes_.shown.empty(), c.file.c_str());
                QCOMPARE(page(), 1);
                continue;
            }
            QCOMPARE(boxes_.shown.size(), std::size_t{1});
            QVERIFY(boxes_.shown[0].question);
            QCOMPARE(boxes_.shown[0].byDefault, Default::Non);
            QVERIFY2(boxes_.shown[0].text.startsWith(QStringLiteral(
                         "Tu as déjà remis ce test le 05/01/2027 à 08:45 (fichier ZOE.REP).")),
                     qPrintable(boxes_.shown[0].text));
            QVERIFY(boxes_.shown[0].text.contains(QStringLiteral("accord de ton professeur")));
            QCOMPARE(page(), 0);
            // After "Non" the pupil can type another name at once, without a click.
            QCOMPARE(focused(), child<QLineEdit>("E_NOM"));
            boxes_.answerNext(true);
            QTest::mouseClick(child<QPushButton>("B_COMMENCER"), Qt::LeftButton);
            QCOMPARE(page(), 1);
        }
        // The last case leaves a pass under way, so this close asks its question.
        boxes_.answerNext(true);
        window_->close();
    }

    // After a crash the pass is offered with "Oui" as the default: Enter on
    // the box, then Enter again, and the pupil is back in the pass.
    void theResumePromptKeepsThePassOnEnter() {
        QVERIFY(window_->openQuestionnaire(qcm_));
        child<QLineEdit>("E_NOM")->setText(QStringLiteral("Lou"));
        QTest::mouseClick(child<QPushButton>("B_COMMENCER"), Qt::LeftButton);
        QTest::keyClick(focused(), Qt::Key_2);
        // Destroying the window does not go through its closing question, so the journal stays as
        // the last action left it.
        window_.reset(); // the window gone without a word, as in a crash

        // Shows real message boxes, whose default button is what this test is about. It is a local
        // object, so the window that uses it must be gone before the function ends.
        QtTakerBoxes real;
        window_ = std::make_unique<TakerWindow>(WindowSetup{
            clock_, output_, folder_.prefix() + "state", real, QStringLiteral(TALOXE_PICTURE)});
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QVERIFY(window_->openQuestionnaire(qcm_));
        child<QLineEdit>("E_NOM")->setText(QStringLiteral("Lou"));
        QString asked;
        // Set up before the key press, because the box blocks that call until it is answered. The
        // timer fires in the box's own event loop. If no message box is open by then, asked stays
        // empty and the check below fails.
        QTimer::singleShot(100, [&asked] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        QTest::keyClick(child<QLineEdit>("E_NOM"), Qt::Key_Return);
        QVERIFY2(asked.contains(QStringLiteral("n'a pas été remis")), qPrintable(asked));
        QCOMPARE(page(), 1);
        // 2 is the tick on Paris made before the crash; a new pass would hold 0.
        QCOMPARE(window_->session()->pass().answers[0], 2); // the pass, not a new one
        // Releases the window while its boxes still exist; cleanup would come too late for that.
        window_.reset();
    }

    // On the hand-in page Enter closes TALOXE as Space on "Fermer" does.
    void enterClosesTheHandInPage() {
        QVERIFY(window_->openQuestionnaire(qcm_));
        child<QLineEdit>("E_NOM")->setText(QStringLiteral("Max"));
        QTest::keyClick(child<QLineEdit>("E_NOM"), Qt::Key_Return);
        QTest::keyClick(focused(), Qt::Key_1);
        // Questions 2 and 3 have no tick, so "Terminer" asks before handing in.
        boxes_.answerNext(true);
        QTest::mouseClick(child<QPushButton>("B_TERMINER"), Qt::LeftButton);
        QCOMPARE(page(), 2);
        QCOMPARE(focused(), child<QPushButton>("B_FERMER"));
        QTest::keyClick(focused(), Qt::Key_Return);
        QVERIFY(!window_->isVisible());
    }

    // The tree a screen reader walks, page by page: the question, the
    // proposals, the help calls and the boxes say what they show.
    void everyPageSaysWhatItShows() {
        // The name comes from exposeProgram, called once in initTestCase.
        QCOMPARE(QAccessible::queryAccessibleInterface(qApp)->text(QAccessible::Name),
                 QStringLiteral("TALOXE"));
        QVERIFY(window_->openQuestionnaire(qcm_));
        // Collects the silent elements of every page and checks them together at the end, so one
        // run reports them all. An element seen on several pages is then listed once.
        QStringList silent = talora::testing::silentElements(*window_);
        child<QLineEdit>("E_NOM")->setText(QStringLiteral("Ana"));
        QTest::keyClick(child<QLineEdit>("E_NOM"), Qt::Key_Return);
        QTest::keyClick(focused(), Qt::Key_2);
        QTest::mouseClick(child<QPushButton>("B_AIDE"), Qt::LeftButton);
        silent << talora::testing::silentElements(*window_);
        QAccessibleInterface* question =
            QAccessible::queryAccessibleInterface(child<QLabel>("L_Question"));
        QCOMPARE(question->text(QAccessible::Name),
                 QStringLiteral("Quelle est la capitale de la France ?"));
        QVERIFY(QAccessible::queryAccessibleInterface(child<QLabel>("L_Aide"))
                    ->text(QAccessible::Name)
                    .contains(QStringLiteral("Appels à l'aide : 1")));
        QTest::keyClick(focused(), Qt::Key_Right);
        silent << talora::testing::silentElements(*window_);
        // A box as TALOXE shows it.
        QtTakerBoxes real;
        QStringList box;
        // tell does not return while its box is open, so the box is inspected and closed from a
        // timer started beforehand.
        QTimer::singleShot(100, [&box] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                box = talora::testing::silentElements(*modal);
                modal->close();
            }
        });
        real.tell(window_.get(), Tone::Warning, QStringLiteral("Le disque est plein."));
        silent << box;
        boxes_.answerNext(true);
        QTest::mouseClick(child<QPushButton>("B_TERMINER"), Qt::LeftButton);
        QCOMPARE(page(), 2);
        silent << talora::testing::silentElements(*window_);
        silent.removeDuplicates();
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QLatin1Char('\n'))));
    }

    // The journal is a safeguard, not a condition: without it the pupil is warned at the start and
    // can still hand in.
    void aJournalThatCannotBeWrittenIsSaidOnceAndThePassGoesOn() {
        // The state path is an existing plain file, so no journal can be created under it. This
        // window replaces the one from init and has no picture path.
        window_ = std::make_unique<TakerWindow>(
            WindowSetup{clock_, output_, folder_.write("not-a-folder", "x"), boxes_, QString()});
        window_->show();
        QVERIFY(window_->openQuestionnaire(qcm_));
        QVERIFY(!child<QLabel>("Image")->isVisible()); // no picture: no empty frame
        child<QLineEdit>("E_NOM")->setText(QStringLiteral("Alice"));
        QTest::mouseClick(child<QPushButton>("B_COMMENCER"), Qt::LeftButton);
        QCOMPARE(page(), 1);
        QCOMPARE(boxes_.shown.size(), std::size_t{1});
        QCOMPARE(boxes_.shown[0].tone, Tone::Warning);
        QVERIFY(boxes_.shown[0].text.contains(QStringLiteral("journal")));
        QTest::mouseClick(child<QPushButton>("B_AIDE"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>("Q_2"), Qt::LeftButton);
        // The help call and the jump are further steps of the pass, yet they must not bring the
        // warning back.
        QCOMPARE(boxes_.shown.size(), std::size_t{1});
        QCOMPARE(child<QPushButton>("Q_1")->text(), QStringLiteral("1"));
        boxes_.answerNext(true);
        QTest::mouseClick(child<QPushButton>("B_TERMINER"), Qt::LeftButton);
        QCOMPARE(page(), 2);
    }

    // The picture under its name is shown whatever it holds: the shipped
    // bitmap, another kind of image put in its place; a file that is no
    // image leaves no empty frame.
    void thePictureIsShownWhateverItHolds() {
        QByteArray png;
        {
            QImage square(6, 4, QImage::Format_RGB32);
            square.fill(Qt::red);
            // The inner block ends the buffer's life before png is used, so the bytes are complete
            // when they are written to a file.
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(square.save(&buffer, "PNG"));
        }
        // The second file holds a PNG under a .BMP name, so it shows only if the content decides
        // the format. The third begins with BM, the mark of a real bitmap, but no image follows.
        // QSize() is -1 by -1, which isValid reports as false.
        struct Case {
            const char* name;
            QString path;
            QSize size; // empty: no picture shown
        } cases[] = {
            {"bitmap", QStringLiteral(TALOXE_PICTURE), QSize(480, 200)},
            {"png", QString::fromStdString(folder_.write("png/TALOXE.BMP", png.toStdString())),
             QSize(6, 4)},
            {"text", QString::fromStdString(folder_.write("text/TALOXE.BMP", "BM pas une image")),
             QSize()},
        };
        for (const auto& c : cases) {
            window_ = std::make_unique<TakerWindow>(
                WindowSetup{clock_, output_, folder_.prefix() + "state", boxes_, c.path});
            window_->show();
            QVERIFY(window_->openQuestionnaire(qcm_));
            auto* image = child<QLabel>("Image");
            QVERIFY2(image->isVisible() == c.size.isValid(), c.name);
            // A label without a picture gives a null pixmap, whose size is 0 by 0 and not the
            // invalid QSize() of the table, hence the conversion.
            QCOMPARE(image->pixmap().size(), c.size.isValid() ? c.size : QSize(0, 0));
        }
    }

    // An empty file makes openQuestionnaire return false after one error box, which names the
    // file.
    void aQuestionnaireThatCannotBeReadIsSaid() {
        QVERIFY(!window_->openQuestionnaire(folder_.write("TALORA/VIDE.QCM", "")));
        QCOMPARE(boxes_.shown.size(), std::size_t{1});
        QCOMPARE(boxes_.shown[0].tone, Tone::Error);
        QVERIFY(boxes_.shown[0].text.contains(QStringLiteral("« VIDE.QCM » est vide")));
    }

    // Two pupils take the same questionnaire with a source of numbers that repeats from run to
    // run. What they see may come in another order, but their files must hold the same answers in
    // the questionnaire's own order.
    void aShuffledPassIsShownInItsOrderAndWrittenInTheFiles() {
        class Sequence final : public RandomSource {
        public:
            std::uint64_t next() override { return value += 0x9E3779B97F4A7C15ull; }
            // Kept across both pupils, so the second draws on from where the first stopped and
            // does not get the same numbers. The sum wraps around at 64 bits, which is well
            // defined for an unsigned type.
            std::uint64_t value = 0;
        } random;
        const QStringList texts{QStringLiteral("Quelle est la capitale de la France ?"),
                                QStringLiteral("Fleuves & rivières : lesquels passent à Paris ?"),
                                QStringLiteral("Un pays sans mer ?")};
        // Goes with texts by index: the first non-empty proposal of each question, in the order of
        // the questionnaire.
        const QStringList firsts{QStringLiteral("Lyon"), QStringLiteral("La Seine & la Marne"),
                                 QStringLiteral("La Suisse")};
        QStringList seen;
        for (int pupil = 0; pupil < 2; ++pupil) {
            window_ = std::make_unique<TakerWindow>(WindowSetup{
                clock_, output_, folder_.prefix() + "state", boxes_, QString(), &random});
            window_->show();
            QVERIFY(window_->openQuestionnaire(qcm_));
            child<QLineEdit>("E_NOM")->setText(QStringLiteral("Élève %1").arg(pupil));
            QTest::mouseClick(child<QPushButton>("B_COMMENCER"), Qt::LeftButton);
            QString order;
            // On every question, tick the file's first proposal wherever it is shown.
            for (int shown = 1; shown <= 3; ++shown) {
                QCOMPARE(text("L_Numero"), QStringLiteral("Question %1 sur 3").arg(shown));
                // Turns the question on screen back into its place in the file. If question 3 is
                // shown first, then 1, then 2, order becomes "312".
                const auto index = texts.indexOf(text("L_Question"));
                QVERIFY(index >= 0);
                order += QString::number(index + 1);
                for (int k = 1; k <= 2; ++k) {
                    const QString name = QStringLiteral("L_Proposition_%1").arg(k);
                    if (child<QLabel>(name.toLatin1().constData())->text() == firsts[index]) {
                        QTest::mouseClick(child<QLabel>(name.toLatin1().constData()),
                                          Qt::LeftButton);
                    }
                }
                QVERIFY(child<QPushButton>(QStringLiteral("Q_%1").arg(shown).toLatin1().constData())
                            ->accessibleName()
                            .contains(QStringLiteral("répondue")));
                // On the last question this button is disabled, so the third click changes
                // nothing.
                QTest::mouseClick(child<QPushButton>("B_SUIVANTE"), Qt::LeftButton);
            }
            seen << order;
            boxes_.answerNext(true);
            QTest::mouseClick(child<QPushButton>("B_TERMINER"), Qt::LeftButton);
            QCOMPARE(page(), 2);
            HostFileSystem files;
            AnswerSheet sheet;
            const std::string rep =
                folder_.prefix() + "TALORA/ELEVE" + std::to_string(pupil) + ".REP";
            QCOMPARE(readSheetFile(files, rep, qcm_, sheet), SheetRead::Read);
            // Lyon (slot 1), la Seine (slot 2), la Suisse (slot 1): the file's order.
            QCOMPARE(sheet.answers, std::string("\x01\x02\x01", 3));
        }
        // One pupil may get the file's order by chance, as it is one of six. Both getting it would
        // mean that nothing was shuffled.
        QVERIFY2(seen[0] != QStringLiteral("123") || seen[1] != QStringLiteral("123"),
                 qPrintable(seen.join(' ')));
    }
};

// Supplies main with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TakerWindowTest)
#include "taker_window_test.moc"
