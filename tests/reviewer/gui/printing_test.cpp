// The main window's printing choices: the printer set-up whose choice the
// next reports take for the rest of the session, the print preview drawn by
// the report's own code, and the box that offers a PDF file when no printer
// exists. Every dialog is answered through its seam.
#include "gui_fixture.h"

#include "device_printer.h"
#include "marking/messages.h"
#include "printer.h"
#include "printing_commands.h"
#include "save_dialog.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include <filesystem>

using namespace talora;
using namespace talora::testing;
using samples::ticks;

namespace {

// Wires printing into the main window with a given spec and answers the set-up, the PDF offer and
// the printer check from the fields below. The preview seam is left as wired; a test that needs it
// sets its own. The lambdas capture this, so the object must stay where it was built.
struct PrintingWindows : Windows {
    std::string qcm;
    // One entry for each opening of the set-up, cancelled ones included, so its size counts
    // openings rather than choices.
    std::vector<std::pair<std::string, bool>> setUps; // --printer text shown, PDF first
    // Taken from the front, one for each opening. An empty queue or a nullopt entry is a cancelled
    // dialog.
    std::deque<std::optional<std::string>> choices;
    // Stays in force for each later opening until reset. When empty, the box keeps the value the
    // caller handed in.
    std::optional<bool> scaleMarkChoice; // the report tab's box as the teacher leaves it
    std::vector<std::string> offers;
    bool takePdf = false;
    bool printerExists = true;

    explicit PrintingWindows(const std::string& spec) {
        // The right answers are 2 for the first question, 1 and 2 for the second. Ana ticks 2 then
        // 1: two good, one forgotten. Bob ticks 1 then both: two good, one wrong, one forgotten.
        qcm = put("T.QCM", samples::questionnaireFile(
                               {{"Capitale ?", {{"Lyon"}, {"Paris", true}}},
                                {"Fleuves ?", {{"la Loire", true}, {"le Rhône", true}}}}));
        put("A.REP",
            samples::answerFile(
                {.pupil = "Ana", .questionnaire = "T.QCM", .answers = {ticks({2}), ticks({1})}}));
        put("B.REP", samples::answerFile({.pupil = "Bob",
                                          .questionnaire = "T.QCM",
                                          .answers = {ticks({1}), ticks({1, 2})}}));
        // Must come before the next line, which reaches through main.printing.session for the
        // dialogs to replace.
        wirePrinting(main, spec);
        PrintDialogs& d = main.printing.session->dialogs;
        // scaleMark is both input and output: it arrives with the current choice and leaves with
        // the teacher's. It is written before the answer is known, so a cancelled set-up can also
        // hand back a changed value, which the caller has to ignore.
        d.setUp = [this](QWidget*, const std::string& current, bool pdf, bool& scaleMark) {
            scaleMark = scaleMarkChoice.value_or(scaleMark);
            setUps.emplace_back(current, pdf);
            auto answer = choices.empty() ? std::nullopt : choices.front();
            if (!choices.empty()) {
                choices.pop_front();
            }
            return answer;
        };
        d.offerPdf = [this](QWidget*, const std::string& detail) {
            offers.push_back(detail);
            return takePdf;
        };
        d.printerExists = [this] { return printerExists; };
    }
    // A trace not yet written reads as empty, so titles() gives 0 for it and a test fails on its
    // count instead of on a file that cannot be read.
    std::string trace(const std::string& name) const {
        const auto path = folder.path() / name;
        return std::filesystem::exists(path) ? readText(path) : std::string();
    }
    // Counts the reports in a trace by their title lines. The word counts only at the start of a
    // line: "title Ana\ntext 70 100 title x\n" gives 1, as the second match follows a space.
    // Testing at == 0 first keeps trace[at - 1] from reading before the string.
    static int titles(const std::string& trace) {
        int n = 0;
        for (std::size_t at = 0; (at = trace.find("title ", at)) != std::string::npos; ++at) {
            n += at == 0 || trace[at - 1] == '\n';
        }
        return n;
    }
};

} // namespace

