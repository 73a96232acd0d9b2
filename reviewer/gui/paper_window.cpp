/*
 * Fills the two paper-test commands of the main window: one makes answer sheets and a question
 * paper, the other reads scanned sheets and hands them to a review dialog. Both begin by having a
 * questionnaire chosen and loaded, and a cancelled choice ends them with no message. The sheets
 * then go either to the session's printer or to PDF files, depending on what the session's choice
 * names. Each question put to the user goes through a PaperDialogs member or the window's open
 * dialog, so the flow itself doesn't depend on the real dialogs.
 */
#include "paper_window.h"

#include "ansi.h"
#include "atomic_save.h"
#include "class_list.h"
#include "main_window.h"
#include "marking/messages.h"
#include "paper_reading.h"
#include "paths.h"
#include "printing_commands.h"
#include "questionnaire_file.h"
#include "scan_review.h"
#include "sheet_pdf.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

namespace talora {

namespace {

QString utf8(const std::string& text) {
    return QString::fromStdString(text);
}

void notice(TE_FMAIN& w, const std::string& text) {
    w.context().boxes.show({BoxIcon::Information, w.context().programName, text, {}});
}

// The questionnaire chosen in the open dialog, loaded; nullopt when none.
std::optional<PaperQuestionnaire> chooseQuestionnaire(TE_FMAIN& w) {
    // execute() keeps the chosen name in the dialog's settings, so the next run opens in that
    // folder again.
    const auto path = w.OD().execute(&w);
    if (!path) {
        return std::nullopt;
    }
    // A local state takes the load, so the window's own state and the sheet on view aren't
    // touched, even when loading fails.
    ReviewState state;
    // A path too long for a ShortString is replaced by an empty one, not cut; the full path still
    // goes to paperQuestionnaire below.
    state.questionnaire.path = fitsShortString(*path) ? ShortString(*path) : ShortString();
    if (!LoadQuestionnaire(state, w.context())) {
        ShowErrorBox(w.context(), text::LoadFailed);
        return std::nullopt;
    }
    // Only the first count records are passed on, not the whole of the state's array.
    return paperQuestionnaire(*path,
                              std::vector<QuestionRecord>(state.questionnaire.records.begin(),
                                                          state.questionnaire.records.begin() +
                                                              state.questionnaire.count));
}

// Cuts at the last dot only: "test.v2.QCM" gives "test.v2", and a name without a dot comes back
// whole.
std::string stemOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Shows the error box itself, so callers only have to stop when it returns false. The view borrows
// the array's bytes with their explicit size, so zero bytes inside the PDF are kept.
bool savePdf(TE_FMAIN& w, const std::string& path, const QByteArray& pdf) {
    const auto saved = saveFileAtomically(
        path, std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())), false);
    if (!saved.saved) {
        w.context().boxes.show({BoxIcon::Error, "Erreur",
                                "Le fichier « " + path + " » n'a pas pu être écrit.", saved.error});
    }
    return saved.saved;
}

// The printer that the session's choice names, when it is a printer that
// exists (the system's default or one named); nullopt for a PDF file or no
// printer at all.
std::optional<QPrinterInfo> sessionPrinter(const TE_FMAIN& w) {
    if (!w.printing.session) {
        return std::nullopt;
    }
    // A spec that matches neither form leaves info null, as does a system without a default
    // printer; both end as nullopt, which sends answerSheets to the PDF files.
    const std::string& spec = w.printing.session->spec();
    QPrinterInfo info;
    if (spec == "default") {
        info = QPrinterInfo::defaultPrinter();
    } else if (spec.starts_with("printer:")) {
        // Skips the 8 characters of "printer:", then cuts at the last colon: "printer:Bureau:3"
        // gives "Bureau:3", then "Bureau".
        std::string name = spec.substr(8);
        if (const auto colon = name.rfind(':'); colon != std::string::npos) {
            name.resize(colon); // the copies: one of each sheet is what a class needs
        }
        info = QPrinterInfo::printerInfo(utf8(name));
    }
    if (info.isNull()) {
        return std::nullopt;
    }
    return info;
}

