#include "pdf_printer.h"
#include "numbers.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

#include <array>
#include <cstdint>
#include <system_error>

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

PdfPrinter::PdfPrinter(std::filesystem::path folder) : folder_(std::move(folder)) {}

PdfPrinter::~PdfPrinter() {
    endUnfinishedJob();
}

QPagedPaintDevice* PdfPrinter::openDevice() {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (!std::filesystem::is_directory(folder_, ec)) {
        fail("Le dossier « " + folder_.string() + " » n'existe pas et n'a pas pu être créé.");
        return nullptr;
    }
    // Each job takes a name nobody holds yet: an existing file (or a link) of
    // that name is never opened, the next number is tried instead.
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        ++counter_;
        const auto candidate = folder_ / pdfFileName(counter_, ansiTitle());
        auto out = std::make_unique<QFile>(QString::fromStdString(candidate.string()));
        if (out->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file_ = candidate;
            out_ = std::move(out);
            break;
        }
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) {
            fail("Impossible de créer le fichier « " + candidate.string() + " ».");
            return nullptr;
        }
    }
    if (!out_) {
        fail("Aucun nom de fichier libre dans le dossier « " + folder_.string() + " ».");
        return nullptr;
    }
    writer_ = std::make_unique<QPdfWriter>(out_.get());
    writer_->setResolution(resolution);
    writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    writer_->setTitle(title());
    writer_->setCreator(QStringLiteral("TALORA"));
    return writer_.get();
}

bool PdfPrinter::closeDevice(bool /*jobBegan*/) {
    writer_.reset();
    if (!out_) {
        return true;
    }
    const bool written = out_->flush() && out_->error() == QFileDevice::NoError;
    out_->close();
    const bool closed = out_->error() == QFileDevice::NoError;
    out_.reset();
    std::error_code ec;
    if (std::filesystem::file_size(file_, ec) == 0 && !ec) {
        // A job that never began leaves no empty file behind.
        std::filesystem::remove(file_, ec);
    }
    if (!written || !closed) {
        fail("Impossible d'écrire le fichier « " + file_.string() + " ».");
        return false;
    }
    return true;
}

} // namespace talora