// Each test that needs the main window builds its own PrintingWindows, so a printer choice held
// "for the session" ends with the test that made it. Only driveC and the environment are shared by
// the whole run.
class PrintingTest : public QObject {
    Q_OBJECT
    TempFolder driveC;

private slots:
    void initTestCase() {
        // Qt Test runs this slot before the others, so the drive is in place when the first window
        // is built. driveC is a member so that its folder lasts as long as the variable that
        // points to it.
        qputenv("TALORA_DRIVES", QByteArray::fromStdString("C=" + driveC.path().string()));
    }

    void newControlsStandApartFromTheOldOnes() {
        PrintingWindows w("default");
        TE_FMAIN& m = w.main;
        QCOMPARE(m.SB_IMPRIMANTE->parentWidget(), m.Panel1);
        QCOMPARE(m.SB_IMPRIMANTE->geometry(), QRect(58, 2, 25, 25));
        QCOMPARE(m.SBApercu->parentWidget(), m.Panel3);
        QCOMPARE(m.SBApercu->geometry(), QRect(333, 2, 20, 20));
        QCOMPARE(m.SBImprimante->geometry(), QRect(365, 2, 20, 20));
        for (QToolButton* b : {m.SB_IMPRIMANTE, m.SBApercu, m.SBImprimante}) {
            QVERIFY(!b->accessibleName().isEmpty());
            QVERIFY(b->toolTip().contains(QStringLiteral("Ctrl+Maj+")));
            QVERIFY(!b->shortcut().isEmpty());
            QVERIFY(!b->icon().isNull());
            // findChildren also goes down into nested widgets. Geometry is relative to the parent,
            // so rectangles compare only between siblings; the parent check below drops the rest.
            for (const QWidget* other : b->parentWidget()->findChildren<QWidget*>()) {
                if (other != b && other->parentWidget() == b->parentWidget()) {
                    QVERIFY2(!other->geometry().intersects(b->geometry()),
                             qPrintable(other->objectName() + " / " + b->objectName()));
                }
            }
        }
        // The print tool bar's own buttons where they always were.
        QCOMPARE(m.SB_COR_TOUT->geometry(), QRect(28, 2, 25, 25));
        // Across the bar the buttons span 28 to 53, 58 to 83 and 90 to 115, so the new one fits
        // between the two old ones without touching either.
        QCOMPARE(m.SB_PRINTER->geometry(), QRect(90, 2, 25, 25));
        QVERIFY(m.SB_IMPRIMANTE->toolTip().endsWith(QStringLiteral("l'imprimante par défaut")));
        // Shown in printer mode only, with the correction runs.
        m.show();
        QVERIFY(!m.SB_IMPRIMANTE->isVisible());
        m.SB_PRINTER->click();
        QVERIFY(m.SB_IMPRIMANTE->isVisible());
        m.SB_PRINTER->click();
        QVERIFY(!m.SB_IMPRIMANTE->isVisible());
    }

