/*
 * Paints printing jobs with a QPainter on a paged device that a derived class supplies through
 * openDevice and finishes with in closeDevice. beginDoc opens the device and sets pen, brush and
 * font; the drawing calls check active and then paint; endDoc finishes the job. While gathering_
 * is set, endDoc leaves the device open, the next beginDoc starts a new page on it, and
 * endDocument closes it at last.
 */
#include "painted_printer.h"

#include "ansi_text.h"

#include "ansi.h"
#include "numbers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPen>

namespace talora {

PaintedPrinter::~PaintedPrinter() = default;

// Meant for the destructor of a derived class, as in DefaultPrinter: ending a job can call the
// virtual closeDevice, whose override is gone by the time this base's destructor runs.
void PaintedPrinter::endUnfinishedJob() {
    if (printing()) {
        endDoc();
    }
}

void PaintedPrinter::setTitle(std::string_view ansiTitle) {
    ansiTitle_ = std::string(ansiTitle);
    title_ = fromAnsi(ansiTitle);
}

bool PaintedPrinter::beginDoc() {
    if (printing()) {
        fail("Une impression est déjà en cours.");
        return false;
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        fail("Impression impossible sans application graphique.");
        return false;
    }
    if (gathering_ && device_ != nullptr) {
        // The document of the jobs before: this one starts on a new page.
        if (!painter_.isActive()) {
            fail("L'impression a été interrompue.");
            return false;
        }
        if (!device_->newPage()) {
            fail("Impossible de commencer une nouvelle page.");
            return false;
        }
    } else {
        QPagedPaintDevice* device = openDevice();
        if (device == nullptr) {
            return false;
        }
        if (!painter_.begin(device)) {
            fail("L'impression n'a pas pu commencer.");
            // false tells closeDevice that no job began; DefaultPrinter then does not ask CUPS for
            // an answer.
            closeDevice(false);
            return false;
        }
        // Set before applyFont, which measures the font against this device.
        device_ = device;
    }
    jobOpen_ = true;
    // A thin solid black pen, no brush: outlines only.
    painter_.setPen(QPen(Qt::black, 1.0, Qt::SolidLine));
    painter_.setBrush(Qt::NoBrush);
    applyFont();
    pen_ = QPoint(0, 0);
    error_.clear();
    return true;
}

void PaintedPrinter::applyFont() {
    QFont font(fontName_);
    // Points on the device's own resolution: 14 points are 14/72 inch, 58 dots
    // at 300 dpi.
    font.setPointSize(fontSize_);
    painter_.setFont(font);
    // Measured once per font, not for every text.
    ascent_ = QFontMetricsF(painter_.font(), device_).ascent();
}

bool PaintedPrinter::active() {
    if (!printing()) {
        fail("Aucune impression en cours.");
        return false;
    }
    if (!painter_.isActive()) {
        fail("L'impression a été interrompue.");
        return false;
    }
    return true;
}

// Outside a job the name is only stored; beginDoc applies it.
bool PaintedPrinter::setFontName(std::string_view name) {
    fontName_ = fromAnsi(name);
    if (printing()) {
        if (!active()) {
            return false;
        }
        applyFont();
    }
    return true;
}

bool PaintedPrinter::setFontSize(int points) {
    if (points <= 0) {
        fail("Taille de police incorrecte : " + integerText(points) + ".");
        return false;
    }
    fontSize_ = points;
    if (printing()) {
        if (!active()) {
            return false;
        }
        applyFont();
    }
    return true;
}

bool PaintedPrinter::rectangle(int left, int top, int right, int bottom) {
    if (!active()) {
        return false;
    }
    // The width is a difference of corners, so left 200 and right 100 give -100; normalized turns
    // that into a width of 100 starting at 100.
    painter_.drawRect(QRectF(left, top, right - left, bottom - top).normalized());
    return true;
}

bool PaintedPrinter::textOut(int x, int y, std::string_view ansiText) {
    if (!active()) {
        return false;
    }
    // Qt places a text by its baseline: hang it from the top of the font's ascent.
    painter_.drawText(QPointF(x, y + ascent_), fromAnsi(ansiText));
    return true;
}

int PaintedPrinter::pageHeight() {
    return printing() ? device_->height() : 0;
}

int PaintedPrinter::pageWidth() {
    return printing() ? device_->width() : 0;
}

bool PaintedPrinter::newPage() {
    if (!active()) {
        return false;
    }
    if (!device_->newPage()) {
        fail("Impossible de commencer une nouvelle page.");
        return false;
    }
    return true;
}

bool PaintedPrinter::moveTo(int x, int y) {
    if (!active()) {
        return false;
    }
    pen_ = QPoint(x, y);
    return true;
}

bool PaintedPrinter::lineTo(int x, int y) {
    if (!active()) {
        return false;
    }
    const QPoint to(x, y);
    painter_.drawLine(pen_, to);
    // The end becomes the next start, so moveTo(0, 0), lineTo(100, 0), lineTo(100, 50) draws two
    // joined lines.
    pen_ = to;
    return true;
}

bool PaintedPrinter::endDoc() {
    if (!printing()) {
        fail("Aucune impression en cours.");
        return false;
    }
    jobOpen_ = false;
    if (gathering_) {
        if (!painter_.isActive()) {
            fail("L'impression a été interrompue.");
            return false;
        }
        error_.clear();
        return true;
    }
    return endDevice();
}

bool PaintedPrinter::endDevice() {
    // The painter must end before closeDevice, where DefaultPrinter destroys its printer. device_
    // is cleared because it may then point to nothing.
    const bool painted = painter_.end();
    device_ = nullptr;
    const bool closed = closeDevice(true);
    // When closeDevice failed, its own more precise message stands.
    if (!painted && closed) {
        fail("L'impression n'a pas pu être terminée.");
    }
    if (painted && closed) {
        error_.clear();
    }
    return painted && closed;
}

bool PaintedPrinter::endDocument() {
    if (printing()) {
        endDoc();
    }
    // After gathered jobs device_ is still set and is closed below; with no device open there is
    // nothing to deliver.
    if (device_ == nullptr) {
        return true;
    }
    return endDevice();
}

} // namespace talora
