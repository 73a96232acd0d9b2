// TALOVUE started with a file, as a file manager starts it: a questionnaire
// opens as if the open dialog had returned it; an answer file opens with the
// questionnaire its line 2 names, from the same folder.
#include "gui_fixture.h"

#include "marking/messages.h"
#include "start_file.h"

#include <QTest>

using namespace talora;
using namespace talora::testing;
using samples::Question;
using samples::Sheet;
using samples::ticks;

namespace {

// The right ticks are proposal 2 for the first question and proposal 1 for the second. sheetOf
// fills in exactly those, so a change here has to be matched there, or the count of good answers
// checked further down no longer holds.
std::vector<Question> classQuestions() {
    return {
        {"Capitale de la France ?", {{"Lyon", false}, {"Paris", true}}},
        {"Fleuves ?", {{"la Loire", true}, {"le Danube", false}}},
    };
}

// The questionnaire name goes into the answer file as given, without a check that such a file
// exists. Tests use this to name a file in another spelling or one that cannot be found.
Sheet sheetOf(const std::string& pupil, const std::string& questionnaire = "CLASSE.QCM") {
    Sheet sheet;
    sheet.pupil = pupil;
    sheet.questionnaire = questionnaire;
    sheet.answers = std::string{ticks({2}), ticks({1})}; // both right
    return sheet;
}

} // namespace

// Tests that open files build their own Windows object and fill its folder, so one data row does
// not depend on the files or boxes of another. Only driveC and the environment variable made from
// it last for the whole run.
class StartFileTest : public QObject {
    Q_OBJECT
    TempFolder driveC;

private slots:
    void initTestCase() {
        // Qt Test calls this slot once, before the first test, so the variable is set before any
        // Windows object is built. driveC is a member so that its folder outlives them all.
        qputenv("TALORA_DRIVES", QByteArray::fromStdString("C=" + driveC.path().string()));
    }