    void theChoiceFeedsEveryLaterReport() {
        // An empty path joined with "unused" is just "unused", so the starting spec is
        // "trace:unused", the text the set-up is expected to receive below. The choice is made
        // before the first report, so nothing is printed to that file.
        PrintingWindows w("trace:" + (std::filesystem::path() / "unused").string());
        const std::string chosen = w.folder.prefix() + "choisie.txt";
        w.choices.push_back("trace:" + chosen);
        w.main.show();
        w.main.activateWindow();
        // Shortcuts reach only an active window; without this wait the key press below could be
        // lost.
        QVERIFY(QTest::qWaitForWindowActive(&w.main));
        w.main.SB_PRINTER->click();
        QTest::keyClick(&w.main, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        // Retries while events are processed, so the test holds even if the shortcut opens the
        // set-up a little after the key press.
        QTRY_COMPARE(int(w.setUps.size()), 1);
        QCOMPARE(w.setUps[0], (std::pair<std::string, bool>{"trace:unused", false}));
        QCOMPARE(w.main.printing.session->spec(), "trace:" + chosen);
        QVERIFY(w.main.SB_IMPRIMANTE->toolTip().contains(QString::fromStdString(chosen)));
        // The all-files run, then the print button of the view.
        w.dialog->setNextFileName(w.qcm);
        // The run takes both answer sheets, Ana's and Bob's, hence two titles. The file dialog's
        // answer has to be set before this click.
        w.main.SB_COR_TOUT->click();
        QCOMPARE(PrintingWindows::titles(w.trace("choisie.txt")), 2);
        w.main.SB_PRINTER->click(); // back to the view command
        w.view(w.qcm);
        w.main.SBPrint->click();
        // The single report of the view is added after the two of the run, 2 + 1 = 3, so the later
        // report must not start the trace file afresh.
        QCOMPARE(PrintingWindows::titles(w.trace("choisie.txt")), 3);
        // From the view, the same keys (the tool bar's button is hidden with
        // it); cancelled: the choice stays.
        QTest::keyClick(&w.main, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        // The queue of choices is empty by now, so this second opening answers as a cancel.
        QTRY_COMPARE(int(w.setUps.size()), 2);
        QCOMPARE(w.main.printing.session->spec(), "trace:" + chosen);
    }

    // The report's choice of the set-up dialog holds for the session: every
    // later report adds the scale's mark, and the preview's caption says
    // which mark the report prints.
    void theScaleMarkChoiceHoldsForTheSession() {
        PrintingWindows w("default");
        // Shares the base name of T.QCM and is written before the view opens, so that the scale is
        // there when the sheet is marked.
        w.put("T.BAR", "1&0~-1#-0.5\r\n");
        const std::string chosen = w.folder.prefix() + "avec-bareme.txt";
        QString caption;
        // Only reads the caption, which travels as the printer's document name. The paint function
        // is never called, so no page is drawn.
        w.main.printing.session->dialogs.preview = [&](QWidget*, QPrinter& printer,
                                                       const std::function<void(QPrinter&)>&) {
            caption = printer.docName();
        };
        w.view(w.qcm);
        w.main.SBApercu->click();
        QCOMPARE(caption, QStringLiteral("Aperçu de la correction : la « Note proposée » du "
                                         "rapport est la Note du rapport (sur 20)"));
        w.choices.push_back("trace:" + chosen);
        // Goes with the spec queued above: the box counts because this set-up is accepted. The
        // choice lands in w.state, where both the report and the preview's caption find it.
        w.scaleMarkChoice = true;
        w.main.SB_IMPRIMANTE->click();
        QVERIFY(w.state.reportScaleMark);
        w.main.SBPrint->click();
        const std::string trace = w.trace("avec-bareme.txt");
        // Ana: 2 good, 1 forgotten: 15 on 20, 2 on the scale, the line after
        // the report's own mark.
        QVERIFY2(trace.find("title Ana\n") == 0, trace.c_str());
        // "end" follows directly in the expected text, so the scale's mark must be the report's
        // last line, 50 dots under the report's own mark (1260, then 1310).
        QVERIFY2(trace.find("text 70 1260 Note proposée : 15.00\n"
                            "text 70 1310 Note du barème :  2.00\nend\n") != std::string::npos,
                 trace.c_str());
        w.main.SBApercu->click();
        QVERIFY(caption.endsWith(QStringLiteral(", suivie de la Note du barème")));
        // Left as it was by a set-up the teacher cancels.
        w.scaleMarkChoice.reset();
        w.main.SB_IMPRIMANTE->click();
        QVERIFY(w.state.reportScaleMark);
    }

    void aChosenPdfFileIsNeverReplacedByTheNextReport() {
        PrintingWindows w("default");
        const std::string pdf = w.folder.prefix() + "rapport.pdf";
        // Takes the name the second report would get. The first goes to rapport.pdf, the second
        // must pass over rapport-2.pdf and use rapport-3.pdf.
        w.put("rapport-2.pdf", "ancien"); // a file of the teacher's
        w.choices.push_back("pdffile:" + pdf);
        QVERIFY(w.main.SB_IMPRIMANTE->toolTip().endsWith(
            QStringLiteral("les corrections vont à l'imprimante par défaut")));
        w.main.SB_IMPRIMANTE->click();
        QVERIFY2(w.main.SB_IMPRIMANTE->toolTip().endsWith(
                     QStringLiteral("les corrections vont au fichier PDF « ") +
                     QString::fromStdString(pdf) + QStringLiteral(" »")),
                 qPrintable(w.main.SB_IMPRIMANTE->toolTip()));
        w.view(w.qcm);
        w.main.SBPrint->click();
        // Moves to another sheet, so the second print is a report of its own under the same chosen
        // spec.
        w.main.SBNext->click();
        w.main.SBPrint->click();
        QVERIFY(readText(pdf).starts_with("%PDF"));
        QCOMPARE(readText(w.folder.path() / "rapport-2.pdf"), std::string("ancien"));
        QVERIFY(readText(w.folder.path() / "rapport-3.pdf").starts_with("%PDF"));
        // Finding a free name is silent: the teacher gets no message box about it.
        QVERIFY(w.boxes.boxes.empty());
    }

    void withoutAPrinterTheBoxOffersAPdfFile() {
        PrintingWindows w("default");
        // Set after the window is wired, which works because the seam reads the field again at
        // each call.
        w.printerExists = false;
        w.view(w.qcm);
        // Refused: nothing printed, no set-up.
        w.main.SBPrint->click();
        QCOMPARE(int(w.offers.size()), 1);
        QVERIFY(w.offers[0].find("Aucune imprimante") != std::string::npos);
        QVERIFY(w.setUps.empty());
        // Taken: the set-up opens on the PDF file, the report is written.
        w.takePdf = true;
        const std::string pdf = w.folder.prefix() + "sans imprimante.pdf";
        w.choices.push_back("pdffile:" + pdf);
        w.main.SBPrint->click();
        QCOMPARE(int(w.offers.size()), 2);
        // The second value is the pdf argument: true here, where the toolbar's own set-up passes
        // false.
        QCOMPARE(w.setUps.back().second, true);
        QVERIFY(readText(pdf).starts_with("%PDF"));
        // The choice holds: no more box.
        w.main.SBNext->click();
        w.main.SBPrint->click();
        // printerExists is still false, yet no third offer appears: once the spec is a PDF file,
        // the lack of a printer no longer matters. The second report takes the next name, "-2".
        QCOMPARE(int(w.offers.size()), 2);
        QVERIFY(std::filesystem::exists(w.folder.path() / "sans imprimante-2.pdf"));
    }

    void previewDrawsTheReportOfTheSheetOnView() {
        // Declared before the window so that it is destroyed after it, and anything the window
        // might print has a folder to go to.
        const TempFolder reports;
        PrintingWindows w("pdf:" + reports.prefix());
        w.view(w.qcm);
        const Tally before = w.state.tally;
        // A value the two questions could not give. If the preview counted into the shared tally,
        // 99 would be overwritten and the check below would fail.
        w.state.tally.good = 99; // the preview recounts into a copy of its own
        int pages = 0;
        QImage shot;
        w.main.printing.session->dialogs.preview =
            [&](QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
                QPrintPreviewDialog dialog(&printer, parent);
                // The reference to paint is good only during this call; the dialog is a local of
                // the same call, so the connection cannot outlive it.
                QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                                 [&paint](QPrinter* target) { paint(*target); });
                dialog.resize(700, 900);
                dialog.show();
                auto* widget = dialog.findChild<QPrintPreviewWidget*>();
                QVERIFY(widget);
                // Forces the paint request now, so the page count and the picture are taken from a
                // finished preview. If the widget were missing, the check above would leave the
                // lambda with pages at 0, and the test would fail outside.
                widget->updatePreview();
                pages = widget->pageCount();
                shot = dialog.grab().toImage();
                dialog.close();
            };
        w.main.show();
        w.main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.main));
        QTest::keyClick(&w.main, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(pages, 1);
        QCOMPARE(w.state.tally.good, std::int16_t(99));
        // Puts back the count the sheet had, now that the check on 99 is done.
        w.state.tally = before;
        // With the variable set, the picture is kept at that path for a person to look at; unset
        // or empty, nothing is written.
        if (const QByteArray out = qgetenv("TALORA_PREVIEW_PNG"); !out.isEmpty()) {
            shot.save(QString::fromLocal8Bit(out));
        }
        // Nothing else was printed.
        int pdfs = 0;
        // The spec sends reports to this folder as PDF files, so a report printed by mistake would
        // show up here.
        for (const auto& e : std::filesystem::directory_iterator(reports.path())) {
            pdfs += e.path().extension() == ".pdf";
        }
        QCOMPARE(pdfs, 0);
    }

