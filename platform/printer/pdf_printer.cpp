#include "pdf_printer.h"
#include "numbers.h"

#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSaveFile>

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace talora {
namespace {

constexpr int resolution = 300;
constexpr std::size_t maxTitleBytes = 64;
// Existing files skipped at most before giving up.
constexpr int maxAttempts = 100000;

// Plain letters for the accented letters of Windows-1252 0xC0-0xFF; empty
// where there is none (multiplication and division signs).
constexpr std::array<const char*, 64> folded = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
    "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "TH", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y"};

std::string foldedByte(std::uint8_t byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == ' ' || byte == '-' || byte == '_') {
        return std::string(1, static_cast<char>(byte));
    }
    if (byte >= 0xC0) {
        return folded[byte - 0xC0];
    }
    switch (byte) {
    case 0x8A:
        return "S";
    case 0x8C:
        return "OE";
    case 0x8E:
        return "Z";
    case 0x9A:
        return "s";
    case 0x9C:
        return "oe";
    case 0x9E:
        return "z";
    case 0x9F:
        return "Y";
    default:
        return {};
    }
}

} // namespace

std::string pdfFileName(int counter, std::string_view ansiTitle) {
    std::string title;
    for (char c : ansiTitle) {
        title += foldedByte(static_cast<std::uint8_t>(c));
    }
    // No leading or trailing blanks, no runs of them.
    std::string clean;
    for (char c : title) {
        if (c == ' ' && (clean.empty() || clean.back() == ' ')) {
            continue;
        }
        clean += c;
    }
    if (clean.size() > maxTitleBytes) {
        clean.resize(maxTitleBytes);
    }
    while (!clean.empty() && clean.back() == ' ') {
        clean.pop_back();
    }
    std::string number = integerText(counter);
    if (number.size() < 4) {
        number.insert(0, 4 - number.size(), '0');
    }
    return clean.empty() ? number + ".pdf" : number + "-" + clean + ".pdf";
}

PdfOutput::~PdfOutput() {
    writer_.reset();
}

QPagedPaintDevice* PdfOutput::open(std::unique_ptr<QFileDevice> out, const QString& title) {
    out_ = std::move(out);
    writer_ = std::make_unique<QPdfWriter>(out_.get());
    writer_->setResolution(resolution);
    writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    writer_->setTitle(title);
    writer_->setCreator(QStringLiteral("TALORA"));
    return writer_.get();
}

bool PdfOutput::close() {
    writer_.reset();
    if (!out_) {
        return true;
    }
    bool written = out_->error() == QFileDevice::NoError;
    if (auto* save = qobject_cast<QSaveFile*>(out_.get())) {
        written = save->commit() && written;
    } else {
        written = out_->flush() && written;
        out_->close();
        written = out_->error() == QFileDevice::NoError && written;
    }
    out_.reset();
    return written;
}

void PdfOutput::discard() {
    writer_.reset();
    if (auto* save = qobject_cast<QSaveFile*>(out_.get())) {
        save->cancelWriting();
    }
    out_.reset();
}

