/*
 * Turns the session's printer text into a printer for each command and fills the window's printing
 * hooks. The hooks share one PrinterSession: onPrinter() takes nextSpec() from it, makes the
 * printer and hands it to the command's body, while the set-up dialog and the box for a missing
 * printer change it through choose(). The preview reads spec() only and draws on a QPrinter of its
 * own, so it neither counts as a command nor touches the review on view.
 */
#include "printing_commands.h"

#include "ansi_text.h"

#include "class_results.h"
#include "correction_report.h"
#include "correction_runs.h"
#include "device_printer.h"
#include "main_window.h"
#include "marking/messages.h"
#include "message_box_factory.h"
#include "numbers.h"
#include "printer.h"
#include "save_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>

namespace talora {
namespace {

// What follows this prefix is the file's path. The bare "pdf:" does not match it and so means a
// PDF with no file chosen yet.
constexpr std::string_view PdfFileSpec = "pdffile:";
constexpr std::string_view NamedSpec = "printer:";

// "printer:NAME[:COPIES]" in its two parts.
std::pair<QString, int> namedPrinter(std::string_view spec) {
    // The spec must start with NamedSpec: the prefix is cut by length, without a test here.
    std::string_view rest = spec.substr(NamedSpec.size());
    int copies = 1;
    // The last colon is the one tried, and it is cut off only when a count from 1 to MaxCopies
    // follows. "printer:Lab:A:3" gives "Lab:A" and 3 copies; "printer:Lab:A" keeps "Lab:A" whole,
    // with 1 copy.
    if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
        if (const auto n = parseInteger<int>(rest.substr(colon + 1));
            n && n.value >= 1 && n.value <= MaxCopies) {
            copies = n.value;
            rest = rest.substr(0, colon);
        }
    }
    return {fromUtf8(rest), copies};
}

// The page of the preview and of the set-up dialog as the chosen printer
// has it: a real printer's own paper and margins, A4 without margins for
// the PDF and trace backends. A PDF with no file of its own is offered as
// corrections.pdf in the documents folder, never in the folder the program
// was started from (the class folder, often).
void dressPrinter(QPrinter& printer, const std::string& spec) {
    if (spec.starts_with(NamedSpec) || spec == "default") {
        const QPrinterInfo info = spec == "default"
                                      ? QPrinterInfo::defaultPrinter()
                                      : QPrinterInfo::printerInfo(namedPrinter(spec).first);
        // A name the system does not know, or a missing default printer, gives a null info and
        // falls through to the PDF page below.
        if (!info.isNull()) {
            printer.setPrinterName(info.printerName());
            if (spec.starts_with(NamedSpec)) {
                printer.setCopyCount(namedPrinter(spec).second);
            }
            return;
        }
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Full page puts the origin at the paper's corner, in keeping with the zero margins set next.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    if (spec.starts_with(PdfFileSpec)) {
        printer.setOutputFileName(fromUtf8(std::string_view(spec).substr(PdfFileSpec.size())));
    } else {
        printer.setOutputFileName(
            QDir(documentsFolder()).filePath(QStringLiteral("corrections.pdf")));
    }
}

// Runs the dialog on a temporary QPrinter and turns what the user left in it back into --printer
// text; that printer prints nothing itself. With pdfFirst the current spec is set aside for
// "pdf:", which makes dressPrinter() take its PDF branch.
std::optional<std::string> qtSetUp(QWidget* parent, const std::string& spec, bool pdfFirst,
                                   bool& scaleMark) {
    QPrinter printer(QPrinter::HighResolution);
    dressPrinter(printer, pdfFirst ? std::string("pdf:") : spec);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Choix de l'imprimante"));
    // The report's own choice, beside the printer's.
    auto* reportTab = new QWidget;
    reportTab->setObjectName(QStringLiteral("Rapport"));
    reportTab->setWindowTitle(QStringLiteral("Rapport"));
    auto* tabLayout = new QVBoxLayout(reportTab);
    auto* mark = new QCheckBox(QStringLiteral("Ajouter au rapport la &note du barème"), reportTab);
    mark->setObjectName(QStringLiteral("NoteDuBareme"));
    mark->setToolTip(QStringLiteral(
        "Après « Note proposée » (la note du rapport, sur 20), une ligne « Note du barème : » "
        "donne la note du barème du questionnaire, quand il en a un."));
    mark->setChecked(scaleMark);
    tabLayout->addWidget(mark);
    tabLayout->addStretch();
    // The dialog takes ownership of the tab here, so the tab has no parent before and the check
    // box must be read while the dialog still exists. The tab's window title is its caption.
    dialog.setOptionTabs({reportTab});
    // The whole report always: no page range, no selection.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // Written before the file name is tested, so the caller can get a changed scaleMark together
    // with nullopt. Both callers pass a local copy and store it only when a choice comes back.
    scaleMark = mark->isChecked();
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        QString file = printer.outputFileName();
        // Accepting a PDF without a file name counts as a cancel.
        if (file.isEmpty()) {
            return std::nullopt;
        }
        // Only a name with no suffix gets one: "notes" becomes "notes.pdf", while "notes.v2" stays
        // as typed. The path is then made absolute, so that later commands do not depend on the
        // working directory.
        if (QFileInfo(file).suffix().isEmpty()) {
            file += QStringLiteral(".pdf");
        }
        return std::string(PdfFileSpec) + QFileInfo(file).absoluteFilePath().toStdString();
    }
    // The copy count has to travel in the text, because this QPrinter ends with the function and
    // each command makes a new one.
    return namedPrinterSpec(printer.printerName().toStdString(), printer.copyCount());
}

