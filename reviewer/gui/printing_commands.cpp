#include "printing_commands.h"

#include "correction_report.h"
#include "correction_runs.h"
#include "main_window.h"
#include "messages.h"
#include "printer.h"

#include <functional>

namespace talora {
namespace {

// Runs a printing command on a fresh printer; a spec that names no printer is
// reported and nothing is printed.
std::function<void(TE_FMAIN&)> onPrinter(const std::string& spec,
                                         std::function<void(TE_FMAIN&, Printer&)> body) {
    return [spec, body = std::move(body)](TE_FMAIN& window) {
        std::string error;
        const auto printer = makePrinter(spec, &error);
        if (!printer) {
            ShowErrorBox(window.context(), error);
            return;
        }
        body(window, *printer);
    };
}

} // namespace

void wirePrinting(TE_FMAIN& window, const std::string& printerSpec) {
    window.printing.printSheet = onPrinter(printerSpec, [](TE_FMAIN& w, Printer& printer) {
        // One sheet's report: the cursor stays as it is (only the class runs
        // show the hourglass).
        Corrige_Imprime(w.state(), w.context(), printer);
        if (!printer.endRun()) {
            ShowNoticeBox(w.context(), text::ReportFailed);
        }
    });
    window.printing.correctOne = onPrinter(printerSpec, [](TE_FMAIN& w, Printer& printer) {
        CorrectOneAnswerFile(w.state(), w.context(), printer, w.correctionSeams());
    });
    window.printing.correctAll = onPrinter(printerSpec, [](TE_FMAIN& w, Printer& printer) {
        CorrectAllAnswerFiles(w.state(), w.context(), printer, w.correctionSeams());
    });
}

} // namespace talora