namespace {

// A job's file opened for the writer, from the descriptor taken in order.
std::unique_ptr<QFile> fileOn(ReservedPdf& reserved) {
    auto out = std::make_unique<QFile>();
    if (!out->open(reserved.fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(reserved.fd);
        reserved.fd = -1;
        return nullptr;
    }
    reserved.fd = -1;
    return out;
}

// The writer's end of one job's file; a job that never began leaves no empty
// file behind.
bool closeJobFile(PdfOutput& output, const std::filesystem::path& file, std::string& error) {
    const bool written = output.close();
    std::error_code ec;
    if (std::filesystem::file_size(file, ec) == 0 && !ec) {
        std::filesystem::remove(file, ec);
    }
    if (!written) {
        error = "Impossible d'écrire le fichier « " + file.string() + " ».";
    }
    return written;
}

// One job of a PDF folder drawn away from the run: its file was taken in order.
class PdfJobPrinter final : public PaintedPrinter {
public:
    explicit PdfJobPrinter(ReservedPdf reserved) : reserved_(std::move(reserved)) {}
    ~PdfJobPrinter() override {
        endUnfinishedJob();
        if (reserved_.fd >= 0) {
            ::close(reserved_.fd);
            std::error_code ec;
            std::filesystem::remove(reserved_.file, ec);
        }
    }
    int pageHeight() override { return 3508; }
    int pageWidth() override { return 2480; }

protected:
    QPagedPaintDevice* openDevice() override {
        auto out = fileOn(reserved_);
        if (!out) {
            fail("Impossible de créer le fichier « " + reserved_.file.string() + " ».");
            return nullptr;
        }
        return output_.open(std::move(out), title());
    }
    bool closeDevice(bool /*jobBegan*/) override {
        std::string error;
        if (!closeJobFile(output_, reserved_.file, error)) {
            fail(error);
            return false;
        }
        return true;
    }

private:
    ReservedPdf reserved_;
    PdfOutput output_;
};

class PdfDetachedJob final : public DetachedJob {
public:
    PdfDetachedJob(std::optional<ReservedPdf> reserved, std::string error)
        : reserved_(std::move(reserved)), error_(std::move(error)) {}
    ~PdfDetachedJob() override {
        if (reserved_ && reserved_->fd >= 0) {
            // Never drawn: the name goes back.
            ::close(reserved_->fd);
            std::error_code ec;
            std::filesystem::remove(reserved_->file, ec);
        }
    }
    bool run(const std::function<bool(Printer&)>& draw) override {
        if (!reserved_) {
            // The file could not be taken: the job fails as it would have
            // begun, with the same reason.
            return false;
        }
        PdfJobPrinter printer(std::move(*reserved_));
        reserved_.reset();
        const bool drawn = draw(printer);
        if (!drawn) {
            error_ = printer.lastError();
        }
        return drawn;
    }
    [[nodiscard]] std::string lastError() const override { return error_; }

private:
    std::optional<ReservedPdf> reserved_;
    std::string error_;
};

} // namespace

PdfPrinter::PdfPrinter(std::filesystem::path folder) : folder_(std::move(folder)) {}

PdfPrinter::~PdfPrinter() {
    endUnfinishedJob();
}

std::optional<ReservedPdf> PdfPrinter::reserve(std::string_view ansiTitle, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (!std::filesystem::is_directory(folder_, ec)) {
        error = "Le dossier « " + folder_.string() + " » n'existe pas et n'a pas pu être créé.";
        return std::nullopt;
    }
    // Each job takes a name nobody holds yet: an existing file (or a link) of
    // that name is never opened, the next number is tried instead.
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        ++counter_;
        const auto candidate = folder_ / pdfFileName(counter_, ansiTitle);
        const int fd =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            return ReservedPdf{candidate, fd};
        }
        if (errno != EEXIST) {
            error = "Impossible de créer le fichier « " + candidate.string() + " ».";
            return std::nullopt;
        }
    }
    error = "Aucun nom de fichier libre dans le dossier « " + folder_.string() + " ».";
    return std::nullopt;
}

std::unique_ptr<DetachedJob> PdfPrinter::detachJob(std::string_view ansiTitle) {
    std::string error;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::make_unique<PdfDetachedJob>(
            std::nullopt, "Impression impossible sans application graphique.");
    }
    auto reserved = reserve(ansiTitle, error);
    if (reserved) {
        file_ = reserved->file;
    }
    return std::make_unique<PdfDetachedJob>(std::move(reserved), std::move(error));
}

QPagedPaintDevice* PdfPrinter::openDevice() {
    std::string error;
    auto reserved = reserve(ansiTitle(), error);
    if (!reserved) {
        fail(error);
        return nullptr;
    }
    file_ = reserved->file;
    auto out = fileOn(*reserved);
    if (!out) {
        fail("Impossible de créer le fichier « " + file_.string() + " ».");
        std::error_code ec;
        std::filesystem::remove(file_, ec);
        return nullptr;
    }
    return output_.open(std::move(out), title());
}

bool PdfPrinter::closeDevice(bool /*jobBegan*/) {
    std::string error;
    if (!closeJobFile(output_, file_, error)) {
        fail(error);
        return false;
    }
    return true;
}

PdfFilePrinter::PdfFilePrinter(std::filesystem::path file) : file_(std::move(file)) {
    gatherJobs();
}

PdfFilePrinter::~PdfFilePrinter() {
    // A run never ended is not delivered: the temporary file goes.
    discarding_ = true;
    endDocument();
}

QPagedPaintDevice* PdfFilePrinter::openDevice() {
    auto out = std::make_unique<QSaveFile>(QString::fromStdString(file_.string()));
    if (!out->open(QIODevice::WriteOnly)) {
        fail("Impossible de créer le fichier « " + file_.string() + " ».");
        return nullptr;
    }
    return output_.open(std::move(out), QString::fromStdString(file_.stem().string()));
}

bool PdfFilePrinter::closeDevice(bool /*jobBegan*/) {
    if (discarding_) {
        output_.discard();
        return true;
    }
    if (!output_.close()) {
        fail("Impossible d'écrire le fichier « " + file_.string() + " ».");
        return false;
    }
    return true;
}

bool PdfFilePrinter::endRun() {
    return endDocument();
}

} // namespace talora
