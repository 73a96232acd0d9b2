// TALOEDIT's window offscreen: the editing commands, the byte counters, the
// refused character, the marks and the save.
#include "accessible_names.h"
#include "editor_window.h"
#include "questionnaire_document.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace talora;
using namespace talora::editor;
using namespace talora::testing;

namespace {
// Typed as a keyboard gives it: QTest's own key clicks take Latin-1 alone.
void type(QWidget* widget, const QString& text) {
    // Each UTF-16 unit goes out as its own key event, in order. The events are delivered
    // synchronously, so the widget has handled the whole text when this returns and a test can
    // read labels and fields at once.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(c));
            continue;
        }
        // The key code is 0 because no key constant stands for such a character. The edit widgets
        // insert the event's text, so that is what carries it. A press and a release are both
        // sent, as for a real key.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}
} // namespace

// Each test builds its own PresetEditorPrompts and then its own window, so no state passes from
// one test to another. The prompts are declared first because the window keeps using them after
// construction, and locals are destroyed in reverse order. They play the user: answers and files
// are queued before the command that needs them, while asked, said and folders record what the
// window showed. A question with no queued answer counts as "Non".
class EditorWindowTest : public QObject {
    Q_OBJECT

    template <typename T> T* child(EditorWindow& w, const QString& name) {
        // Widgets are found by object name and type together, so renaming a control in the window
        // or changing its class breaks the lookup here.
        auto* c = w.findChild<T*>(name);
        if (!c) {
            // QVERIFY cannot be used here, as it returns without a value from the enclosing
            // function. qFatal ends the run with the missing name, where going on would
            // dereference null in the caller.
            qFatal("no child %s", qPrintable(name));
        }
        return c;
    }
    // Reads the label afresh at each call, so a test can call it before and after an edit and
    // compare.
    QString text(EditorWindow& w, const char* label) {
        return child<QLabel>(w, QLatin1String(label))->text();
    }

private slots:
    // A screen reader names every control of the window, on each of its tabs.
    void everyControlHasAName() {
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        w.show();
        // The controls are checked once as the window opens, then again with each page of each tab
        // widget in front.
        QStringList missing = unnamedControls(w);
        for (QTabWidget* tabs : w.findChildren<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                missing << unnamedControls(w);
            }
        }
        // A control outside the tabs, or on a page visited twice, can be reported several times.
        // The failure message should name it once.
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // The tree a screen reader walks: the labels whose text changes say it
    // as it stands (the question's number, the counters, the warnings, the
    // marks, the status bar), on every tab; the window is a frame.
    void everyChangingLabelSaysItsText() {
        TempFolder folder;
        samples::writeSampleClass(folder.path());
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        w.show();
        QVERIFY(w.openFile(folder.prefix() + "GEO.QCM"));
        // The state is changed before the tree is read: a file is opened, another question
        // selected, a proposal edited and a message shown. Labels that kept the accessible name
        // they had at construction would otherwise go unnoticed.
        child<QListWidget>(w, "Liste_Q")->setCurrentRow(2);
        type(child<QLineEdit>(w, "E_Prop1"), QStringLiteral("x"));
        w.statusBar()->showMessage(QStringLiteral("Enregistré : GEO.QCM"));
        QStringList silent;
        for (QTabWidget* tabs : w.findChildren<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                silent << silentElements(w);
            }
        }
        silent.removeDuplicates();
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QLatin1Char('\n'))));
        const auto said = [](QWidget* widget) {
            // This asks Qt's accessibility layer for the name, as a screen reader does, and not
            // the label's own text, so the comparisons below set one against the other.
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        QCOMPARE(said(child<QLabel>(w, "L_Numero")), text(w, "L_Numero"));
        QVERIFY(said(child<QLabel>(w, "L_Reste1")).endsWith(QStringLiteral("caractères restants")));
        QCOMPARE(said(child<QLabel>(w, "L_Note_Parfaite")),
                 QStringLiteral("Note d'une feuille parfaite : 18.00"));
        QCOMPARE(said(w.statusBar()), QStringLiteral("Enregistré : GEO.QCM"));
    }

    // The reviewer's grid, first looked at on its tab, shows the question
    // being edited, as after an edit.
    void gridPreviewShownOnItsTabFollowsTheQuestion() {
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        w.show();
        auto* tabs = child<QTabWidget>(w, "P_Apercu");
        // The grid is on the second page, index 1. Row 0 holds the headings and row 1 the current
        // question, its number in front of its text.
        tabs->setCurrentIndex(1);
        auto* grid = child<QTableWidget>(w, "Apercu_Grille");
        QVERIFY(grid->isVisible());
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Questions posées"));
        QVERIFY(grid->item(1, 0)->text().startsWith(QStringLiteral("1-")));
        // The first page comes back to the front before the typing, so the last check reads the
        // grid while it is hidden. An edit has to refresh it even then, giving "1-Capitale ?".
        tabs->setCurrentIndex(0);
        auto* question = child<QPlainTextEdit>(w, "E_Question");
        question->setFocus();
        type(question, QStringLiteral("Capitale ?"));
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("1-Capitale ?"));
    }

    // Inside the screen, its status bar on view, down to 1280 x 720.
    void fitsTheSmallScreens() {
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        // The hint is taken before the window is shown, and used again below as the floor for its
        // real size. The limits come to 1264 wide (1280 - 16) and 648 high (720 - 32 - 40).
        const QSize smallest = w.minimumSizeHint();
        // 1280 x 720 less a desktop panel (32) and the title bar (40).
        QVERIFY2(
            smallest.width() <= 1280 - 16 && smallest.height() <= 720 - 32 - 40,
            qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
        w.show();
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        // Each way, inside the screen's room, or as small as it can be.
        const bool widthFits = w.width() <= room.width() || w.width() == smallest.width();
        // The available geometry leaves out the panels but not the window's own title bar, hence
        // the 40 taken off. The second half of the condition lets the test pass on a screen
        // smaller than the window's minimum.
        const bool heightFits = w.height() <= room.height() - 40 || w.height() == smallest.height();
        QVERIFY2(widthFits && heightFits, qPrintable(QStringLiteral("%1 x %2 in %3 x %4")
                                                         .arg(w.width())
                                                         .arg(w.height())
                                                         .arg(room.width())
                                                         .arg(room.height())));
        // The window is now given exactly the smallest room allowed, to see how the layout shares
        // it out.
        w.resize(1280 - 16, 720 - 32 - 40);
        QVERIFY(w.statusBar()->isVisible());
        // QRect::bottom() is top + height - 1, so for a bar that ends on the last row it equals
        // the window's height less one. The strict comparison means wholly inside.
        QVERIFY(w.statusBar()->geometry().bottom() < w.height());
        QVERIFY(w.centralWidget()->geometry().bottom() <= w.statusBar()->geometry().top());
    }

    void typingCountsBytesLeft() {
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        w.show();
        auto* question = child<QPlainTextEdit>(w, "E_Question");
        question->setFocus();
        type(question, QStringLiteral("Capitale ?"));
        // "Capitale ?" takes 10 bytes, and 255 - 10 leaves 245.
        QCOMPARE(text(w, "L_Reste_Q"), QStringLiteral("245 caractères restants"));
        auto* p1 = child<QLineEdit>(w, "E_Prop1");
        type(p1, QStringLiteral("Paris €"));
        // "Paris €" is 7 characters and counts as 7 bytes, since the euro sign is one byte in the
        // questionnaire's code page: 108 - 7 = 101. Counted in UTF-8 it would take 9, as the sign
        // needs three there.
        QCOMPARE(text(w, "L_Reste1"), QStringLiteral("101 caractères restants"));
        // The questionnaire holds code page bytes, not Unicode: the euro sign is stored as 0x80.
        // The fields and previews convert it back for display.
        QCOMPARE(w.questionnaire().questions[0].proposals[0].text, std::string("Paris \x80"));
        QVERIFY(w.isModified());
        // The previews follow.
        QVERIFY(text(w, "Apercu_Eleve").contains(QStringLiteral("1. Paris €")));
        auto* grid = child<QTableWidget>(w, "Apercu_Grille");
        QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("1-Capitale ?"));
        QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("Paris €"));
        QVERIFY(
            text(w, "L_Avertissements").contains(QStringLiteral("Aucune proposition correcte.")));
        // Ticking the box must both clear the warning and fill the third column of the proposal's
        // row in the grid.
        child<QCheckBox>(w, "CB_Correcte1")->click();
        QVERIFY(!text(w, "L_Avertissements").contains(QStringLiteral("Aucune")));
        QCOMPARE(grid->item(1, 2)->text().trimmed().isEmpty(), false);
    }

    void characterOutsideTheCodePageIsRefusedAsTyped() {
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        w.show();
        auto* p1 = child<QLineEdit>(w, "E_Prop1");
        type(p1, QStringLiteral("Pi"));
        type(p1, QStringLiteral("π"));
        QCOMPARE(p1->text(), QStringLiteral("Pi"));
        // The field and the questionnaire are both checked, because a refused character must reach
        // neither of them.
        QCOMPARE(w.questionnaire().questions[0].proposals[0].text, std::string("Pi"));
        QVERIFY2(text(w, "L_Refus").contains(QStringLiteral("« π » (U+03C0)")),
                 qPrintable(text(w, "L_Refus")));
        // Typing goes on where it was.
        type(p1, QStringLiteral("e"));
        QCOMPARE(p1->text(), QStringLiteral("Pie"));
        // The refusal message lasts only until the next accepted character, which clears it.
        QVERIFY(text(w, "L_Refus").isEmpty());

        // A paste that would not fit is refused whole, never cut.
        p1->selectAll();
        // The first x replaces the selected "Pie", so exactly 108 characters are entered. That is
        // the full length of a proposal, and the counter reaches 0 without a refusal.
        QTest::keyClicks(p1, QString(108, QLatin1Char('x')));
        QCOMPARE(text(w, "L_Reste1"), QStringLiteral("0 caractères restants"));
        type(p1, QStringLiteral("y"));
        QCOMPARE(p1->text(), QString(108, QLatin1Char('x')));
        QVERIFY(text(w, "L_Refus").contains(QStringLiteral("108 caractères")));

        // A line break in the question's text.
        auto* question = child<QPlainTextEdit>(w, "E_Question");
        question->setFocus();
        type(question, QStringLiteral("Une"));
        // Return is sent as a key, not as text, since a plain text edit would turn it into a new
        // paragraph. It has to be refused with its own message and the text left on one line.
        QTest::keyClick(question, Qt::Key_Return);
        QCOMPARE(question->toPlainText(), QStringLiteral("Une"));
        QVERIFY(text(w, "L_Refus").contains(QStringLiteral("sans saut de ligne")));
    }

    void questionAndProposalCommands() {
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        w.show();
        auto* list = child<QListWidget>(w, "Liste_Q");
        auto* question = child<QPlainTextEdit>(w, "E_Question");
        type(question, QStringLiteral("A"));
        // Adding also selects the new question, so the "B" typed next goes into it and not into
        // the first one.
        child<QPushButton>(w, "B_AJOUTER_Q")->click();
        type(question, QStringLiteral("B"));
        child<QPushButton>(w, "B_DUPLIQUER_Q")->click();
        QCOMPARE(list->count(), 3);
        // The list is now A, B, B with the copy selected at index 2. Two moves up carry it past
        // the other B and then past A, giving B, A, B with the selection following it to index 0.
        QCOMPARE(w.currentQuestion(), 2);
        child<QPushButton>(w, "B_MONTER_Q")->click();
        child<QPushButton>(w, "B_MONTER_Q")->click();
        QCOMPARE(w.currentQuestion(), 0);
        QCOMPARE(w.questionnaire().questions[0].text, std::string("B"));
        QCOMPARE(w.questionnaire().questions[1].text, std::string("A"));
        // Deleting asks first; "Non" keeps the question.
        child<QPushButton>(w, "B_SUPPRIMER_Q")->click();
        QCOMPARE(list->count(), 3);
        // The answer is queued only now, so the click above met an empty queue and kept the
        // question. This one removes the first of B, A, B and leaves A, B.
        prompts.answers.push_back(true);
        child<QPushButton>(w, "B_SUPPRIMER_Q")->click();
        QCOMPARE(list->count(), 2);
        QCOMPARE(w.questionnaire().questions[0].text, std::string("A"));

        // Proposals: the command acts on the proposal last focused.
        type(child<QLineEdit>(w, "E_Prop1"), QStringLiteral("un"));
        child<QCheckBox>(w, "CB_Correcte1")->click();
        auto* p2 = child<QLineEdit>(w, "E_Prop2");
        // Clicking a command button can take the focus away from the field, so the window has to
        // remember which proposal had it. Here that is the second.
        p2->setFocus();
        type(p2, QStringLiteral("deux"));
        child<QPushButton>(w, "B_MONTER_P")->click();
        // The reference is taken after the move and read only until the next command, which
        // changes the list of proposals. Later checks go through questionnaire() again.
        const auto& ps = w.questionnaire().questions[0].proposals;
        QCOMPARE(ps[0].text, std::string("deux"));
        QCOMPARE(ps[1].text, std::string("un"));
        // The correct flag travels with its proposal: "un" was ticked in first place and is still
        // correct in second, so the tick has moved to the second box.
        QVERIFY(ps[1].correct);
        QCOMPARE(child<QLineEdit>(w, "E_Prop1")->text(), QStringLiteral("deux"));
        QVERIFY(child<QCheckBox>(w, "CB_Correcte2")->isChecked());
        child<QPushButton>(w, "B_DUPLIQUER_P")->click();
        // The moved proposal is still the current one, so its copy gives deux, deux, un. Deleting
        // either copy brings "un" back to index 1, which is what the next check reads.
        QCOMPARE(w.questionnaire().questions[0].proposals[1].text, std::string("deux"));
        child<QPushButton>(w, "B_SUPPRIMER_P")->click();
        QCOMPARE(w.questionnaire().questions[0].proposals[1].text, std::string("un"));

        // Twenty questions at most.
        while (list->count() < 20) {
            // The loop starts from two questions and ends because each click adds one. At 20 the
            // two commands that add a question must be disabled.
            child<QPushButton>(w, "B_AJOUTER_Q")->click();
        }
        QVERIFY(!child<QPushButton>(w, "B_AJOUTER_Q")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "B_DUPLIQUER_Q")->isEnabled());
    }

    void everyControlHasAnAccessibleName() {
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        // This goes through the whole widget tree of a window that is not shown, so pages that are
        // not in front are covered without switching tabs.
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (qobject_cast<QLineEdit*>(c) || qobject_cast<QPlainTextEdit*>(c) ||
                qobject_cast<QCheckBox*>(c) || qobject_cast<QPushButton*>(c) ||
                qobject_cast<QListWidget*>(c) || qobject_cast<QTableWidget*>(c)) {
                // A control whose parent is a line edit is an inner part of that field, which is
                // checked on its own account.
                if (c->parent() && qobject_cast<QLineEdit*>(c->parent())) {
                    continue;
                }
                // A push button may do with its visible text, which Qt gives as its name. The
                // other kinds need an explicit accessible name. The test stops at the first
                // control that has neither and prints its object name.
                QVERIFY2(!c->accessibleName().isEmpty() ||
                             (qobject_cast<QPushButton*>(c) &&
                              !qobject_cast<QPushButton*>(c)->text().isEmpty()),
                         qPrintable(c->objectName()));
            }
        }
    }

    void savingKeepsBytesWarnsAboutSheetsAndWritesTheScale() {
        TempFolder folder;
        samples::writeSampleClass(folder.path());
        const std::string path = folder.prefix() + "GEO.QCM";
        const std::string before = readText(path);
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        w.show();
        QVERIFY(w.openFile(path));
        QCOMPARE(text(w, "L_Note_Parfaite"), QStringLiteral("Note d'une feuille parfaite : 18.00"));
        QCOMPARE(child<QListWidget>(w, "Liste_Notes")->count(), 8);
        // The grid's preview numbers a question as the reviewer does.
        child<QListWidget>(w, "Liste_Q")->setCurrentRow(1);
        QCOMPARE(child<QTableWidget>(w, "Apercu_Grille")->item(1, 0)->text(),
                 QStringLiteral("2-Quels fleuves traversent la France ?"));
        child<QListWidget>(w, "Liste_Q")->setCurrentRow(0);
        // Saved unchanged: same bytes, nothing asked.
        QVERIFY(w.saveCommand());
        QVERIFY(prompts.asked.empty());
        QCOMPARE(readText(path), before);

        // A key fixed: the class is re-marked, and the save says so first.
        const QString aliceBefore = child<QListWidget>(w, "Liste_Notes")->item(0)->text();
        child<QCheckBox>(w, "CB_Correcte2")->click(); // Paris no longer correct
        child<QCheckBox>(w, "CB_Correcte1")->click(); // Lyon correct
        QVERIFY(child<QListWidget>(w, "Liste_Notes")->item(0)->text() != aliceBefore);
        // No answer is queued, so the save is declined: the command returns false and the file
        // must still hold its old bytes. The count of one below also shows that the unchanged save
        // asked nothing.
        QVERIFY(!w.saveCommand()); // "Non"
        QCOMPARE(prompts.asked.size(), std::size_t{1});
        QVERIFY(prompts.asked[0].contains(QStringLiteral("8 fichiers de réponses")));
        QCOMPARE(readText(path), before);
        prompts.answers.push_back(true);
        QVERIFY(w.saveCommand());
        QVERIFY(!w.isModified());
        const std::string after = readText(path);
        QCOMPARE(after.size(), before.size());
        // The correct flags of the first two proposals are single bytes 110 apart, at 583 and 693.
        // Lyon's becomes 1 and Paris's 0. The size and all that follows byte 693 stay as they
        // were.
        QCOMPARE(static_cast<unsigned char>(after[583]), 1u);
        QCOMPARE(static_cast<unsigned char>(after[693]), 0u);
        QCOMPARE(after.substr(694), before.substr(694));
        // The backup holds the file as it was just before this save.
        QCOMPARE(readText(backupPathOf(path)), before);

        // A coefficient typed the French way.
        auto* bad = child<QLineEdit>(w, "E_Mauvaise");
        bad->selectAll();
        type(bad, QStringLiteral("-0,25"));
        // A new coefficient changes the marks as a corrected key does, so each such save needs its
        // own answer queued beforehand.
        prompts.answers.push_back(true);
        QVERIFY(w.saveCommand());
        // The scale file is written with points whatever the fields show: "-0,25" typed in
        // E_Mauvaise comes out as -0.25 after the tilde.
        QCOMPARE(readText(folder.path() / "GEO.BAR"), std::string("1&-0.5~-0.25#-0.5\r\n"));
        // The fields keep the comma the teacher typed, in every field.
        QCOMPARE(bad->text(), QStringLiteral("-0,25"));
        QCOMPARE(child<QLineEdit>(w, "E_Aide")->text(), QStringLiteral("-0,5"));
        // A point typed again: the point, read the same.
        bad->selectAll();
        type(bad, QStringLiteral("-0.75"));
        prompts.answers.push_back(true);
        QVERIFY(w.saveCommand());
        QCOMPARE(readText(folder.path() / "GEO.BAR"), std::string("1&-0.5~-0.75#-0.5\r\n"));
        // The last separator typed applies to all the fields. E_Aide was not touched, yet it goes
        // from "-0,5" back to "-0.5".
        QCOMPARE(child<QLineEdit>(w, "E_Aide")->text(), QStringLiteral("-0.5"));
        // Not a number: no save.
        bad->selectAll();
        type(bad, QStringLiteral("moins un"));
        // No answer is queued because none is needed: the coefficient is rejected, and the user is
        // told so through the prompts.
        QVERIFY(!w.saveCommand());
        QVERIFY(prompts.said.back().contains(QStringLiteral("coefficient")));
    }

    // Handed-in sheets hold answers by question and proposal number: no
    // command that renumbers them while they exist; a new name instead.
    void structuralEditsWaitForANewNameWhileSheetsExist() {
        TempFolder folder;
        samples::writeSampleClass(folder.path());
        const std::string path = folder.prefix() + "GEO.QCM";
        const std::string before = readText(path);
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        w.show();
        QVERIFY(w.openFile(path));
        // These three are copies, not references, so they keep the values from before the commands
        // and can be compared with the window's state after each one.
        const auto questions = w.questionnaire().questions.size();
        const auto firstText = w.questionnaire().questions[0].proposals[0].text;
        const auto secondText = w.questionnaire().questions[1].proposals[0].text;
        // A question in the middle, its second proposal: every command is on.
        child<QListWidget>(w, "Liste_Q")->setCurrentRow(1);
        w.activateWindow();
        // Focus only takes effect in an active window, and activation can arrive later through the
        // event loop. Without the wait, the second proposal might not become the one the proposal
        // commands act on.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        child<QLineEdit>(w, "E_Prop2")->setFocus();
        const char* commands[] = {
            "B_AJOUTER_Q", "B_SUPPRIMER_Q", "B_MONTER_Q", "B_DESCENDRE_Q", "B_DUPLIQUER_Q",
            "B_AJOUTER_P", "B_SUPPRIMER_P", "B_MONTER_P", "B_DESCENDRE_P", "B_DUPLIQUER_P"};
        for (const char* name : commands) {
            // The record is emptied at each turn, so that exactly one entry means this command
            // asked, and asked once.
            prompts.asked.clear();
            auto* command = child<QPushButton>(w, QLatin1String(name));
            QVERIFY2(command->isEnabled(), name);
            command->click(); // "Non" to the new name
            QCOMPARE(prompts.asked.size(), std::size_t{1});
            QVERIFY2(prompts.asked[0].startsWith(QStringLiteral(
                         "Feuilles déjà remises: 8 fichiers de réponses de GEO.QCM se trouvent")),
                     qPrintable(prompts.asked[0]));
            QVERIFY(prompts.asked[0].contains(QStringLiteral("sous un autre nom")));
            QCOMPARE(w.questionnaire().questions.size(), questions);
            QCOMPARE(w.questionnaire().questions[0].proposals[0].text, firstText);
        }
        // A file dialog leaves its starting folder in this list, so an empty list shows that none
        // was opened.
        QVERIFY(prompts.folders.empty()); // no save dialog either
        QVERIFY(!w.isModified());
        // A text stays free to change, without a word.
        prompts.asked.clear();
        // This goes into the first proposal of the second question, still selected, and makes it
        // secondText followed by "!". The edit stays unsaved until the copy below is written.
        type(child<QLineEdit>(w, "E_Prop1"), QStringLiteral("!"));
        QVERIFY(w.isModified());
        QVERIFY(prompts.asked.empty());

        // "Oui", then a new name: saved there with the text changed, and the
        // insertion made in the new questionnaire only.
        const std::string copy = folder.prefix() + "GEO2.QCM";
        prompts.answers.push_back(true);
        prompts.files.push_back(copy);
        // The order matters: the questionnaire, text edit included, is first saved under the new
        // name, then the window moves to that file, and only then is the question added.
        child<QPushButton>(w, "B_AJOUTER_Q")->click();
        QCOMPARE(w.path(), copy);
        QCOMPARE(w.questionnaire().questions.size(), questions + 1);
        QCOMPARE(readText(path), before);
        // The copy is as large as the original, so the added question is still only in memory. The
        // extra "!" adds nothing to the size, as it fits inside the record.
        QCOMPARE(readText(copy).size(), before.size());
        QCOMPARE(openQuestionnaire(copy).questionnaire->questions[1].proposals[0].text,
                 secondText + "!");
        // The new questionnaire has no sheets: the next command asks nothing.
        prompts.asked.clear();
        child<QPushButton>(w, "B_MONTER_Q")->click();
        QVERIFY(prompts.asked.empty());
    }

    // Before a save that re-marks the class, each sheet's mark before and after.
    void theSaveListsEachSheetsMarkBeforeAndAfter() {
        TempFolder folder;
        samples::writeSampleClass(folder.path());
        const std::string path = folder.prefix() + "GEO.QCM";
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        w.show();
        QVERIFY(w.openFile(path));
        auto* good = child<QLineEdit>(w, "E_Bonne");
        good->selectAll();
        // Doubling the coefficient for a good answer doubles a perfect sheet, so Alice goes from
        // 18.00 to 36.00.
        type(good, QStringLiteral("2"));
        // With no answer queued the save is declined, but the question has been recorded by then,
        // and its text is what this test reads.
        QVERIFY(!w.saveCommand());
        QCOMPARE(prompts.asked.size(), std::size_t{1});
        const QString& box = prompts.asked[0];
        QVERIFY2(box.contains(QStringLiteral("Note du barème de chaque feuille, avant → après :\n"
                                             "Alice Durand (ALICE.REP) : 18.00 → 36.00\n")),
                 qPrintable(box));
        QVERIFY(box.contains(QStringLiteral("Inès Moreau (INES.REP) : 0.00 → 3.50")));
        QVERIFY(box.endsWith(QStringLiteral("\n\nEnregistrer ?")));
    }

    void openDialogStartsInTaloraOfTheDriveMapAndImportsFromTheWindow() {
        TempFolder drive;
        std::filesystem::create_directories(drive.path() / "TALORA");
        // The variable maps drive C to the temporary folder. It is set before the window is built
        // and removed after the import, so that the tests that follow do not see it.
        qputenv("TALORA_DRIVES", QByteArray("C=") + drive.path().c_str());
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        // With no file queued the dialog counts as cancelled, yet the folder it started in is
        // still recorded.
        w.openCommand(); // cancelled
        QCOMPARE(prompts.folders.back(), QString::fromStdString(drive.prefix() + "TALORA"));
        const std::string bank =
            drive.write("TALORA/banque.gift", std::string("Q ? {=oui ~non}\n\nCourte {=x}\n"));
        prompts.files.push_back(bank);
        w.importCommand();
        qunsetenv("TALORA_DRIVES");
        QCOMPARE(w.questionnaire().questions.size(), std::size_t{1});
        QVERIFY(w.isModified());
        QVERIFY(w.path().empty());
        QVERIFY2(prompts.said.back().contains(QStringLiteral(
                     "Ligne 3 : question laissée de côté, question à réponse courte, pas à "
                     "choix multiple.")),
                 qPrintable(prompts.said.back()));
        QCOMPARE(child<QLineEdit>(w, "E_Prop1")->text(), QStringLiteral("oui"));
    }

    void importRunsWithAProgressBarThatCancels() {
        TempFolder folder;
        const std::string bank =
            folder.write("banque.gift", std::string("Q ? {=oui ~non}\n\nR ? {~a =b}\n"));
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        const auto before = w.questionnaire().questions.size();
        prompts.files.push_back(bank);
        // A cancelled import must leave no trace: same questions, not marked as modified, a
        // message to say so, and the progress bar closed all the same.
        prompts.cancelProgress = true;
        w.importCommand();
        QCOMPARE(w.questionnaire().questions.size(), before);
        QVERIFY(!w.isModified());
        QCOMPARE(prompts.said.back(), QStringLiteral("Importation: Importation annulée : le "
                                                     "questionnaire n'a pas changé."));
        QCOMPARE(prompts.progressClosed, 1);
        // Not cancelled: the import is taken, and the bar closed.
        prompts.cancelProgress = false;
        prompts.files.push_back(bank);
        w.importCommand();
        QCOMPARE(w.questionnaire().questions.size(), std::size_t{2});
        // The record is not cleared between the two runs, so front() is the earliest value shown
        // in either. progressClosed adds up in the same way, one for each run.
        QCOMPARE(prompts.progressShown.front(), 0);
        QCOMPARE(prompts.progressClosed, 2);
        // A file too large for a bank is refused as the command line refuses it.
        const std::string large = folder.write("immense.gift", std::string());
        // The file is stretched to one byte over the limit without writing its content, which is
        // enough to be refused on its size.
        std::filesystem::resize_file(large, MaxBankBytes + 1);
        prompts.answers.push_back(true); // the unsaved import may go
        prompts.files.push_back(large);
        w.importCommand();
        QCOMPARE(prompts.said.back(),
                 QStringLiteral("Erreur: Le fichier ") + QString::fromStdString(large) +
                     QStringLiteral(" fait plus de 64 Mo : c'est trop pour une banque de "
                                    "questions, il n'est pas lu."));
        // The refusal comes before anything is replaced, so the two questions imported earlier are
        // still there, even though the user agreed to let them go.
        QCOMPARE(w.questionnaire().questions.size(), std::size_t{2});
    }

    void newQuestionnaireSavedAsGetsItsNameAndScale() {
        TempFolder folder;
        PresetEditorPrompts prompts;
        EditorWindow w(prompts);
        type(child<QPlainTextEdit>(w, "E_Question"), QStringLiteral("Été ?"));
        type(child<QLineEdit>(w, "E_Prop1"), QStringLiteral("chaud"));
        child<QCheckBox>(w, "CB_Correcte1")->click();
        prompts.files.push_back(folder.prefix() + "saison");
        // With no path yet, the save takes a name from the file dialog. The name was given without
        // an extension, so .QCM is added, and the scale file takes the same base name with .BAR.
        QVERIFY(w.saveCommand());
        QCOMPARE(w.path(), folder.prefix() + "saison.QCM");
        const std::string bytes = readText(folder.path() / "saison.QCM");
        QCOMPARE(bytes.size(), QuestionRecordSize);
        // The record starts with the length of the text and then its code page bytes: 5 for "Été
        // ?", with É as C9 and é as E9. The explicit count of 6 covers the length byte and the
        // five characters.
        QCOMPARE(bytes.substr(0, 6), std::string("\x05\xC9t\xE9 ?", 6));
        QCOMPARE(readText(folder.path() / "saison.BAR"), std::string("1&0~-1#-0.5\r\n"));
    }
};

// The macro supplies main() with a QApplication and runs the private slots as tests. The .moc file
// is included below it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