    // The preview's own print button writes where the set-up dialog would:
    // the chosen PDF file, else the documents folder, never the folder the
    // program was started from.
    void previewOffersAFileOutsideTheClassFolder_data() {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("file");
        const QString documents =
            QDir(documentsFolder()).filePath(QStringLiteral("corrections.pdf"));
        QTest::newRow("pdf folder") << "pdf:/tmp/rapports/" << documents;
        QTest::newRow("trace") << "trace:/tmp/trace.txt" << documents;
        QTest::newRow("a printer that is not there") << "printer:Absente" << documents;
        // The only spec of the four that names one PDF file, and so the only one whose own path is
        // offered.
        QTest::newRow("pdf file") << "pdffile:/tmp/classe.pdf"
                                  << "/tmp/classe.pdf";
    }
    void previewOffersAFileOutsideTheClassFolder() {
        QFETCH(QString, spec);
        QFETCH(QString, file);
        PrintingWindows w(spec.toStdString());
        w.view(w.qcm);
        // Stays in place if the preview is never opened, so the failure then says so rather than
        // showing an empty name.
        QString offered = QStringLiteral("(no preview)");
        w.main.printing.session->dialogs.preview = [&](QWidget*, QPrinter& printer,
                                                       const std::function<void(QPrinter&)>&) {
            offered = printer.outputFileName();
        };
        w.main.printing.previewSheet(w.main);
        QCOMPARE(offered, file);
    }

