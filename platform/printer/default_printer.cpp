#include "default_printer.h"

#include "numbers.h"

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

// Why CUPS refused a job, in French: libcups' own text follows the
// desktop's language, or is English. Its text is kept for an answer without
// a French one.
std::string refusalReason(const CupsAnswer& answer) {
    switch (answer.status) {
    case 0x0401: // client-error-forbidden
    case 0x0403: // client-error-not-authorized
        return "l'impression n'est pas permise à cet utilisateur";
    case 0x0402: // client-error-not-authenticated
        return "le serveur d'impression demande une identification";
    case 0x0404: // client-error-not-possible
        return "l'imprimante ne peut pas faire ce travail";
    case 0x0406: // client-error-not-found
    case 0x0407: // client-error-gone
        return "l'imprimante n'existe plus";
    case 0x040A: // client-error-document-format-not-supported
        return "l'imprimante ne prend pas ce format de document";
    case 0x0500: // server-error-internal-error
        return "erreur interne du serveur d'impression";
    case 0x0502: // server-error-service-unavailable
        return "le serveur d'impression ne répond pas";
    case 0x0504: // server-error-device-error
        return "l'imprimante est en panne";
    case 0x0505: // server-error-temporary-error
        return "erreur passagère de l'imprimante, réessayer plus tard";
    case 0x0506: // server-error-not-accepting-jobs
        return "l'imprimante n'accepte pas de travaux pour le moment";
    case 0x0507: // server-error-busy
        return "l'imprimante est occupée, réessayer plus tard";
    default:
        return "réponse " + integerText(answer.status) + " du serveur d'impression" +
               (answer.text.empty() ? std::string() : " (" + answer.text + ")");
    }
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
            fail("L'imprimante « " + name + " » a refusé le travail : " + refusalReason(*answer) +
                 ".");
            return false;
        }
    }
    return true;
}

} // namespace talora
