#pragma once
// The printer the correction report draws on: one job at a time, positions in
// the device's dots, texts in the Windows ANSI code page.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace talora {

class Printer;

// A job that a printer gave its place in the run's order (a PDF's number and
// name) and that is drawn later, on any thread, on a printer of its own.
class DetachedJob {
public:
    virtual ~DetachedJob() = default;
    // Runs `draw` on the job's own printer, on the calling thread: draw's
    // result, false also when the job could not be delivered in full.
    virtual bool run(const std::function<bool(Printer&)>& draw) = 0;
    // Why the job failed, in French (UTF-8); empty when it did not.
    [[nodiscard]] virtual std::string lastError() const = 0;
};

class Printer {
public:
    virtual ~Printer() = default;

    // Title of the next job (Windows-1252 bytes).
    virtual void setTitle(std::string_view ansiTitle) = 0;
    // Starts a job; false when there is no usable printer, when the job cannot
    // begin or when a job of this printer is already in progress.
    virtual bool beginDoc() = 0;
    // Font of the texts that follow; kept from job to job ("Arial", 10 points
    // until set otherwise).
    virtual bool setFontName(std::string_view name) = 0;
    virtual bool setFontSize(int points) = 0;
    // Outline with a thin solid black pen, nothing filled.
    virtual bool rectangle(int left, int top, int right, int bottom) = 0;
    // The text's top-left corner at (x, y); one line, never wrapped, cut only by
    // the paper's edge.
    virtual bool textOut(int x, int y, std::string_view ansiText) = 0;
    // The printable page, in dots; for the default printer, known only while a
    // job is in progress (0 otherwise).
    virtual int pageHeight() = 0;
    virtual int pageWidth() = 0;
    virtual bool newPage() = 0;
    virtual bool moveTo(int x, int y) = 0;
    virtual bool lineTo(int x, int y) = 0;
    // Ends the job: the pages drawn so far are kept (a job is never cancelled).
    // False when they could not be delivered in full.
    virtual bool endDoc() = 0;
    [[nodiscard]] virtual bool printing() const = 0;

    // Why the last operation failed, in French (UTF-8); empty when none did.
    [[nodiscard]] virtual std::string lastError() const { return {}; }

    // For a run over many reports: the next job, titled ansiTitle, takes its
    // place in the run's order now and is drawn later, perhaps on another
    // thread. nullptr (the default) when this printer draws its jobs itself,
    // one after another (the default printer, a trace).
    virtual std::unique_ptr<DetachedJob> detachJob(std::string_view /*ansiTitle*/) {
        return nullptr;
    }
    // Ends a run of jobs: a printer that gathers the run's jobs into one
    // document delivers it now. False (with lastError) when it could not.
    virtual bool endRun() { return true; }
};

// The printer a --printer text names:
//   "default"          the system's default printer, 300 dots per inch;
//   "printer:NAME"     the printer of that name, 300 dots per inch;
//   "printer:NAME:N"   the same, each job in N copies (1 to 999);
//   "pdf:DIR"          one PDF file per job in the folder DIR, A4 at 300 dpi;
//   "pdffile:FILE"     every job of a run in the one PDF file FILE, each job
//                      from a new page, A4 at 300 dpi;
//   "trace:FILE"       one text line per call appended to FILE, page 2480 x 3508;
//   "trace:FILE:WxH"   the same with a page of W x H dots.
// nullptr for any other text, with the reason in French in *error when error is
// not null. The Qt backends need a QGuiApplication while a job is drawn.
std::unique_ptr<Printer> makePrinter(std::string_view spec, std::string* error);

inline constexpr int MaxCopies = 999;
// The --printer text of a printer chosen by its name, in that many copies.
std::string namedPrinterSpec(std::string_view printerName, int copies);

} // namespace talora
