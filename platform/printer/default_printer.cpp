#include "default_printer.h"

#include <QPrinterInfo>

#include <dlfcn.h>

#include <optional>

namespace talora {
namespace {

constexpr int resolution = 300;
// IPP status codes from this one on are errors (client-error-bad-request).
constexpr int ippFirstError = 0x0400;

struct CupsAnswer {
    int status = 0;
    std::string text;
};

// libcups' last answer on this thread. The program does not link libcups: it
// is reached only through Qt's print support, whose CUPS plugin loads it when
// a report is printed; nullopt when it is not loaded.
std::optional<CupsAnswer> lastCupsAnswer() {
    void* cups = ::dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (cups == nullptr) {
        return std::nullopt;
    }
    using Status = int (*)();
    using Text = const char* (*)();
    const auto status = reinterpret_cast<Status>(::dlsym(cups, "cupsLastError"));
    const auto text = reinterpret_cast<Text>(::dlsym(cups, "cupsLastErrorString"));
    std::optional<CupsAnswer> answer;
    if (status != nullptr) {
        const char* message = text != nullptr ? text() : nullptr;
        answer = CupsAnswer{status(), message != nullptr ? message : ""};
    }
    ::dlclose(cups);
    return answer;
}

} // namespace

DefaultPrinter::~DefaultPrinter() {
    endUnfinishedJob();
}

QPagedPaintDevice* DefaultPrinter::openDevice() {
    // Asked anew for every job: the default printer may have changed meanwhile.
    const QPrinterInfo info = printerName_.empty()
                                  ? QPrinterInfo::defaultPrinter()
                                  : QPrinterInfo::printerInfo(QString::fromStdString(printerName_));
    if (info.isNull()) {
        fail(printerName_.empty() ? "Aucune imprimante par défaut n'est installée."
                                  : "L'imprimante « " + printerName_ + " » n'est pas installée.");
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
    printer->setCopyCount(copies_);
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
    if (jobBegan) {
        if (const auto answer = lastCupsAnswer(); answer && answer->status >= ippFirstError) {
            fail("L'imprimante « " + name + " » a refusé le travail : " + answer->text);
            return false;
        }
    }
    return true;
}

} // namespace talora