    // The last two rows hold the edge cases: in "/c/X.REP/GEO.QCM" the extension of a parent
    // folder must not count, and "REP" without a dot is a whole name, not an extension.
    void kindByExtensionInAnyCase_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("answerFile");
        QTest::newRow("REP") << "/c/ALICE.REP" << true;
        QTest::newRow("rep") << "/c/alice.rep" << true;
        QTest::newRow("Rep") << "/c/alice.Rep" << true;
        QTest::newRow("QCM") << "/c/GEO.QCM" << false;
        QTest::newRow("qcm") << "/c/geo.qcm" << false;
        QTest::newRow("folder named .REP") << "/c/X.REP/GEO.QCM" << false;
        QTest::newRow("bare REP") << "REP" << false;
    }
    void kindByExtensionInAnyCase() {
        QFETCH(QString, path);
        QFETCH(bool, answerFile);
        // The kind is reduced to a bool, so a false row only says that the path is not taken for
        // an answer file.
        QCOMPARE(startFileKind(path.toStdString()) == StartFileKind::AnswerFile, answerFile);
    }

    // The questionnaire: view mode, the chooser shown, its sheet on view, and
    // only once the About box has been closed (FormShow).
    void questionnaireOpensWithTheChooser() {
        Windows w;
        const auto qcm = w.put("classe.qcm", samples::questionnaireFile(classQuestions()));
        w.put("ALICE.REP", samples::answerFile(sheetOf("Alice", "classe.qcm")));
        w.put("BRUNO.REP", samples::answerFile(sheetOf("Bruno", "classe.qcm")));
        // Setting the start file must not open it yet: the chooser count is still 0 on the next
        // line, and it is FormShow that does the opening.
        w.main.setStartFile(qcm);
        QCOMPARE(w.chooserShown, 0);
        w.main.FormShow();
        // On failure the first box's text becomes the test message. The inner empty check is
        // needed because texts()[0] must not be read when there is no box.
        QVERIFY2(w.boxes.boxes.empty(), w.boxes.texts().empty() ? "" : w.boxes.texts()[0].c_str());
        QCOMPARE(w.chooserShown, 1);
        QVERIFY(w.dialog->runs.empty()); // the open dialog was not needed
        QVERIFY(!w.main.Panel->isHidden());
        QCOMPARE(w.main.Nom_Qcm->text(), QStringLiteral("classe.qcm"));
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Alice"));
        QCOMPARE(w.main.currentIndex, 0);
        // overrideCursor() returns null once no override is left, so a busy cursor that loading
        // failed to restore would be caught here.
        QVERIFY(!QApplication::overrideCursor());

        w.main.FormShow(); // shown again: the start file is not opened twice
        QCOMPARE(w.chooserShown, 1);
    }

    // A name typed in another letter case than the file's, as the old
    // file system found it.
    void startFileInAnotherCase_data() {
        // The two rows enter the same pair of files from either end, and both must finish with
        // CLASSE.QCM and ALICE.REP on view.
        QTest::addColumn<QString>("typed");
        QTest::newRow("answer file") << "alice.rep";
        QTest::newRow("questionnaire") << "Classe.Qcm";
    }
    void startFileInAnotherCase() {
        QFETCH(QString, typed);
        Windows w;
        w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
        w.put("ALICE.REP", samples::answerFile(sheetOf("Alice")));
        // Only the file name changes case; the folder prefix keeps its real spelling. The labels
        // must then show the names as they are on disk, so typing "alice.rep" still gives
        // "ALICE.REP".
        w.main.openStartFile(w.folder.prefix() + typed.toStdString());
        QVERIFY2(w.boxes.boxes.empty(), w.boxes.texts().empty() ? "" : w.boxes.texts()[0].c_str());
        QCOMPARE(w.main.Nom_Qcm->text(), QStringLiteral("CLASSE.QCM"));
        QCOMPARE(w.main.Nom_Rpp->text(), QStringLiteral("ALICE.REP"));
    }

    // The answer file: its questionnaire found in its folder (exact
    // spelling first, then any letter case), the sheet on view without the
    // chooser, and "next" going on from it.
    void answerFileOpensItsQuestionnaire_data() {
        // onDisk can hold several file names separated by semicolons; the test splits it and
        // writes the same questionnaire under each.
        QTest::addColumn<QString>("onDisk");
        QTest::addColumn<QString>("named"); // line 2 of the answer file
        QTest::addColumn<QString>("expected");
        QTest::newRow("same spelling") << "CLASSE.QCM"
                                       << "CLASSE.QCM"
                                       << "CLASSE.QCM";
        QTest::newRow("other case on disk") << "classe.qcm"
                                            << "CLASSE.QCM"
                                            << "classe.qcm";
        QTest::newRow("other case in the file") << "CLASSE.QCM"
                                                << "Classe.qcm"
                                                << "CLASSE.QCM";
        // Both spellings lie side by side, which needs a file system that tells letter case apart.
        // A search that only ignored case could pick CLASSE.QCM instead.
        QTest::newRow("exact spelling wins") << "CLASSE.QCM;classe.qcm"
                                             << "classe.qcm"
                                             << "classe.qcm";
        QTest::newRow("accented name") << "GÉO.QCM"
                                       << "GÉO.QCM"
                                       << "GÉO.QCM";
    }
    void answerFileOpensItsQuestionnaire() {
        QFETCH(QString, onDisk);
        QFETCH(QString, named);
        QFETCH(QString, expected);
        Windows w;
        for (const auto& name : onDisk.split(QLatin1Char(';'))) {
            w.put(name.toStdString(), samples::questionnaireFile(classQuestions()));
        }
        w.put("ALICE.REP", samples::answerFile(sheetOf("Alice", named.toStdString())));
        // Only Bruno's path is kept, as he is the one opened. His file lies between the two others
        // in name order and has a lower-case extension, so it must be listed along with the .REP
        // files.
        const auto bruno =
            w.put("BRUNO.rep", samples::answerFile(sheetOf("Bruno", named.toStdString())));
        w.put("CHLOE.REP", samples::answerFile(sheetOf("Chloé", named.toStdString())));
        w.main.openStartFile(bruno);

        QVERIFY2(w.boxes.boxes.empty(), w.boxes.texts().empty() ? "" : w.boxes.texts()[0].c_str());
        QCOMPARE(w.chooserShown, 0);
        // The full path is compared, not just the name, so a questionnaire of the same name taken
        // from another folder would fail.
        QCOMPARE(QString::fromStdString(std::string(w.state.questionnaire.path.view())),
                 QString::fromStdString(w.folder.prefix()) + expected);
        QCOMPARE(w.main.Nom_Rpp->text(), QStringLiteral("BRUNO.rep"));
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Bruno"));
        // Bruno's ticks, 2 then 1, are the right proposals of the two questions, hence 2 good
        // answers.
        QCOMPARE(w.state.tally.good, 2);
        // In name order ALICE is 0, BRUNO 1 and CHLOE 2. The index must follow the sheet that was
        // opened: left at 0, the click on next below would show Bruno again instead of Chloé.
        QCOMPARE(w.main.currentIndex, 1);
        QVERIFY(!QApplication::overrideCursor());

        w.main.SBNext->click();
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Chloé"));
    }

    // What the user is told when the answer file cannot lead to its sheet;
    // the window stays in its starting state.
    void answerFileFailures_data() {
        // case_ selects the branch that prepares the files in the test; expected lists the texts
        // of the boxes in the order they must appear.
        QTest::addColumn<QString>("case_");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("questionnaire missing")
            << "missing"
            << QStringList{QStringLiteral("Questionnaire introuvable : ABSENT.QCM\rIl doit se "
                                          "trouver dans le dossier du fichier de réponses.")};
        QTest::newRow("only in the folder above")
            << "above"
            << QStringList{QStringLiteral("Questionnaire introuvable : ../HAUT.QCM\rIl doit se "
                                          "trouver dans le dossier du fichier de réponses.")};
        QTest::newRow("a folder of that name")
            << "folder"
            << QStringList{QStringLiteral("Questionnaire introuvable : CLASSE.QCM\rIl doit se "
                                          "trouver dans le dossier du fichier de réponses.")};
        QTest::newRow("no questionnaire named")
            << "unnamed"
            << QStringList{QStringLiteral("Ce fichier de réponses ne nomme aucun questionnaire.")};
        // The only row with two boxes: the read error comes first, then the message that loading
        // failed.
        QTest::newRow("named file is no questionnaire")
            << "junk"
            << QStringList{QStringLiteral("Erreur en lecture du fichier."),
                           QStringLiteral("Erreur au chargement du fichier")};
        QTest::newRow("answer file missing")
            << "norep" << QStringList{QStringLiteral("Fichier introuvable : PERSONNE.REP")};
        QTest::newRow("control bytes in the name")
            << "control"
            << QStringList{QStringLiteral("Questionnaire introuvable : A?B.QCM\rIl doit se "
                                          "trouver dans le dossier du fichier de réponses.")};
    }
    void answerFileFailures() {
        QFETCH(QString, case_);
        QFETCH(QStringList, expected);
        Windows w;
        // The folder, junk and norep cases keep this name; the other branches replace it.
        std::string named = "CLASSE.QCM";
        if (case_ == QStringLiteral("missing")) {
            w.put("CLASSE.QCM", samples::questionnaireFile(classQuestions()));
            named = "ABSENT.QCM";
        } else if (case_ == QStringLiteral("above")) {
            w.put("HAUT.QCM", samples::questionnaireFile(classQuestions()));
            named = "../HAUT.QCM";
        } else if (case_ == QStringLiteral("folder")) {
            // Writing a file x below CLASSE.QCM makes that name a folder, so a lookup that only
            // asks whether the name exists would wrongly accept it.
            w.put("CLASSE.QCM/x", "");
        } else if (case_ == QStringLiteral("unnamed")) {
            named.clear();
        } else if (case_ == QStringLiteral("junk")) {
            w.put("CLASSE.QCM", std::string(100, 'x'));
        } else if (case_ == QStringLiteral("control")) {
            // The literal is split because a hex escape takes in every hex digit that follows:
            // "\x01B" would be the single byte 0x1B, and the letter B would be lost. The box shows
            // the control byte as a question mark.
            named = std::string("A\x01"
                                "B.QCM");
        }
        // With the answer file in SOUS, "../HAUT.QCM" points at a file that really exists. The
        // refusal therefore comes from its lying outside the answer file's folder, not from its
        // absence.
        const std::string rep = case_ == QStringLiteral("above") ? "SOUS/ALICE.REP" : "ALICE.REP";
        std::string path = w.put(rep, samples::answerFile(sheetOf("Alice", named)));
        if (case_ == QStringLiteral("norep")) {
            // ALICE.REP has been written, but the path opened is one that nothing created.
            path = w.folder.prefix() + "PERSONNE.REP";
        }
        w.main.openStartFile(path);

        QStringList texts;
        for (const auto& t : w.boxes.texts()) {
            texts << QString::fromStdString(t);
        }
        // Comparing whole lists checks number and order too, so an extra box fails as surely as a
        // wrong text.
        QCOMPARE(texts, expected);
        // A successful opening shows Panel, as the questionnaire test checks; here it must stay
        // hidden with Panel1 still in view.
        QVERIFY(w.main.Panel->isHidden());
        QVERIFY(!w.main.Panel1->isHidden());
        QCOMPARE(w.chooserShown, 0);
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(StartFileTest)
#include "start_file_test.moc"
