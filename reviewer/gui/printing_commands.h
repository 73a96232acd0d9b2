#pragma once
// The main window's printing commands: the print button (the report of the
// sheet on view), the two correction runs, the printer set-up and the print
// preview. The reports go to the printer that the command line names
// ("--printer SPEC", the default printer otherwise) until the teacher
// chooses another in the set-up dialog, for the rest of the session.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPrinter;
class QWidget;

namespace talora {

class TE_FMAIN;

// The modal dialogs of printing, each behind a seam that a test answers.
struct PrintDialogs {
    // Qt's print dialog (printer, copies, print to a PDF file) opened on the
    // current choice, on the PDF file first when pdfFirst; the --printer text of the
    // choice, or nullopt when cancelled. Its "Rapport" tab holds the choice
    // "Ajouter au rapport la note du barème", read from and given back in
    // scaleMark when the dialog is accepted.
    std::function<std::optional<std::string>(QWidget* parent, const std::string& spec,
                                             bool pdfFirst, bool& scaleMark)>
        setUp;
    // Qt's print preview of the pages that paint draws on the printer.
    std::function<void(QWidget* parent, QPrinter& printer,
                       const std::function<void(QPrinter&)>& paint)>
        preview;
    // The error box that says that no printer exists (its detailed text
    // says so) and offers a PDF file instead: true when the user takes it.
    std::function<bool(QWidget* parent, const std::string& detail)> offerPdf;
    // Whether the system has a default printer.
    std::function<bool()> printerExists;
};

// The caption of the report's preview: it names the mark the report prints.
QString reportPreviewCaption(bool scaleMark);

// The desktop's dialogs.
PrintDialogs qtPrintDialogs();

// The printer of the session.
class PrinterSession {
public:
    explicit PrinterSession(std::string spec) : spec_(std::move(spec)) {}

    [[nodiscard]] const std::string& spec() const { return spec_; }
    // The teacher's choice, for every report from now on.
    void choose(std::string spec);
    // The --printer text of the next command. A PDF file chosen in the dialog is
    // written by the first command after the choice (a whole run in one
    // file); each later command writes a new file beside it, NAME-2.pdf,
    // NAME-3.pdf and on (the first name no file holds), so that no report
    // replaces another.
    std::string nextSpec();
    // What the set-up button's tool tip tells: "l'imprimante par défaut",
    // "l'imprimante « X »", "le fichier PDF « … »".
    [[nodiscard]] QString description() const;

    PrintDialogs dialogs = qtPrintDialogs();

private:
    std::string spec_;
    int pdfCommands_ = 0;
};

// Fills the window's printing hooks; the printer is made anew for every
// command from the session's choice.
void wirePrinting(TE_FMAIN& window, const std::string& printerSpec);

} // namespace talora
