#pragma once
// Printers that make PDF files, A4, no margins, 300 dots per inch (2480 x 3508
// dots): one file per job in a folder, or one file for a whole run.

#include "painted_printer.h"

#include <QFileDevice>
#include <QPdfWriter>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace talora {

// The file name of job number `counter`: the counter on four digits or more,
// then "-" and the title's letters, digits, blanks, "-" and "_" (accented
// letters folded to plain ones, anything else dropped, at most 64 bytes).
// Never empty, never a path.
std::string pdfFileName(int counter, std::string_view ansiTitle);

// A job's file, taken in the run's order: its name and its open descriptor.
struct ReservedPdf {
    std::filesystem::path file;
    int fd = -1;
};

// The writer of one PDF document on an open file: A4 at 300 dpi, no margins.
class PdfOutput {
public:
    PdfOutput() = default;
    PdfOutput(const PdfOutput&) = delete;
    PdfOutput& operator=(const PdfOutput&) = delete;
    ~PdfOutput();

    // The document's device on `out` (taken over); nullptr when out could not
    // be opened.
    QPagedPaintDevice* open(std::unique_ptr<QFileDevice> out, const QString& title);
    // Ends the document (the painter has ended); false when the file could
    // not be written in full.
    bool close();
    // Ends the document without delivering it (a file being saved is dropped).
    void discard();
    [[nodiscard]] QFileDevice* file() const { return out_.get(); }

private:
    std::unique_ptr<QFileDevice> out_;
    std::unique_ptr<QPdfWriter> writer_;
};

class PdfPrinter : public PaintedPrinter {
public:
    explicit PdfPrinter(std::filesystem::path folder);
    ~PdfPrinter() override;

    // A4 at 300 dpi: 210 x 297 mm. (Qt's A4 is 595 x 842 points, a third of a
    // dot narrower; the report never draws that close to the edge.)
    int pageHeight() override { return 3508; }
    int pageWidth() override { return 2480; }

    // The next job's file is taken here, in the run's order (same number and
    // name as when the jobs are drawn one after the other); the job is drawn
    // wherever it is run.
    std::unique_ptr<DetachedJob> detachJob(std::string_view ansiTitle) override;

    // The file of the job in progress or of the last job.
    [[nodiscard]] const std::filesystem::path& lastFile() const { return file_; }

protected:
    QPagedPaintDevice* openDevice() override;
    bool closeDevice(bool jobBegan) override;

private:
    // The next free name, created empty; nullopt with the reason set.
    std::optional<ReservedPdf> reserve(std::string_view ansiTitle, std::string& error);

    std::filesystem::path folder_;
    int counter_ = 0;
    std::filesystem::path file_;
    PdfOutput output_;
};

// Every job of a run in one PDF file, each job from a new page: the fonts are
// embedded once for the whole class. The file is written under a temporary
// name beside it and takes its name when the run ends well.
class PdfFilePrinter : public PaintedPrinter {
public:
    explicit PdfFilePrinter(std::filesystem::path file);
    ~PdfFilePrinter() override;

    int pageHeight() override { return 3508; }
    int pageWidth() override { return 2480; }
    bool endRun() override;

protected:
    QPagedPaintDevice* openDevice() override;
    bool closeDevice(bool jobBegan) override;

private:
    std::filesystem::path file_;
    PdfOutput output_;
    bool discarding_ = false;
};

} // namespace talora
