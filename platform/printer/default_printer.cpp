#include "default_printer.h"

#include <QPrinterInfo>

#include <cups/cups.h>

namespace talora {
namespace {

constexpr int resolution = 300;

} // namespace

DefaultPrinter::~DefaultPrinter() {
    endUnfinishedJob();
}

QPagedPaintDevice* DefaultPrinter::openDevice() {
    // Asked anew for every job: the default printer may have changed meanwhile.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        fail("Aucune imprimante par défaut n'est installée.");
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // Qt turns a printer it cannot reach into a PDF file without a word: that is
    // no printer at all here.
    if (printer->outputFormat() != QPrinter::NativeFormat || !printer->isValid()) {
        fail("L'imprimante « " + info.printerName().toStdString() + " » n'est pas utilisable.");
        return nullptr;
    }
    // The report's positions are the dots of a 300-dpi printer.
    printer->setResolution(resolution);
    printer->setDocName(title());
    printer_ = std::move(printer);
    return printer_.get();
}

bool DefaultPrinter::closeDevice(bool jobBegan) {
    const std::string name = printer_ ? printer_->printerName().toStdString() : std::string();
    const bool failed = printer_ && printer_->printerState() == QPrinter::Error;
    printer_.reset();
    if (failed) {
        fail("L'imprimante « " + name + " » n'a pas accepté le travail.");
        return false;
    }
    // Qt hands the job to CUPS when the painter ends and does not look at the
    // answer: a queue that refuses jobs would lose the report without a word.
    // The answer is libcups' last status on this thread.
    if (jobBegan && cupsLastError() >= IPP_STATUS_ERROR_BAD_REQUEST) {
        fail("L'imprimante « " + name + " » a refusé le travail : " + cupsLastErrorString());
        return false;
    }
    return true;
}

} // namespace talora
