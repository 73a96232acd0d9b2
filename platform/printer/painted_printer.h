#pragma once
// What the two Qt backends share: a QPainter on a paged device, positions in
// the device's dots, texts hung from their top-left corner.

#include "ansi_text.h"
#include "printer.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPoint>
#include <QString>

namespace talora {

class PaintedPrinter : public Printer {
public:
    PaintedPrinter() = default;
    PaintedPrinter(const PaintedPrinter&) = delete;
    PaintedPrinter& operator=(const PaintedPrinter&) = delete;
    ~PaintedPrinter() override;

    void setTitle(std::string_view ansiTitle) override;
    bool beginDoc() override;
    bool setFontName(std::string_view name) override;
    bool setFontSize(int points) override;
    bool rectangle(int left, int top, int right, int bottom) override;
    bool textOut(int x, int y, std::string_view ansiText) override;
    int pageHeight() override;
    int pageWidth() override;
    bool newPage() override;
    bool moveTo(int x, int y) override;
    bool lineTo(int x, int y) override;
    bool endDoc() override;
    [[nodiscard]] bool printing() const override { return jobOpen_; }
    [[nodiscard]] std::string lastError() const override { return error_; }

protected:
    // The device of a new job, ready to be painted on; nullptr with error set
    // when the job cannot begin.
    virtual QPagedPaintDevice* openDevice() = 0;
    // Called once the painter has ended (jobBegan: it had begun on the device);
    // false with error set when the pages could not be delivered in full.
    virtual bool closeDevice(bool jobBegan) = 0;

    [[nodiscard]] const QString& title() const { return title_; }
    [[nodiscard]] const std::string& ansiTitle() const { return ansiTitle_; }
    void fail(std::string message) { error_ = std::move(message); }
    // For the subclasses' destructors: a job still open is ended while its
    // device exists.
    void endUnfinishedJob();
    // The jobs go on one device, each from a new page, until endDocument.
    void gatherJobs() { gathering_ = true; }
    // Ends the gathered jobs' document; true when there was none.
    bool endDocument();

private:
    bool active();
    bool endDevice();
    void applyFont();

    std::string ansiTitle_;
    QString title_;
    QString fontName_ = QStringLiteral("Arial");
    int fontSize_ = 10;
    QPagedPaintDevice* device_ = nullptr;
    bool jobOpen_ = false;
    bool gathering_ = false;
    QPainter painter_;
    QPoint pen_;
    qreal ascent_ = 0; // of the painter's font, on the device
    std::string error_;
};

} // namespace talora