void qtPreview(QWidget* parent, QPrinter& printer, const std::function<void(QPrinter&)>& paint) {
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(printer.docName());
    // The preview can ask for its pages more than once, for instance after a change of page
    // format, so paint must give the same result each time. Capturing it by reference holds
    // because exec() returns only when the dialog is closed.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [&paint](QPrinter* target) { paint(*target); });
    dialog.resize(900, 700);
    dialog.exec();
}

bool qtOfferPdf(QWidget* parent, const std::string& detail) {
    auto box = makeMessageBox({BoxIcon::Error, "Erreur", std::string(text::ReportFailed)}, parent,
                              QStringLiteral("Annuler"));
    box->setDetailedText(fromUtf8(detail));
    QPushButton* pdf = box->addButton(QStringLiteral("&Fichier PDF…"), QMessageBox::AcceptRole);
    box->setDefaultButton(pdf);
    box->exec();
    // Closing the box by "Annuler" or Escape gives false; only the PDF button, which is also the
    // default, gives true.
    return box->clickedButton() == pdf;
}

constexpr std::string_view NoPrinterDetail =
    "Aucune imprimante n'est installée sur cet ordinateur. Les corrections peuvent être "
    "enregistrées dans un fichier PDF : « Fichier PDF… » permet de le choisir.";

// Runs a printing command on a fresh printer of the session's choice; with
// no printer at all, the box offers a PDF file first.
std::function<void(TE_FMAIN&)> onPrinter(const std::shared_ptr<PrinterSession>& session,
                                         std::function<void(TE_FMAIN&, Printer&)> body) {
    // The hook keeps its own share of the session, so the session lives as long as any hook does.
    return [session, body = std::move(body)](TE_FMAIN& window) {
        // Tested at each command, not once at the start: a default printer that has appeared since
        // is used without asking, and a spec other than "default" skips the question.
        if (session->spec() == "default" && !session->dialogs.printerExists()) {
            if (!session->dialogs.offerPdf(&window, std::string(NoPrinterDetail))) {
                return;
            }
            bool scaleMark = window.state().reportScaleMark;
            const auto chosen = session->dialogs.setUp(&window, session->spec(), true, scaleMark);
            if (!chosen) {
                return;
            }
            // The choice must be stored before nextSpec() is called below: the command that raised
            // the question then goes on, and writes to the very file just chosen.
            session->choose(*chosen);
            window.state().reportScaleMark = scaleMark;
            window.showPrinterChoice();
        }
        std::string error;
        const auto printer = makePrinter(session->nextSpec(), &error);
        // Without a printer the body never runs, and the user sees the reason makePrinter() gave.
        if (!printer) {
            ShowErrorBox(window.context(), error);
            return;
        }
        body(window, *printer);
    };
}

} // namespace

QString reportPreviewCaption(bool scaleMark) {
    // The report's "Note proposée" is not the results dialog's: the caption
    // names it.
    return QStringLiteral("Aperçu de la correction : la « Note proposée » du rapport est la ") +
           fromUtf8(heading::ReportMark) +
           (scaleMark ? QStringLiteral(", suivie de la ") + fromUtf8(heading::ScaleMark)
                      : QString());
}

PrintDialogs qtPrintDialogs() {
    PrintDialogs dialogs;
    dialogs.setUp = qtSetUp;
    dialogs.preview = qtPreview;
    dialogs.offerPdf = qtOfferPdf;
    // This asks for a default printer, so a system that has printers but no default one answers
    // false too.
    dialogs.printerExists = [] { return !QPrinterInfo::defaultPrinter().isNull(); };
    return dialogs;
}

