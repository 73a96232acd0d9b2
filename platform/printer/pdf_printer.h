#pragma once
// Printers that make PDF files, A4, no margins, 300 dots per inch (2480 x 3508
// dots): one file per job in a folder, or one file for a whole run.

#include "painted_printer.h"
#include "pending_file.h"

#include <QFileDevice>
#include <QPdfWriter>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talora {

// The file name of job number `counter`: the counter on four digits or more,
// then "-" and the title's letters, digits, blanks, "-" and "_" (accented
// letters folded to plain ones, anything else dropped, at most 64 bytes).
// Never empty, never a path.
std::string pdfFileName(int counter, std::string_view ansiTitle);

// A job's file, taken in the run's order: the name it is to take and the
// file being written, which bears no report's name until the job has ended
// well (a full disk, a size limit or a kill -9 leaves no cut PDF behind).
struct ReservedPdf {
    std::filesystem::path file;
    std::unique_ptr<hostio::PendingFile> pending;
    int counter = 0;
    std::string ansiTitle;
};

// A job's file being written, as the device the PDF writer writes to. The
// writer's many small pieces are gathered and reach the file in large blocks
// (a report in one); a failed write keeps the system's reason.
class PendingDevice final : public QIODevice {
public:
    explicit PendingDevice(hostio::PendingFile& file);
    [[nodiscard]] bool isSequential() const override { return true; }
    // Writes what is gathered; false when the file has failed.
    bool finish();
    [[nodiscard]] bool failed() const { return file_.error() != 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool writeGathered();

    hostio::PendingFile& file_;
    std::vector<std::uint8_t> gathered_;
};

// The writer of one PDF document on an open file: A4 at 300 dpi, no margins.
class PdfOutput {
public:
    PdfOutput() = default;
    PdfOutput(const PdfOutput&) = delete;
    PdfOutput& operator=(const PdfOutput&) = delete;
    ~PdfOutput();

    // The document's device on `out` (taken over, open for writing).
    QPagedPaintDevice* open(std::unique_ptr<QIODevice> out, const QString& title);
    // Ends the document (the painter has ended); false when the file could
    // not be written in full.
    bool close();
    // Ends the document without delivering it.
    void discard();
    [[nodiscard]] QIODevice* file() const { return out_.get(); }

private:
    std::unique_ptr<QIODevice> out_;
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
    // The next free name and its file being written; nullopt with the
    // reason set.
    std::optional<ReservedPdf> reserve(std::string_view ansiTitle, std::string& error);

    std::filesystem::path folder_;
    bool swept_ = false; // the folder's stale temporaries, once a run
    int counter_ = 0;
    std::filesystem::path file_;
    std::optional<ReservedPdf> current_;
    PdfOutput output_;
};

// Every job of a run in one PDF file, each job from a new page: the fonts are
// embedded once for the whole class. The file is written unnamed (or under a
// hidden name beside it, where the disk cannot hold unnamed files) and takes
// its name, replacing what stood there, only when the run ends well: a run
// cut short, even by kill -9, leaves nothing.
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
    std::unique_ptr<hostio::PendingFile> pending_;
    PdfOutput output_;
    bool discarding_ = false;
};

} // namespace talora