    void devicePrinterDrawsTheReportAt300Dpi() {
        // The preview's printer as a PDF file: the same pages as the PDF backend.
        TempFolder out;
        // This mode is finer than 300 dpi for a PDF, so the page sizes checked below come from
        // DevicePrinter and not from Qt's default.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(out.prefix() + "apercu.pdf"));
        // Makes the page the whole sheet rather than the part inside the margins; the A4 figures
        // below depend on it.
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
        DevicePrinter p(printer);
        p.setTitle("Ana");
        QVERIFY(p.beginDoc());
        // A4 at 300 dpi, to the dot Qt rounds it (595 x 842 points).
        QVERIFY(std::abs(p.pageWidth() - 2480) <= 1);
        // 842 points x 300 / 72 gives 3508.3, and 595 points give 2479.2 where 2480 is expected,
        // hence the tolerance of one dot.
        QVERIFY(std::abs(p.pageHeight() - 3508) <= 1);
        QVERIFY(p.textOut(70, 100, "Questionnaire : T.QCM"));
        QVERIFY(p.endDoc());
        QVERIFY(readText(out.path() / "apercu.pdf").starts_with("%PDF"));
    }

    void namedPrinterSpecs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("spec");
        QTest::newRow("one copy") << "Salle_12" << 1 << "printer:Salle_12";
        QTest::newRow("copies") << "Salle_12" << 3 << "printer:Salle_12:3";
        // Without the final ":1", "printer:HP:2" would read as two copies on a printer called HP.
        // The count is therefore written even for one copy when the name itself ends like a count.
        QTest::newRow("a name ending as copies") << "HP:2" << 1 << "printer:HP:2:1";
        // The number of copies is capped at 999.
        QTest::newRow("too many") << "X" << 5000 << "printer:X:999";
    }
    void namedPrinterSpecs() {
        QFETCH(QString, name);
        QFETCH(int, copies);
        QFETCH(QString, spec);
        QCOMPARE(QString::fromStdString(namedPrinterSpec(name.toStdString(), copies)), spec);
        std::string error;
        // What namedPrinterSpec builds must also be accepted by the factory. A spec without a name
        // is refused, and the error quotes the prefix.
        QVERIFY(makePrinter(spec.toStdString(), &error));
        QVERIFY(!makePrinter("printer:", &error));
        QVERIFY(error.find("printer:") != std::string::npos);
    }

    void qtPrintDialogGivesTheSpecOfTheChoice() {
        // Qt's own dialog, answered as a person would: the PDF file offered
        // first, a file name typed, "Imprimer"; then a cancel.
        const TempFolder out;
        const QString target = QString::fromStdString(out.prefix() + "corrigés.pdf");
        bool sawPdf = false;
        bool sawMark = false;
        bool sawMarkAgain = false;
        QTimer poll;
        int step = 0;
        // setUp does not return until its dialog closes, so the answer has to come from a timer
        // running in the dialog's own event loop. A tick that finds no print dialog returns before
        // step moves on, so waiting does not use up a turn.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            // The report's choice, in its own tab: ticked, then untouched by
            // the cancelled dialog.
            auto* mark = dialog->findChild<QCheckBox*>(QStringLiteral("NoteDuBareme"));
            if (step++ == 0) {
                sawPdf = dialog->printer()->outputFormat() == QPrinter::PdfFormat;
                if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) {
                    file->setText(target);
                }
                // Read before the box is ticked just below: the first dialog must open with it
                // clear, as scaleMark is false.
                sawMark = mark != nullptr && !mark->isChecked() &&
                          mark->text() == QStringLiteral("Ajouter au rapport la &note du barème");
                if (mark != nullptr) {
                    mark->setChecked(true);
                }
                dialog->accept();
            } else {
                if (mark != nullptr) {
                    sawMarkAgain = mark->isChecked();
                    // Changed on purpose before the reject, so that the caller's flag staying true
                    // shows that a cancelled dialog's box is ignored.
                    mark->setChecked(false);
                }
                dialog->reject();
            }
        });
        // Started before setUp is called; afterwards would be too late, since the call blocks on
        // the dialog.
        poll.start(50);
        const auto dialogs = qtPrintDialogs();
        bool scaleMark = false;
        const auto chosen = dialogs.setUp(nullptr, "default", true, scaleMark);
        QVERIFY(sawPdf);
        // Comes before the dereference on the next line: a cancelled dialog gives an empty
        // optional.
        QVERIFY(chosen);
        QCOMPARE(QString::fromStdString(*chosen), QStringLiteral("pdffile:") + target);
        QVERIFY(sawMark);
        QVERIFY(scaleMark);
        // Opens the dialog again with the spec just chosen and scaleMark now true; the box must
        // show that value, and the cancel must give no spec.
        QVERIFY(!dialogs.setUp(nullptr, *chosen, false, scaleMark));
        QVERIFY(sawMarkAgain);
        QVERIFY(scaleMark); // a cancelled dialog changes nothing
        poll.stop();
        // The choice, taken by the factory, writes that file.
        std::string error;
        QVERIFY(makePrinter(*chosen, &error));
    }

    void noPrinterBoxSaysWhyInItsDetails() {
        QString detail;
        QString text;
        // Tells the timer which button to press. The lambda reads it at each tick, so changing it
        // between the two calls turns the second answer into a refusal.
        bool takePdf = true;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            detail = box->detailedText();
            text = box->text();
            for (QAbstractButton* b : box->buttons()) {
                // Buttons are found by their full text, and the "&" of the keyboard shortcut is
                // part of it.
                if (b->text() ==
                    (takePdf ? QStringLiteral("&Fichier PDF…") : QStringLiteral("Annuler"))) {
                    b->click();
                }
            }
        });
        poll.start(50);
        const auto dialogs = qtPrintDialogs();
        QVERIFY(dialogs.offerPdf(nullptr, "Aucune imprimante n'est installée."));
        // The box's main text is the general message that the report failed; the precise reason
        // appears only in the details.
        QCOMPARE(text, QString::fromUtf8(text::ReportFailed.data(),
                                         static_cast<qsizetype>(text::ReportFailed.size())));
        QCOMPARE(detail, QStringLiteral("Aucune imprimante n'est installée."));
        takePdf = false;
        QVERIFY(!dialogs.offerPdf(nullptr, "Aucune imprimante n'est installée."));
    }

    void aPrinterThatIsGoneIsReported() {
        // printerExists keeps its default of true, so the failure is expected as an ordinary
        // message box, not as the offer of a PDF file.
        PrintingWindows w("printer:Imprimante_qui_n_existe_pas");
        w.view(w.qcm);
        w.main.SBPrint->click();
        // Also guards the next line, since back() on an empty list is undefined.
        QVERIFY(!w.boxes.boxes.empty());
        QCOMPARE(w.boxes.texts().back(), std::string(text::ReportFailed));
    }
};

// Supplies main() with the QApplication that the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(PrintingTest)
#include "printing_test.moc"
