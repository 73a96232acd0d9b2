#pragma once
// A printer that makes each job one PDF file in a folder: A4, no margins,
// 300 dots per inch (2480 x 3508 dots).

#include "painted_printer.h"

#include <QFile>
#include <QPdfWriter>

#include <filesystem>
#include <memory>
#include <string>

namespace talora {

// The file name of job number `counter`: the counter on four digits or more,
// then "-" and the title's letters, digits, blanks, "-" and "_" (accented
// letters folded to plain ones, anything else dropped, at most 64 bytes).
// Never empty, never a path.
std::string pdfFileName(int counter, std::string_view ansiTitle);

class PdfPrinter : public PaintedPrinter {
public:
    explicit PdfPrinter(std::filesystem::path folder);
    ~PdfPrinter() override;

    // A4 at 300 dpi: 210 x 297 mm. (Qt's A4 is 595 x 842 points, a third of a
    // dot narrower; the report never draws that close to the edge.)
    int pageHeight() override { return 3508; }
    int pageWidth() override { return 2480; }

    // The file of the job in progress or of the last job.
    [[nodiscard]] const std::filesystem::path& lastFile() const { return file_; }

protected:
    QPagedPaintDevice* openDevice() override;
    bool closeDevice(bool jobBegan) override;

private:
    std::filesystem::path folder_;
    int counter_ = 0;
    std::filesystem::path file_;
    std::unique_ptr<QFile> out_;
    std::unique_ptr<QPdfWriter> writer_;
};

} // namespace talora