void PrinterSession::choose(std::string spec) {
    spec_ = std::move(spec);
    // Back to zero, so that the next command uses the chosen PDF name as it stands, even when the
    // same file is chosen again.
    pdfCommands_ = 0;
}

std::string PrinterSession::nextSpec() {
    if (!spec_.starts_with(PdfFileSpec)) {
        return spec_;
    }
    // The count rises at each PDF command, and only the first after choose() finds it at zero.
    if (pdfCommands_++ == 0) {
        return spec_;
    }
    const std::filesystem::path chosen(spec_.substr(PdfFileSpec.size()));
    std::error_code ec;
    // After "notes.pdf" the second command tries "notes-2.pdf", then "notes-3.pdf" if that is
    // taken. The search starts again at 2 each time, so the number of a file removed meanwhile is
    // used again.
    for (int n = 2;; ++n) {
        const auto candidate =
            chosen.parent_path() /
            (chosen.stem().string() + "-" + integerText(n) + chosen.extension().string());
        // symlink_status() does not follow links, so a link whose target is gone still counts as a
        // taken name. The error code keeps a failed look-up from throwing, and the bound on n ends
        // the loop.
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)) || n > 99999) {
            return std::string(PdfFileSpec) + candidate.string();
        }
    }
}

QString PrinterSession::description() const {
    if (spec_ == "default") {
        return QStringLiteral("l'imprimante par défaut");
    }
    if (spec_.starts_with(NamedSpec)) {
        const auto [name, copies] = namedPrinter(spec_);
        return QStringLiteral("l'imprimante « %1 »").arg(name) +
               (copies > 1 ? QStringLiteral(", %1 exemplaires").arg(copies) : QString());
    }
    if (spec_.starts_with(PdfFileSpec)) {
        return QStringLiteral("le fichier PDF « %1 »")
            .arg(fromUtf8(std::string_view(spec_).substr(PdfFileSpec.size())));
    }
    // Other specs, such as "pdf:", are shown as they were given.
    return QStringLiteral("« %1 »").arg(fromUtf8(spec_));
}

void wirePrinting(TE_FMAIN& window, const std::string& printerSpec) {
    auto session = std::make_shared<PrinterSession>(printerSpec);
    window.printing.session = session;
    // Works on the window's own state, unlike the preview, and ends the printer's run itself; the
    // two correction hooks below leave that to the functions they call.
    window.printing.printSheet = onPrinter(session, [](TE_FMAIN& w, Printer& printer) {
        // One sheet's report: the cursor stays as it is (only the class runs
        // show the hourglass).
        Corrige_Imprime(w.state(), w.context(), printer);
        if (!printer.endRun()) {
            ShowReportFailure(w.context(), printer.lastError());
        }
    });
    window.printing.correctOne = onPrinter(session, [](TE_FMAIN& w, Printer& printer) {
        CorrectOneAnswerFile(w.state(), w.context(), printer, w.correctionSeams());
    });
    window.printing.correctAll = onPrinter(session, [](TE_FMAIN& w, Printer& printer) {
        CorrectAllAnswerFiles(w.state(), w.context(), printer, w.correctionSeams());
    });
    window.showPrinterChoice();
    window.printing.setUpPrinter = [session](TE_FMAIN& w) {
        // A local copy, so that a cancelled dialog leaves the state's choice alone.
        bool scaleMark = w.state().reportScaleMark;
        if (const auto chosen = session->dialogs.setUp(&w, session->spec(), false, scaleMark)) {
            session->choose(*chosen);
            w.state().reportScaleMark = scaleMark;
            w.showPrinterChoice();
        }
    };
    window.printing.previewSheet = [session](TE_FMAIN& w) {
        // Without questions there is nothing to report, and no preview opens.
        if (w.state().questionnaire.count == 0) {
            return;
        }
        QPrinter printer(QPrinter::HighResolution);
        // spec(), not nextSpec(): a preview that counted as a command would push the first real
        // report to NAME-2.pdf.
        dressPrinter(printer, session->spec());
        printer.setResolution(300);
        printer.setDocName(reportPreviewCaption(w.state().reportScaleMark));
        // The report of the sheet on view, drawn by the report's own code on
        // the preview's pages; it recounts into a copy, so that a preview
        // changes nothing of the review.
        const auto review = std::make_unique<ReviewState>(w.state());
        session->dialogs.preview(&w, printer, [&](QPrinter& target) {
            // A new copy for each painting: the recount writes into it, and a repaint must start
            // from the same state as the first. The captures by reference need a preview that does
            // not keep paint after it returns.
            auto copy = std::make_unique<ReviewState>(*review);
            DevicePrinter drawn(target);
            Corrige_Imprime(*copy, w.context(), drawn);
        });
    };
}

} // namespace talora