// Prints the sheets, then the question paper, on the printer; the notice's
// text, or nullopt (after the error box) when the printer refused.
std::optional<std::string> printOn(TE_FMAIN& w, const QPrinterInfo& info, scanning::Paper paper,
                                   const PaperQuestionnaire& questionnaire,
                                   const std::vector<SheetPrint>& sheets) {
    // Gives both print jobs the same printer and paper. Full page with zero margins puts the
    // drawing's origin at the paper's corner, not at that of the printable area.
    const auto dress = [&](QPrinter& printer, const QString& title) {
        printer.setPrinterName(info.printerName());
        printer.setFullPage(true);
        printer.setPageLayout(
            QPageLayout(QPageSize(paper == scanning::Paper::A4 ? QPageSize::A4 : QPageSize::Letter),
                        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        printer.setDocName(title);
    };
    std::string error;
    QPrinter sheetsPrinter(QPrinter::HighResolution);
    dress(sheetsPrinter, QStringLiteral("Feuilles réponses"));
    // The sheets go first; when they fail, the question paper isn't sent at all.
    if (!drawAnswerSheets(sheetsPrinter, scanning::sheetLayout(questionnaire.records, paper),
                          sheets, &error)) {
        w.context().boxes.show({BoxIcon::Error, "Erreur",
                                "Les feuilles réponses n'ont pas pu être imprimées.", error});
        return std::nullopt;
    }
    QPrinter paperPrinter(QPrinter::HighResolution);
    dress(paperPrinter, QStringLiteral("Sujet"));
    // A failure here only changes the end of the notice, since the answer sheets have already been
    // sent.
    const bool paperPrinted =
        drawQuestionPaper(paperPrinter, questionnaire.records, questionnaire.name);
    const std::string where = "l'imprimante « " + info.printerName().toStdString() + " »";
    return std::to_string(sheets.size()) +
           (sheets.size() > 1 ? " feuilles réponses envoyées à " : " feuille réponses envoyée à ") +
           where + (paperPrinted ? ", et le sujet." : " ; le sujet n'a pas pu être imprimé.");
}

void answerSheets(TE_FMAIN& w, PaperDialogs& dialogs) {
    const auto questionnaire = chooseQuestionnaire(w);
    if (!questionnaire) {
        return;
    }
    // The part common to all the sheets; number and pupil are filled in on a copy for each one.
    scanning::SheetCode base{questionnaire->name, questionnaire->fingerprint, 0, {}};
    std::vector<SheetPrint> sheets;
    const std::string listPath = classListBeside(questionnaire->path);
    if (!listPath.empty()) {
        std::string error;
        // A list that is there but can't be read ends the command, instead of falling back to
        // numbered sheets.
        const auto list = ReadClassList(listPath, &error);
        if (!list) {
            w.context().boxes.show({BoxIcon::Error, "Erreur", error, {}});
            return;
        }
        int n = 0;
        for (const auto& name : list->names) {
            // Sheets are numbered from 1 in the list's order. The code keeps the name in the
            // list's own encoding; only the text beside it is converted to UTF-8.
            auto code = base;
            code.sheet = ++n;
            code.pupil = name;
            sheets.push_back({code, ansiToUtf8(name)});
        }
    }
    // Reached with no class list and also with a list that holds no names: the sheets then carry a
    // number and no pupil.
    if (sheets.empty()) {
        const auto copies = dialogs.askCopies ? dialogs.askCopies(&w) : std::nullopt;
        if (!copies || *copies < 1) {
            return;
        }
        for (int n = 1; n <= std::min(*copies, scanning::MaxSheetNumber); ++n) {
            auto code = base;
            code.sheet = n;
            sheets.push_back({code, {}});
        }
    }
    // Without an askPaper function the paper is A4, whereas a missing askCopies above counts as
    // Cancel. An empty result here means the user cancelled.
    const auto paper = dialogs.askPaper ? dialogs.askPaper(&w) : scanning::Paper::A4;
    if (!paper) {
        return;
    }
    // Once a printer is found the command ends here, printed or not: printOn has already shown the
    // error, and no PDF is offered instead.
    if (const auto printer = sessionPrinter(w)) {
        if (const auto done = printOn(w, *printer, *paper, *questionnaire, sheets)) {
            notice(w, *done);
        }
        return;
    }
    const std::string stem = stemOf(questionnaire->name);
    const auto sheetsPath = dialogs.save->run(
        &w, {QStringLiteral("Feuilles réponses"), QStringLiteral("PDF (*.pdf)"),
             QStringLiteral("pdf"), documentsFolder(), utf8(stem + "-feuilles.pdf")});
    if (!sheetsPath) {
        return;
    }
    std::string error;
    const auto pdf = answerSheetsPdf(scanning::sheetLayout(questionnaire->records, *paper), *paper,
                                     sheets, &error);
    if (!pdf) {
        w.context().boxes.show({BoxIcon::Error, "Erreur", error, {}});
        return;
    }
    if (!savePdf(w, *sheetsPath, *pdf)) {
        return;
    }
    std::string done =
        std::to_string(sheets.size()) +
        (sheets.size() > 1 ? " feuilles réponses dans « " : " feuille réponses dans « ") +
        *sheetsPath + " ».";
    // The question paper is offered in the folder just chosen for the sheets. Cancelling it, or
    // failing to save it, leaves the sheets' file in place, and the notice then names that file
    // alone.
    const auto paperPath = dialogs.save->run(
        &w, {QStringLiteral("Sujet"), QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"),
             utf8(std::string(folderPart(*sheetsPath))), utf8(stem + "-sujet.pdf")});
    if (paperPath &&
        savePdf(w, *paperPath,
                questionPaperPdf(questionnaire->records, *paper, questionnaire->name))) {
        done += "\nLe sujet dans « " + *paperPath + " ».";
    }
    notice(w, done);
}

void readScans(TE_FMAIN& w, PaperDialogs& dialogs) {
    const auto questionnaire = chooseQuestionnaire(w);
    if (!questionnaire) {
        return;
    }
    const std::string folder(folderPart(questionnaire->path));
    const auto scans =
        dialogs.chooseScans ? dialogs.chooseScans(&w, folder) : std::vector<std::string>{};
    if (scans.empty()) {
        return;
    }
    // The null button text leaves the dialog without a Cancel button, so the reading runs to its
    // end.
    QProgressDialog progress(QStringLiteral("Lecture des copies scannées…"), QString(), 0,
                             static_cast<int>(scans.size()), &w);
    progress.setObjectName(QStringLiteral("P_Copies"));
    // The callback below processes events during the reading; modality keeps the user from
    // starting another command in the window meanwhile.
    progress.setWindowModality(Qt::WindowModal);
    // Shows the dialog without Qt's usual delay, even for a short reading.
    progress.setMinimumDuration(0);
    progress.setValue(0);
    auto run = readScanFiles(*questionnaire, scans, true, [&](int done, int) {
        progress.setValue(done);
        QApplication::processEvents();
    });
    progress.close();
    std::string problems;
    // Gathers the messages into one box, shown before the review. They don't stop the command: it
    // ends only when no sheet was read.
    for (const auto& event : run.events) {
        problems += event.text + "\n";
    }
    if (!problems.empty()) {
        w.context().boxes.show({run.failed() ? BoxIcon::Error : BoxIcon::Information,
                                run.failed() ? "Erreur" : w.context().programName,
                                problems,
                                {}});
    }
    if (run.sheets.empty()) {
        return;
    }
    // Takes over the sheets read, so run.sheets must not be used after this line.
    TE_Copies dialog(&w, *questionnaire, std::move(run.sheets), folder, w.context());
    if (dialogs.review) {
        dialogs.review(dialog);
    }
}

} // namespace

// Sets the dialogs that ask with Qt's own; save stays as PaperDialogs makes it. Each lambda turns
// a cancelled dialog into nullopt or an empty list, which the commands take as a quiet end.
PaperDialogs qtPaperDialogs() {
    PaperDialogs dialogs;
    dialogs.askCopies = [](QWidget* parent) -> std::optional<int> {
        bool ok = false;
        // Proposes 30 and keeps the number between 1 and MaxSheetNumber; ok alone tells a
        // cancelled dialog from an accepted number.
        const int n = QInputDialog::getInt(
            parent, QStringLiteral("Feuilles réponses"),
            QStringLiteral("Pas de liste de classe (CLASSE.TXT) à côté du questionnaire.\n"
                           "Combien de feuilles numérotées ?"),
            30, 1, scanning::MaxSheetNumber, 1, &ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    };
    dialogs.askPaper = [](QWidget* parent) -> std::optional<scanning::Paper> {
        bool ok = false;
        const QStringList papers{QStringLiteral("A4"), QStringLiteral("Letter")};
        // The list can't be edited (the false), so the answer is one of the two entries and
        // whatever isn't "Letter" is A4.
        const QString chosen =
            QInputDialog::getItem(parent, QStringLiteral("Feuilles réponses"),
                                  QStringLiteral("Papier :"), papers, 0, false, &ok);
        if (!ok) {
            return std::nullopt;
        }
        return chosen == papers[1] ? scanning::Paper::Letter : scanning::Paper::A4;
    };
    dialogs.chooseScans = [](QWidget* parent, const std::string& folder) {
        const QStringList chosen = QFileDialog::getOpenFileNames(
            parent, QStringLiteral("Lire des copies scannées"), utf8(folder),
            QStringLiteral("Copies scannées (*.pdf *.PDF *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG "
                           "*.tif *.TIF *.tiff *.TIFF)"));
        std::vector<std::string> names;
        for (const auto& name : chosen) {
            names.push_back(name.toStdString());
        }
        return names;
    };
    dialogs.review = [](TE_Copies& dialog) { dialog.exec(); };
    return dialogs;
}

void wirePaper(TE_FMAIN& window, PaperDialogs dialogs) {
    // Both commands share one set of dialogs, which lives as long as either function is kept. The
    // window comes in at each call, so neither function holds a reference to it.
    auto shared = std::make_shared<PaperDialogs>(std::move(dialogs));
    window.paper.answerSheets = [shared](TE_FMAIN& w) { answerSheets(w, *shared); };
    window.paper.readScans = [shared](TE_FMAIN& w) { readScans(w, *shared); };
}

} // namespace talora
