// What the windows show of a pupil's file: as text, never obeyed; cut where
// it does not fit with the whole of it in a tool tip; each sheet from its
// first row; the print button leaves the cursor alone.
#include "gui_fixture.h"

#include "class_view.h"
#include "plain_text.h"
#include "printing_commands.h"
#include "qt_message_boxes.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

using namespace talora;
using namespace talora::testing;
using samples::Question;
using samples::Sheet;
using samples::ticks;

namespace {

// These 33 characters would turn into a large red X if a widget took them as rich text.
const QString Markup = QStringLiteral("<h1><font color=red>X</font></h1>");

// Numbers the questions from 1, so questions(2, "Question") gives "Question 1" and "Question 2",
// each with "oui" flagged true and "non" flagged false.
std::vector<Question> questions(int count, const std::string& text = "Question") {
    std::vector<Question> out;
    for (int q = 1; q <= count; ++q) {
        out.push_back({text + " " + std::to_string(q), {{"oui", true}, {"non", false}}});
    }
    return out;
}

// Gives the sheet one tick value per question, the same for all: sheetOf("Alice", 20) holds 20
// times ticks({1}). The count must not be negative, since the cast to std::size_t would make it
// huge.
Sheet sheetOf(const std::string& pupil, int answers, const std::string& questionnaire = "C.QCM") {
    Sheet sheet;
    sheet.pupil = pupil;
    sheet.questionnaire = questionnaire;
    sheet.answers = std::string(static_cast<std::size_t>(answers), ticks({1}));
    return sheet;
}

// The tool tip an item view shows for a cell, by the event Qt sends it.
QString cellToolTip(QTableWidget& view, int row, int column) {
    QToolTip::hideText();
    // The rectangle is in the viewport's coordinates, so the event goes to the viewport and not to
    // the table. sendEvent returns once the event is handled, which lets the tip be read straight
    // after.
    const QRect rect = view.visualRect(view.model()->index(row, column));
    QHelpEvent event(QEvent::ToolTip, rect.center(), view.viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(view.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class TextsTest : public QObject {
    Q_OBJECT
    TempFolder driveC;

private slots:
    // Qt Test runs this once before the other slots, so the variable is set before any window is
    // built.
    void initTestCase() {
        qputenv("TALORA_DRIVES", QByteArray::fromStdString("C=" + driveC.path().string()));
    }

    // The same markup goes in as question text and as pupil's name, with tags in the start and
    // help fields too, then is looked for in the main window, the results dialog and the class
    // dialog.
    void pupilsTextsShownAsText() {
        Windows w;
        const std::string markup = Markup.toStdString();
        const auto qcm = w.put("C.QCM", samples::questionnaireFile(questions(2, markup)));
        Sheet sheet = sheetOf(markup, 2);
        sheet.start = "<b>22/12</b>";
        sheet.helpCalls = "<i>3</i>";
        w.put("A.REP", samples::answerFile(sheet));
        w.view(qcm);
        QVERIFY(w.boxes.boxes.empty());
        for (QLabel* label :
             {w.main.Nom_Qcm, w.main.Nom_Rpp, w.main.Nom, w.main.Debut, w.main.Fin}) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // The label may cut the end of the name, so only the first 25 of its 33 characters are
        // compared.
        QCOMPARE(w.main.Nom->text().left(Markup.size() - 8), Markup.left(Markup.size() - 8));
        QCOMPARE(w.main.Debut->text(), QStringLiteral("<b>22/12</b>"));
        // The grid puts "1-" before the question, and the last " 1" is the number that questions()
        // added.
        QCOMPARE(w.cell(1, 0), QStringLiteral("1-") + Markup + QStringLiteral(" 1"));

        // The answer plays the user and must be set before the click on Button1 that brings the
        // dialog up.
        w.results.setAnswer([](ModalDialog& d) {
            auto& r = static_cast<TE_Result&>(d);
            QCOMPARE(r.A->textFormat(), Qt::PlainText);
            // The label shows plain characters, but a tool tip is read as HTML here, so the tags
            // have to arrive in it escaped.
            QVERIFY(r.A->toolTip().contains(QStringLiteral("&lt;i&gt;3&lt;/i&gt;")));
            r.BitBtn1->click();
        });
        w.main.Button1->click();

        // A tool tip that looks like markup is still shown as its characters.
        QCOMPARE(plainToolTip(Markup),
                 QStringLiteral("<p style='white-space:pre'>&lt;h1&gt;&lt;font "
                                "color=red&gt;X&lt;/font&gt;&lt;/h1&gt;</p>"));
        // An empty text must give an empty tip and not an empty paragraph, as Qt shows no tip for
        // an empty string.
        QCOMPARE(plainToolTip(QString()), QString());

        // The class dialog's labels and cells.
        TE_Classe classe(w.context);
        // Stays at -1 if the dialog never runs its answer, so the comparison with 0 below also
        // proves that the labels were looked at.
        int richLabels = -1;
        classe.setAnswer([&richLabels](ModalDialog& d) {
            richLabels = 0;
            for (QLabel* label : d.findChildren<QLabel*>()) {
                // L_Legende is the one label exempt from the plain text rule; any other that is
                // not plain is counted.
                if (label->objectName() != QLatin1String("L_Legende") &&
                    label->textFormat() != Qt::PlainText) {
                    ++richLabels;
                }
            }
            d.done(QDialog::Accepted);
        });
        QVERIFY(classe.showClass(qcm));
        QCOMPARE(richLabels, 0);
    }

    void longTextsCutWithTheWholeInATip() {
        Windows w;
        // What is cut depends on the labels' real widths, so the window gets a fixed size and is
        // shown before the sheet is loaded.
        w.main.resize(640, 480);
        w.main.show();
        const auto qcm = w.put("C.QCM", samples::questionnaireFile(questions(1)));
        const std::string name =
            "Marie-Charlotte de La Tour d'Auvergne-Lauraguais " + std::string(40, 'x');
        Sheet sheet = sheetOf(name, 1);
        sheet.start = "lundi 22 décembre 2026 à 09 h 00 min 00 s, salle des fêtes de la mairie";
        sheet.end = sheet.start;
        const std::string file = std::string(60, 'A') + "-fin.REP";
        w.put(file, samples::answerFile(sheet));
        w.view(qcm);
        QVERIFY(w.boxes.boxes.empty());

        const QString fullName = QString::fromStdString(name);
        QVERIFY(w.main.Nom->text().endsWith(QChar(0x2026)));
        // The ellipsis is a single character, so chopped(1) leaves just the part of the name that
        // was kept, and that must be the beginning of the whole name.
        QVERIFY(fullName.startsWith(w.main.Nom->text().chopped(1)));
        QVERIFY(w.main.Nom->toolTip().contains(fullName));
        QVERIFY(w.main.Nom->toolTip().contains(QStringLiteral("Nom de l'élève")));
        // A screen reader gets the whole name even where the label shows it cut.
        QCOMPARE(w.main.Nom->accessibleName(), fullName);
        // The date's start shows: the year is never the part cut away.
        QVERIFY(w.main.Debut->text().startsWith(QStringLiteral("lundi 22 décembre 2026")));
        QVERIFY(w.main.Debut->text().endsWith(QChar(0x2026)));
        QVERIFY(w.main.Debut->toolTip().contains(QString::fromStdString(sheet.start)));
        // A file name keeps its start and its end.
        QVERIFY(w.main.Nom_Rpp->text().startsWith(QStringLiteral("AAA")));
        QVERIFY(w.main.Nom_Rpp->text().endsWith(QStringLiteral("-fin.REP")));
        QVERIFY(w.main.Nom_Rpp->toolTip().contains(QString::fromStdString(file)));
        // What fits keeps its hint only.
        QCOMPARE(w.main.Nom_Qcm->text(), QStringLiteral("C.QCM"));
        QVERIFY(!w.main.Nom_Qcm->toolTip().contains(QStringLiteral("C.QCM")));

        // A cell its column cuts gives its whole text; one that fits, nothing.
        const QString question = w.cell(1, 0);
        w.main.tableau->setColumnWidth(0, 40);
        QCOMPARE(cellToolTip(*w.main.tableau, 0, 0), plainToolTip(question));
        // Builds the style option afresh at each call, with the cell's present rectangle and font,
        // so the same question can be put at a width of 40 and again at 400.
        const auto cut = [&w] {
            QStyleOptionViewItem option;
            option.initFrom(w.main.tableau);
            const QModelIndex index = w.main.tableau->model()->index(0, 0);
            option.rect = w.main.tableau->visualRect(index);
            option.font = w.main.tableau->font();
            return CutCellToolTips::isCut(option, index, w.main.tableau);
        };
        QVERIFY(cut());
        w.main.tableau->setColumnWidth(0, 400);
        QVERIFY(!cut());
    }

    void eachSheetFromItsFirstRow() {
        Windows w;
        w.main.resize(640, 480);
        w.main.show();
        const auto qcm = w.put("C.QCM", samples::questionnaireFile(questions(20)));
        w.put("A.REP", samples::answerFile(sheetOf("Alice", 20)));
        w.put("B.REP", samples::answerFile(sheetOf("Bruno", 20)));
        w.view(qcm);
        QScrollBar* bar = w.main.tableau->verticalScrollBar();
        // Without something to scroll, the bar would stand at 0 anyway and the checks below would
        // prove nothing.
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        w.main.tableau->horizontalScrollBar()->setValue(
            w.main.tableau->horizontalScrollBar()->maximum());
        w.main.SBNext->click();
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Bruno"));
        QCOMPARE(bar->value(), 0);
        QCOMPARE(w.main.tableau->horizontalScrollBar()->value(), 0);

        // Scrolls down again before the second case: a sheet of another questionnaire, in another
        // folder, instead of the next sheet of the same one. The table keeps its scroll bar
        // throughout, so the pointer stays good.
        bar->setValue(bar->maximum());
        const auto other = w.put("D/C.QCM", samples::questionnaireFile(questions(20)));
        w.put("D/C.REP", samples::answerFile(sheetOf("Chloé", 20)));
        w.main.Button2->click();
        w.view(other);
        QCOMPARE(w.main.Nom->text(), QStringLiteral("Chloé"));
        QCOMPARE(bar->value(), 0);
    }

    void printButtonLeavesTheCursorAlone() {
        Windows w;
        const auto qcm = w.put("C.QCM", samples::questionnaireFile(questions(2)));
        w.put("A.REP", samples::answerFile(sheetOf("Alice", 2)));
        wirePrinting(w.main, "trace:" + w.folder.prefix() + "trace.txt");
        w.view(qcm);
        // Qt keeps override cursors on a stack. The hand put here must still be on top after the
        // click, which shows that printing neither removed it nor left another over it.
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        w.main.SBPrint->click();
        QVERIFY(w.boxes.boxes.empty());
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        QApplication::restoreOverrideCursor();
        // One restore empties the stack, so the click left no cursor beneath the hand either.
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // A report that fails: the box's main text as ever, the printer's reason
    // in French as its detailed text.
    void aFailedReportTellsThePrintersReason() {
        Windows w;
        const auto qcm = w.put("C.QCM", samples::questionnaireFile(questions(2)));
        w.put("A.REP", samples::answerFile(sheetOf("Alice", 2)));
        // "fichier" is an ordinary file, so no folder can be made beneath it and the report's
        // destination is bound to fail.
        const std::string blocked = w.put("fichier", "x") + "/rapports";
        wirePrinting(w.main, "pdf:" + blocked);
        w.view(qcm);
        w.main.SBPrint->click();
        QCOMPARE(w.boxes.boxes.size(), std::size_t{1});
        const MessageBoxRequest& box = w.boxes.boxes[0];
        QCOMPARE(box.caption, std::string("TALOVUE"));
        QCOMPARE(box.text, std::string("Erreur dans la procédure \"Corrige_Imprime\""));
        QCOMPARE(QString::fromStdString(w.boxes.details[0]),
                 QString::fromStdString("Le dossier « " + blocked +
                                        " » n'existe pas et n'a pas pu être créé."));
        // RecordingBoxes keeps the detail apart and clears it in the recorded request, so it is
        // put back before the real box is built from it.
        MessageBoxRequest withDetail = box;
        withDetail.detail = w.boxes.details[0];
        // The Qt box is only built and read, never run, so nothing waits for a user.
        const auto shown = makeMessageBox(withDetail, nullptr);
        QCOMPARE(shown->text(), QString::fromStdString(box.text));
        QCOMPARE(shown->detailedText(), QString::fromStdString(withDetail.detail));
    }
};

// Creates the QApplication that widgets need, then runs the private slots in the order they are
// declared.
QTEST_MAIN(TextsTest)
#include "texts_test.moc"
