#include "pdf_printer.h"

#include "file_failure_reason.h"
#include "numbers.h"

#include <QFile>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace talora {
namespace {

constexpr int resolution = 300;
constexpr std::size_t maxTitleBytes = 64;
// Existing files skipped at most before giving up.
constexpr int maxAttempts = 100000;
// What a job's file gathers before it writes: a report of a few pages fits.
constexpr std::size_t GatheredBytes = 64 * 1024;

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

QPagedPaintDevice* PdfOutput::open(std::unique_ptr<QIODevice> out, const QString& title) {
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
    bool written = true;
    if (auto* pending = dynamic_cast<PendingDevice*>(out_.get())) {
        written = pending->finish(); // the caller gives the file its name
    } else if (auto* file = qobject_cast<QFileDevice*>(out_.get())) {
        written = file->error() == QFileDevice::NoError && file->flush();
        file->close();
        written = file->error() == QFileDevice::NoError && written;
    }
    out_.reset();
    return written;
}

void PdfOutput::discard() {
    writer_.reset();
    out_.reset();
}

PendingDevice::PendingDevice(hostio::PendingFile& file) : file_(file) {
    QIODevice::open(QIODevice::WriteOnly);
    gathered_.reserve(GatheredBytes);
}

qint64 PendingDevice::writeData(const char* data, qint64 size) {
    if (failed()) {
        return -1;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    const auto count = static_cast<std::size_t>(size);
    if (gathered_.size() + count > GatheredBytes && !writeGathered()) {
        return -1;
    }
    if (count >= GatheredBytes) {
        // A large piece goes as it is.
        if (!file_.write(bytes, count)) {
            setErrorString(QString::fromStdString(fileFailureReason(file_.error())));
            return -1;
        }
        return size;
    }
    gathered_.insert(gathered_.end(), bytes, bytes + count);
    return size;
}

bool PendingDevice::writeGathered() {
    if (gathered_.empty()) {
        return !failed();
    }
    const bool written = file_.write(gathered_.data(), gathered_.size());
    gathered_.clear();
    if (!written) {
        setErrorString(QString::fromStdString(fileFailureReason(file_.error())));
    }
    return written;
}

bool PendingDevice::finish() {
    return writeGathered() && !failed();
}

namespace {

std::string cannotWrite(const std::filesystem::path& file, int error) {
    return "Impossible d'écrire le fichier « " + file.string() +
           " » : " + fileFailureReason(error) + ".";
}

// The writer's end of one job's file: the file takes its report's name only
// when the whole of it is on the disk, never replacing another file (a name
// taken meanwhile passes the report to the next number). A job that never
// began leaves nothing behind.
bool finishJobFile(PdfOutput& output, ReservedPdf& reserved, std::string& error) {
    const bool written = output.close();
    hostio::PendingFile& pending = *reserved.pending;
    if (!written || pending.error() != 0) {
        error = cannotWrite(reserved.file, pending.error() != 0 ? pending.error() : EIO);
        pending.discard();
        return false;
    }
    if (pending.written() == 0) {
        pending.discard();
        return true;
    }
    const auto folder = reserved.file.parent_path();
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        switch (pending.placeAsNew(reserved.file.string())) {
        case hostio::PendingFile::NewName::Placed:
            return true;
        case hostio::PendingFile::NewName::Taken:
            reserved.file = folder / pdfFileName(++reserved.counter, reserved.ansiTitle);
            break;
        case hostio::PendingFile::NewName::Failed:
            error = cannotWrite(reserved.file, pending.error());
            return false;
        }
    }
    pending.discard();
    error = "Aucun nom de fichier libre dans le dossier « " + folder.string() + " ».";
    return false;
}

// One job of a PDF folder drawn away from the run: its file was taken in order.
class PdfJobPrinter final : public PaintedPrinter {
public:
    explicit PdfJobPrinter(ReservedPdf reserved) : reserved_(std::move(reserved)) {}
    ~PdfJobPrinter() override { endUnfinishedJob(); } // an unfinished file goes with it
    int pageHeight() override { return 3508; }
    int pageWidth() override { return 2480; }

protected:
    QPagedPaintDevice* openDevice() override {
        return output_.open(std::make_unique<PendingDevice>(*reserved_.pending), title());
    }
    bool closeDevice(bool /*jobBegan*/) override {
        std::string error;
        if (!finishJobFile(output_, reserved_, error)) {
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
    ~PdfDetachedJob() override = default; // never drawn: its file goes, unnamed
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
    // The stale temporaries of a run that died are removed once a run: the
    // folder may hold a year of reports, listed again at every job it would
    // make a class's printing grow with the folder.
    if (!swept_) {
        hostio::removeStaleTemporaries(folder_.string());
        swept_ = true;
    }
    // Each job takes a name nobody holds yet: an existing file (or a link) of
    // that name is never touched, the next number is tried instead. The file
    // is written without that name and takes it when whole.
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        ++counter_;
        const auto candidate = folder_ / pdfFileName(counter_, ansiTitle);
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) == 0) {
            continue;
        }
        auto pending =
            hostio::PendingFile::create(candidate.string(), hostio::PendingFile::Sweep::Done);
        if (!pending) {
            error = "Impossible de créer le fichier « " + candidate.string() +
                    " » : " + fileFailureReason(errno) + ".";
            return std::nullopt;
        }
        return ReservedPdf{candidate, std::move(pending), counter_, std::string(ansiTitle)};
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
    current_ = std::move(reserved);
    return output_.open(std::make_unique<PendingDevice>(*current_->pending), title());
}

bool PdfPrinter::closeDevice(bool /*jobBegan*/) {
    std::string error;
    const bool placed = current_ && finishJobFile(output_, *current_, error);
    if (current_) {
        file_ = current_->file; // the name it took
        // A later job goes on after a number taken by this one.
        counter_ = std::max(counter_, current_->counter);
    }
    current_.reset();
    if (!placed) {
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
    pending_ = hostio::PendingFile::create(file_.string());
    if (!pending_) {
        fail("Impossible de créer le fichier « " + file_.string() +
             " » : " + fileFailureReason(errno) + ".");
        return nullptr;
    }
    return output_.open(std::make_unique<PendingDevice>(*pending_),
                        QString::fromStdString(file_.stem().string()));
}

bool PdfFilePrinter::closeDevice(bool /*jobBegan*/) {
    if (discarding_) {
        output_.discard();
        pending_.reset(); // closed and removed, the path left as it was
        return true;
    }
    const bool written = output_.close();
    const auto pending = std::move(pending_);
    if (!pending) {
        return written;
    }
    if (!written || pending->error() != 0) {
        const int error = pending->error() != 0 ? pending->error() : EIO;
        pending->discard();
        fail(cannotWrite(file_, error));
        return false;
    }
    if (pending->place() != hostio::PlaceResult::Placed) {
        fail(cannotWrite(file_, pending->error() != 0 ? pending->error() : EIO));
        return false;
    }
    return true;
}

bool PdfFilePrinter::endRun() {
    return endDocument();
}

} // namespace talora
